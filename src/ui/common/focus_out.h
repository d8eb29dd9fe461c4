#pragma once

// Runs a function whenever a widget loses the keyboard focus: the forms' "on leaving" rules for
// controls that have no signal of their own for it (memos, frames of several controls).

#include <QWidget>
#include <functional>

namespace qorvex::ui {

void on_focus_out(QWidget* widget, std::function<void()> handler);

} // namespace qorvex::ui
