#pragma once

// Loading and saving the general record from and to the values of the general file.

#include "agent/core/config/config_ini.h"
#include "agent/core/config/general_types.h"
#include "agent/core/config/key_table.h"

namespace qorvex::agent {

// Loads every key into rec, which holds the previous load (some defaults are its current
// values). v_Migrado receives the file's layout flag. Returns the error text of an interval key
// that is not a number, or an empty text; on error rec is half loaded and must be dropped.
std::string load_general_config(const LoadContext& ctx, const IniValues& in, t_CfgMonGenerico& rec,
                                bool& v_Migrado);

// Writes every key (history for each change), marking the file as migrated first when it is not.
void save_general_config(const LoadContext& ctx, const t_CfgMonGenerico& rec, ConfigWriter& out);

} // namespace qorvex::agent
