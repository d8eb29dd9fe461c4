#pragma once

// The keys of the general file, in load order. The file also holds the activation windows and the
// default FTP connection, which have tables of their own; the full order is: quorvanel_keys,
// the window sections, log_keys, the FTP keys, other_keys.

#include "agent/core/config/general_types.h"
#include "agent/core/config/key_table.h"

namespace qorvex::agent {

inline constexpr const char* kSecaoMigrado = "Migrado";
inline constexpr const char* kChaveMigrado = "CfgProcAdic12.2";

const KeyTable<t_CfgMonGenerico>& general_quorvanel_keys();
const KeyTable<t_CfgMonGenerico>& general_log_keys();
const KeyTable<t_CfgMonGenerico>& general_other_keys();

// Section of a kind's activation window, and the key of one cell ("ck" + weekday + "_" + hour).
const char* window_section(int kind);
std::string window_key(int weekday, int hour);

} // namespace qorvex::agent
