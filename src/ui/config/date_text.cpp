/*
 * Turns a typed date into its padded form by splitting on slashes, reading each part as a number,
 * completing a short year and letting the encoder reject impossible days.
 */
#include "ui/config/date_text.h"

#include <charconv>
#include <vector>

#include "shared/datetime_text.h"
#include "shared/text.h"

namespace qorvex::ui {
namespace {

struct Number {
    int value = 0;
    std::size_t digits = 0;
};

std::optional<Number> number(std::string_view text) {
    // Four characters at most, so the value fits an int; the end check below refuses leftovers
    // such as "12a".
    if (text.empty() || text.size() > 4) {
        return std::nullopt;
    }
    Number n{0, text.size()};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n.value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return n;
}

} // namespace

std::optional<std::string> completed_date_text(const std::string& text) {
    const std::string trimmed = f_TiraBrancos(text);
    std::vector<Number> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = trimmed.find('/', start);
        const auto part = number(std::string_view(trimmed).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start));
        // A fourth part is refused here, and an empty one as in "1//2024" by number().
        if (!part || parts.size() == 3) {
            return std::nullopt;
        }
        parts.push_back(*part);
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    if (parts.size() != 3 || parts[0].digits > 2 || parts[1].digits > 2) {
        return std::nullopt;
    }
    int year = parts[2].value;
    // The typed length decides, not the value: "24" becomes 2024 and "75" 1975, but "0024" stays
    // 24.
    if (parts[2].digits <= 2) {
        year += year < 50 ? 2000 : 1900;
    }
    const auto date = try_encode_date(year, parts[1].value, parts[0].value);
    if (!date) {
        return std::nullopt;
    }
    return date_text(*date);
}

std::string date_text(TDateTime value) {
    return format_date_time(value, "dd/mm/yyyy");
}

} // namespace qorvex::ui
