#pragma once

// Numbers to and from text. Decimal numbers are written with "," as the decimal separator (the
// convention of the programs' files) and read with either "," or ".".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// A whole decimal number with an optional sign, blanks around it ignored; nothing when the text
// is anything else or does not fit.
std::optional<std::int64_t> parse_int64(std::string_view text);

// A decimal number ("12", "-1,5", "2.25", "1e3"), blanks around it ignored, with "," or "." as
// separator; nothing when the text is anything else, or infinite or not a number.
std::optional<double> parse_real(std::string_view text);

// parse_int64 into 32 bits, 0 when the text is not an integer or does not fit.
int f_StrParaInt(std::string_view text);

// A TCP port, 1 to 65535; nothing for any other text. A port out of range is refused rather
// than cut to 16 bits: 70000 would reach port 4464, another service than the one named.
std::optional<int> parse_port(std::string_view text);

// The refusal of such a value, naming where it was read: "Valor inválido em [section] key:
// "value" não é uma porta TCP (1 a 65535)".
std::string port_refusal(const std::string& section, const std::string& key,
                         const std::string& value);

// parse_real, 0 when the text is not a number.
double f_StrParaReal(std::string_view text);

// With 0 decimals the value rounded to a whole number (halves away from zero). Otherwise the
// value with up to that many decimals (at most 15), cut, not rounded, from its 15-decimal form,
// trailing zeros and a trailing "," removed: (2.999, 2) gives "2,99", (2.5, 3) gives "2,5".
// Not a finite number gives "0".
std::string f_RealParaStr(double value, int decimals);

// The number right-aligned in width places, unused leading places filled with "0" ("7", 3 gives
// "007"); a leading sign stays in front ("-7", 3 gives "-07"). A number wider than width is kept
// whole.
std::string f_NumeroComZeros(std::string_view number, int width);

// Elapsed time for logs: hours and "h:" when there is at least one hour; the minutes as two
// digits and "m:" when there are hours or minutes; then the seconds and "s" ("1h:02m:5s",
// "01m:5s", "7s"). A negative duration counts as 0.
std::string f_DuracaoTexto(std::int64_t milliseconds);

} // namespace qorvex
