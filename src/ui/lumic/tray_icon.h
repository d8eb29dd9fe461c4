#pragma once

// The tray panel's own icon, drawn rather than loaded, so that it shows even where the toolkit
// has no plug-in for vector images.

#include <QIcon>

namespace qorvex::ui {

QIcon f_IconeLumic();

} // namespace qorvex::ui
