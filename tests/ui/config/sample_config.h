#pragma once

// A general configuration in which every field the general form shows differs from its default,
// so a control that loses or mangles its field shows up as a difference after a save.

#include <string>

#include "agent/core/config/general_types.h"

namespace qorvex::test {

// control_file: an existing file for the network control's configuration.
agent::t_CfgMonGenerico sample_general_config(const std::string& control_file);

} // namespace qorvex::test
