#pragma once

// Every key the agent reads or writes in its two kinds of file, flattened from the key tables
// into plain rows: what the check of a configuration compares a file against, and what the
// reference pages are written from. Built from the same tables and namings the loads use, so a
// key added to a table is known here without another list to keep.

#include <string>
#include <vector>

#include "agent/core/config/key_table.h"

namespace qorvex::agent {

enum class ConfigFileKind { general, task };

struct CatalogKey {
    std::string section;
    std::string key; // for a family (pattern set), the family's name as the pages show it
    ReadRule rule = ReadRule::Text;
    int enum_count = 0;   // an enumeration of values 0 .. enum_count - 1; 0 when not one
    bool int32 = false;   // a 32-bit integer field
    bool boolean = false; // read as a Boolean
    std::string def;      // the literal default; empty when computed or empty
    bool computed = false;
    bool old_layout = false; // read only from files not yet marked as migrated
    bool new_layout = false; // read only from files marked as migrated
    bool pattern = false;    // a family of keys (the activation window cells "ckD_H")
    std::string description; // what the key is for (key_descriptions.h); may be empty
};

// The rows of a file of the kind, in load order. A task file's rows name the task's own key
// where a key is stored under it.
std::vector<CatalogKey> catalog_keys(ConfigFileKind kind, const std::string& tarefa);

// Whether a key of a section belongs to a family row: "ck" + weekday 0-6 + "_" + hour 0-23.
bool is_window_cell_key(const std::string& key);

} // namespace qorvex::agent
