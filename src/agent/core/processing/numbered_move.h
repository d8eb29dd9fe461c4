#pragma once

// Moving a file to a name that is free, numbering it when the name is taken: "rel.txt" becomes
// "rel(#1).txt", then "rel(#2).txt" and so on. A name without extension gets no dot ("rel(#1)").

#include <string>

namespace qorvex::agent {

// folder + "/" + base + "(#n)" + "." + extension; n 0 gives no number, an empty extension no dot
// and an empty folder a name relative to the current folder.
std::string numbered_name(const std::string& folder, const std::string& base,
                          const std::string& extension, int n);

// Moves origem to the first free numbered_name for n = 0, 1, 2 ...; target tells which name it
// got (or, on failure, the one it was trying). Never replaces a file, not even one that appears
// while it works. Between file systems the file is copied (keeping its modification time) and
// the original removed; when the original cannot be removed the copy is taken back.
bool move_to_free_name(const std::string& origem, const std::string& folder,
                       const std::string& base, const std::string& extension, std::string& target);

} // namespace qorvex::agent
