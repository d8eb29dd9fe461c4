#pragma once

// Runs a function whenever a widget loses the keyboard focus: the forms' "on leaving" rules for
// controls that have no signal of their own for it (memos, frames of several controls).

#include <QWidget>
#include <functional>

namespace qorvex::ui {

void on_focus_out(QWidget* widget, std::function<void()> handler);

// Takes the keyboard focus out of `window` while the window is still whole. A window whose leaving
// rules call its own members calls this first in its destructor: otherwise the focus leaves while
// the base class is being destroyed, and the rule would run on members already gone.
void release_focus(QWidget* window);

} // namespace qorvex::ui
