#include "shared/text_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "shared/text.h"

namespace qorvex {

std::optional<std::int64_t> parse_int64(std::string_view text) {
    std::string digits = f_TiraBrancos(text);
    // std::from_chars accepts "-" but not "+", so a plus is removed by hand; the check after it
    // keeps "+-5" from being read as -5.
    if (!digits.empty() && digits.front() == '+') {
        digits.erase(0, 1);
        if (!digits.empty() && digits.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    // ptr short of end means something follows the digits, as in "12a"; ec reports a value that
    // does not fit.
    if (digits.empty() || ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parse_real(std::string_view text) {
    std::string number = f_TiraBrancos(text);
    if (!number.empty() && number.front() == '+') {
        number.erase(0, 1);
        if (!number.empty() && number.front() == '-') {
            return std::nullopt;
        }
    }
    // std::from_chars reads only ".", so a single comma is replaced. Mixed or repeated separators
    // such as "1.234,5" or "1,2,3" are refused, so no thousands separators are accepted.
    const std::size_t comma = number.find(',');
    if (comma != std::string::npos) {
        if (number.find_first_of(",.", comma + 1) != std::string::npos ||
            number.find('.') != std::string::npos) {
            return std::nullopt;
        }
        number[comma] = '.';
    }
    double value = 0;
    const char* end = number.data() + number.size();
    const auto [ptr, ec] = std::from_chars(number.data(), end, value, std::chars_format::general);
    // std::from_chars also reads "inf" and "nan", hence the finite check.
    if (number.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

int f_StrParaInt(std::string_view text) {
    const auto value = parse_int64(text);
    // The range is tested on the 64-bit value, before narrowing could change it: "2147483648"
    // gives 0.
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
        return 0;
    }
    return static_cast<int>(*value);
}

std::optional<int> parse_port(std::string_view text) {
    const auto value = parse_int64(text);
    if (!value || *value < 1 || *value > 65535) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::string port_refusal(const std::string& section, const std::string& key,
                         const std::string& value) {
    return "Valor inválido em [" + section + "] " + key + ": \"" + value +
           "\" não é uma porta TCP (1 a 65535)";
}

double f_StrParaReal(std::string_view text) {
    return parse_real(text).value_or(0.0);
}

std::string f_RealParaStr(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "0";
    }
    // The largest double has 309 digits before the point; with sign, point, 15 decimals and the
    // terminator it still fits.
    char buffer[400];
    std::string text;
    if (decimals <= 0) {
        // Rounding first matters for halves: "%.0f" alone normally prints 2.5 as "2", while
        // std::round makes it 3.
        std::snprintf(buffer, sizeof buffer, "%.0f", std::round(value));
        text = buffer;
    } else {
        std::snprintf(buffer, sizeof buffer, "%.15f", value);
        text = buffer;
        const std::size_t point = text.find('.');
        if (point != std::string::npos) {
            text.resize(std::min(text.size(), point + 1 + static_cast<std::size_t>(decimals)));
            // The point stops the removal, so zeros of the whole part survive: "10.00" becomes
            // "10." and then "10".
            text.erase(text.find_last_not_of('0') + 1);
            if (text.back() == '.') {
                text.pop_back();
            } else {
                text[point] = ',';
            }
        }
    }
    // Small negative values end up here: -0.001 with 2 decimals is cut to "-0.00" and trimmed to
    // "-0".
    if (text == "-0") {
        return "0";
    }
    return text;
}

std::string f_NumeroComZeros(std::string_view number, int width) {
    std::string digits(number);
    std::string sign;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        sign = digits.substr(0, 1);
        digits.erase(0, 1);
    }
    // The sign uses up one place. The sum is done in int because places may be negative, in which
    // case nothing is inserted.
    const int places = width - static_cast<int>(sign.size());
    if (static_cast<int>(digits.size()) < places) {
        digits.insert(0, static_cast<std::size_t>(places) - digits.size(), '0');
    }
    return sign + digits;
}

std::string f_DuracaoTexto(std::int64_t milliseconds) {
    const std::int64_t ms = milliseconds < 0 ? 0 : milliseconds;
    const std::int64_t hours = ms / 3600000;
    // Seconds within the current hour, so minutes stays below 60: 3725000 ms gives 1 hour and 125
    // seconds, which is 2 minutes and 5 seconds. Fractions of a second are dropped.
    const std::int64_t seconds = (ms / 1000) % 3600;
    const std::int64_t minutes = seconds / 60;
    std::string out;
    if (hours > 0) {
        out += std::to_string(hours);
        out += "h:";
    }
    // Once hours are shown the minutes are too, even when zero: "1h:00m:5s".
    if (hours > 0 || minutes > 0) {
        out += minutes < 10 ? "0" : "";
        out += std::to_string(minutes);
        out += "m:";
    }
    out += std::to_string(seconds % 60);
    out += 's';
    return out;
}

} // namespace qorvex
