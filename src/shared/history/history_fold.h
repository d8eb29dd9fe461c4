#pragma once

// The history's file filter compares as the folder scans' masks do (shared/file_mask.h): letter
// case ignored, accented letters included, which SQLite's own NOCASE does not do beyond ASCII.
// Rows keep their name and path in that folded form too, so an index answers a filter.

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace qorvex::history {

// The folded form stored beside a name or path, and compared with a folded filter.
std::string folded(std::string_view text);

// Adds to a connection qorvex_fold(text), as folded(), and qorvex_mask(text, mask), as
// matches_file_mask. False when SQLite refused them.
bool add_fold_functions(sqlite3* db);

// The run every text that matches mask begins with, folded: the literal characters before its
// first wildcard, less trailing dots (which a mask ending in ".*" or "." may go without). Empty
// when the mask starts with a wildcard.
std::string folded_prefix(std::string_view mask);

// The folded mask as a GLOB pattern, whose "*" and "?" are the mask's; "[" stands for itself.
std::string folded_glob(std::string_view mask);

// The least text greater than every text that begins with prefix, in SQLite's byte order; empty
// when there is none.
std::string after_prefix(std::string prefix);

} // namespace qorvex::history
