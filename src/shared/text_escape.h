#pragma once

// Keeping control characters out of one-line places (INI values, status lines, URLs and
// file names).
//
// Control characters are bytes below 32, which in UTF-8 are always whole characters. Bytes from
// 128 up are never escaped: they pass through f_Escapa untouched, so f_DesEscapa(f_Escapa(x))
// gives x back for every UTF-8 text and for arbitrary bytes. An escape that names a code from
// 128 to 255 ("\#231", written by hand or by an older program) decodes to that Latin-1 character
// in UTF-8 ("ç"), since our files are UTF-8.

#include <string>
#include <string_view>

namespace qorvex {

// Every byte below 32 replaced by the substitute text.
std::string f_TrocaControles(std::string_view text, std::string_view substitute);

// "\" becomes "\#092"; a byte below 32 becomes "\#" and its code in three digits (a line end
// "\#013\#010"); everything else is copied.
std::string f_Escapa(std::string_view text);

// Replaces each "\#" followed by one to three decimal digits, or by "$" and one or two upper-case
// hex digits, with the character of that code, and goes on after it. A "\#" followed by no digit,
// or naming a code of 256 or more, ends the decoding: the rest of the text is kept as it stands.
std::string f_DesEscapa(std::string_view text);

// URL-style encoding: a byte whose ASCII upper-case form is one of
// "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789$-_@.!()#" or of extra_safe is copied (lower-case letters
// stay lower case), a blank becomes "+", any other byte "%" and two hex digits; so a non-ASCII
// character becomes one "%XX" per UTF-8 byte. Only ASCII characters of extra_safe count.
std::string f_CodificaUrl(std::string_view text, std::string_view extra_safe);

} // namespace qorvex
