#pragma once

// The icons of the task list's print and rename buttons: the desktop theme's icons for printing
// and renaming, or drawn ones of the same meaning where the theme has none.

#include <QIcon>

namespace qorvex::ui {

QIcon print_icon();
QIcon rename_icon();

} // namespace qorvex::ui
