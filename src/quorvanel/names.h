#pragma once

#include <string>
#include <string_view>

namespace qorvex::quorvanel {

inline constexpr std::size_t max_name_bytes = 255;

// A name the service accepts for a stored file: 1 to 255 bytes, no folder separator ("/" or
// "\"), not "." or "..", no control character (C0, DEL, C1), no invisible or direction-changing
// code point (is_hidden_code_point), and not blanks alone. Valid UTF-8 is not required: the name
// is only ever compared and written back, never interpreted.
bool is_plain_file_name(std::string_view name);

// A reception is written under prefix + 16 hex digits + suffix until it is whole. The backslash
// makes it a name that is_plain_file_name refuses and plain_file_name never returns: no received
// file can bear it.
inline constexpr const char* reception_temporary_prefix = ".qvx\\";
inline constexpr const char* reception_temporary_suffix = ".part";
bool is_reception_temporary_name(std::string_view name);

// The last component of a name that may carry folders of either separator style, as the file
// name to write locally. Empty when nothing usable is left.
std::string plain_file_name(std::string_view name);

// Context, user and group names are compared and stored upper-cased: ASCII letters and the
// Latin letters of the two-byte UTF-8 range U+00E0..U+00FE (except U+00F7).
std::string upper_name(std::string_view name);

// A name of a context, user or group: 1 to 64 bytes, under the same character rules as a file
// name.
bool is_account_name(std::string_view name);

// Windows-style mask: "*" any run, "?" one character, letter case ignored, "*.*" every name
// (also names without a dot). An empty mask matches every name.
bool mask_matches(std::string_view mask, std::string_view name);

} // namespace qorvex::quorvanel
