#pragma once

// Remote folder rules shared by the protocols: resolving a name against the current folder,
// reading a PWD reply, and the check that a change of folder landed where it was asked to.

#include <string>
#include <string_view>
#include <vector>

namespace qorvex::transports {

// A path beginning with "/" as it is; otherwise appended to `current` with one "/" between.
std::string resolve_remote_path(std::string_view current, std::string_view path);

// The folder of a "257" reply: the text between the first double quote and its closing quote,
// a doubled quote standing for one. Empty when the reply holds none.
std::string parse_pwd_reply(std::string_view reply);

// The parents of a path from the top down, without the path itself: "a/b/c" gives "a", "a/b".
std::vector<std::string> parent_paths(std::string_view path);

// The folder reached equals the requested one, that one with a "/" added, or less a final "/".
bool change_dir_confirmed(std::string_view current, std::string_view requested);

} // namespace qorvex::transports
