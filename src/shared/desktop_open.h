#pragma once

// Opening a document with the program the desktop associates with it, and finding that program,
// through the freedesktop tools (xdg-open, xdg-mime). On a machine without them (a headless
// server) both routines answer "no association" instead of failing in any other way.

#include <string>

namespace qorvex {

// Results, in the numbers of the shell calls they stand in for: above 32 means success.
inline constexpr int kShellSuccess = 42;
inline constexpr int kShellFileNotFound = 2;   // the document does not exist
inline constexpr int kShellPathNotFound = 3;   // the folder given does not exist
inline constexpr int kShellNoAssociation = 31; // nothing can open it here (or no xdg tools)

// Opens `file` (relative names are taken inside `folder` when one is given, which is also the
// working folder of the program that opens it) with xdg-open. xdg-open often keeps running as
// long as the program it started, so it is watched for a few seconds only: an error it reports
// in that time is the result, and after that the document counts as opened. The show command is
// accepted and ignored.
int f_AbreDocumento(const std::string& file, const std::string& folder, int show_command);

// The program associated with `file`: its MIME type from `xdg-mime query filetype`, the default
// desktop entry for that type from `xdg-mime query default`, and the program of the entry's
// "Exec" key, as a full path. `result` is kShellSuccess, or one of the small numbers above with
// an empty program.
std::string f_AchaExecutavel(const std::string& file, const std::string& folder, int& result);

} // namespace qorvex
