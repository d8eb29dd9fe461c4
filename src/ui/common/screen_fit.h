#pragma once

// Forms taller or wider than the operator's screen: their pages scroll, and the window opens at
// its natural size where the screen has room for it and at the screen's size where it has not.

#include <QSize>

class QTabWidget;
class QWidget;

namespace qorvex::ui {

// Puts the contents of each page of tabs into a scroll area inside that page, so the window's
// smallest size no longer is that of its largest page. The pages keep their names and children.
void scroll_pages(QTabWidget* tabs);

// Resizes the window to natural (its size hint before its pages scrolled), bounded by the
// available area of its screen less room for the window manager's frame.
void fit_to_screen(QWidget* window, QSize natural);

} // namespace qorvex::ui
