#pragma once

// The configuration program: the general form for the data folder the start-up module chose,
// one window per data folder and user unless "/M" allows several.

#include <string>
#include <vector>

namespace qorvex::ui {

// Exit code 0 when the form ran (whatever button closed it); 1 when a window for this data folder
// was already open and was told so, or when the configuration could not be read.
int f_ChamaConfiguracao(const std::vector<std::string>& arguments);

} // namespace qorvex::ui
