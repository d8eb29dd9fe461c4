/*
 * Writes day numbers as text by a pattern and reads such text back into day numbers. Formatting
 * decodes the value once and walks the pattern run by run; parsing moves one shared position
 * through small readers that fill a DateTimeParts. Those readers check only separators and digit
 * counts, so whether the date and time exist is decided by try_encode_date_time at the end.
 * Routines that need the current date or time take it from now(), and so follow the clock set with
 * set_clock.
 */
#include "shared/datetime_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "shared/text_numbers.h"

namespace qorvex {

namespace {

// The width is a minimum, not a limit: 5 with width 2 gives "05", while 123 with width 1 still
// gives "123".
std::string number_text(int value, int width) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", width, value);
    return buffer;
}

// Counts equal letters from pos on, ignoring case, so "Mm" is a run of 2. pos must lie inside the
// pattern, because it is read before the loop checks any bound.
std::size_t run_length(std::string_view pattern, std::size_t pos) {
    const auto letter = std::tolower(static_cast<unsigned char>(pattern[pos]));
    std::size_t end = pos;
    while (end < pattern.size() &&
           std::tolower(static_cast<unsigned char>(pattern[end])) == letter) {
        ++end;
    }
    return end - pos;
}

// Reads 1 to max_digits decimal digits at pos; nothing when there are none.
std::optional<int> read_number(std::string_view text, std::size_t& pos, std::size_t max_digits) {
    int value = 0;
    std::size_t digits = 0;
    // Stopping at max_digits leaves further digits unread, and the caller's next check meets them:
    // "123/" with a limit of 2 gives 12, then fails on "3" where "/" is expected. The small limits
    // passed here (2 to 4) also keep value far from overflow.
    while (pos < text.size() && digits < max_digits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return value;
}

// Moves pos only on a match, so a failed test for an optional separator leaves the text as it was
// for the next check.
bool read_char(std::string_view text, std::size_t& pos, char expected) {
    if (pos < text.size() && text[pos] == expected) {
        ++pos;
        return true;
    }
    return false;
}

// "d/m/yyyy" at pos, into parts.
bool read_date(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    const auto day = read_number(text, pos, 2);
    if (!day || !read_char(text, pos, '/')) {
        return false;
    }
    const auto month = read_number(text, pos, 2);
    if (!month || !read_char(text, pos, '/')) {
        return false;
    }
    const std::size_t year_start = pos;
    const auto year = read_number(text, pos, 4);
    const std::size_t year_digits = pos - year_start;
    // Years of one or three digits are refused. A fifth digit stays unread: "1/2/20245" leaves the
    // "5", which parse_date_time then rejects because it is not a blank.
    if (!year || (year_digits != 2 && year_digits != 4)) {
        return false;
    }
    parts.day = *day;
    parts.month = *month;
    // Two digits turn at 50: "49" is 2049 and "50" is 1950. The digit count decides, not the
    // value, so "0049" stays the year 49.
    parts.year = year_digits == 4 ? *year : (*year < 50 ? 2000 + *year : 1900 + *year);
    return true;
}

// "h:n", "h:n:s" or "h:n:s.zzz" at pos, into parts.
bool read_time(std::string_view text, std::size_t& pos, DateTimeParts& parts) {
    const auto hour = read_number(text, pos, 2);
    if (!hour || !read_char(text, pos, ':')) {
        return false;
    }
    const auto minute = read_number(text, pos, 2);
    if (!minute) {
        return false;
    }
    parts.hour = *hour;
    parts.minute = *minute;
    // Seconds are optional, but once a ":" is consumed a number must follow, so "10:30:" is
    // refused. Parts may already be partly filled on failure; the caller drops them.
    if (read_char(text, pos, ':')) {
        const auto second = read_number(text, pos, 2);
        if (!second) {
            return false;
        }
        parts.second = *second;
        if (read_char(text, pos, '.')) {
            // The digits are a count of milliseconds, not a decimal fraction: ".5" means 5 ms,
            // matching what a single "z" writes.
            const auto ms = read_number(text, pos, 3);
            if (!ms) {
                return false;
            }
            parts.millisecond = *ms;
        }
    }
    return true;
}

// A fixed-position part of f_TextoParaDataHora's text (1-based first position).
std::optional<std::int64_t> fixed_part(std::string_view text, std::size_t first,
                                       std::size_t length) {
    // A text that ends before the part counts as missing it, and substr would throw for a start
    // beyond the end. A part that is only cut short is still read from the characters present.
    if (text.size() < first) {
        return std::nullopt;
    }
    return parse_int64(text.substr(first - 1, length));
}

} // namespace

std::string format_date_time(TDateTime value, std::string_view pattern) {
    const DateTimeParts p = decode_date_time(value);
    std::string out;
    // Tells whether "m" means minutes. An hour sets it, copied characters such as ":" leave it
    // alone, and any other field clears it, so in "dd/mm/yyyy hh:mm" the first "mm" is the month
    // and the second the minute.
    bool after_hour = false;
    for (std::size_t pos = 0; pos < pattern.size();) {
        const std::size_t run = run_length(pattern, pos);
        const bool pair = run >= 2;
        switch (std::tolower(static_cast<unsigned char>(pattern[pos]))) {
        case 'y':
            // Four letters are used at a time and a shorter run gives the two-digit year, so
            // "yyyyy" in 2024 writes "2024" and then "24".
            if (run >= 4) {
                out += number_text(p.year, 4);
                pos += 4;
            } else {
                out += number_text(p.year % 100, 2);
                pos += run;
            }
            after_hour = false;
            continue;
        case 'd':
            out += number_text(p.day, pair ? 2 : 1);
            break;
        case 'm':
            out += number_text(after_hour ? p.minute : p.month, pair ? 2 : 1);
            break;
        case 'h':
            out += number_text(p.hour, pair ? 2 : 1);
            pos += pair ? 2 : 1;
            after_hour = true;
            continue;
        case 'n':
            out += number_text(p.minute, pair ? 2 : 1);
            break;
        case 's':
            out += number_text(p.second, pair ? 2 : 1);
            break;
        case 'z':
            // Only a run of three or more is padded. "zz" is read as two single letters and writes
            // the number twice.
            out += number_text(p.millisecond, run >= 3 ? 3 : 1);
            pos += run >= 3 ? 3 : 1;
            after_hour = false;
            continue;
        default:
            // Copies one byte and keeps after_hour, so separators do not break "hh:mm" and
            // multi-byte characters pass through unchanged.
            out += pattern[pos];
            ++pos;
            continue;
        }
        // Shared step for the one- and two-letter fields; cases that move pos themselves skip it
        // with continue. A longer run is split: "ddd" on day 5 writes "05" and then "5".
        pos += pair ? 2 : 1;
        after_hour = false;
    }
    return out;
}

std::optional<TDateTime> parse_date_time(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    DateTimeParts parts;
    std::size_t pos = 0;
    // A slash anywhere means the text must start with a date. Without one, parts keeps its default
    // day 30/12/1899, which is day 0, so "10:30" gives 0.4375.
    if (text.find('/') != std::string_view::npos) {
        if (!read_date(text, pos, parts)) {
            return std::nullopt;
        }
        // A date may stand alone, but otherwise exactly one blank must follow; a second blank
        // makes read_time fail.
        if (pos < text.size() && !read_char(text, pos, ' ')) {
            return std::nullopt;
        }
    }
    if (pos < text.size() && !read_time(text, pos, parts)) {
        return std::nullopt;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return try_encode_date_time(parts);
}

// Fifteen significant digits are what a double holds reliably in decimal, so 45306.5 appears as
// "45306,5" without binary rounding noise.
std::string day_number_text(TDateTime value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    std::string text = buffer;
    for (char& c : text) {
        c = c == '.' ? ',' : c;
    }
    return text;
}

std::optional<TDateTime> parse_day_number(std::string_view text) {
    return parse_real(text);
}

std::string f_DataHoje(int format) {
    static constexpr std::string_view kPatterns[] = {"dd/mm/yyyy", "dd/mm/yy", "ddmmyy", "yymmdd",
                                                     "ddmmyyyy"};
    // Entry 0 is the fallback, so the formats 1 to 4 index the table directly.
    const std::string_view pattern = format >= 1 && format <= 4 ? kPatterns[format] : kPatterns[0];
    return format_date_time(now(), pattern);
}

std::string f_HoraAgora(int format) {
    const std::string_view pattern = format == 1 ? "hh:nn:ss" : format == 2 ? "hhnnss" : "hh:nn";
    return format_date_time(now(), pattern);
}

int f_Ano(TDateTime value) {
    return decode_date_time(value).year;
}

int f_Mes(TDateTime value) {
    return decode_date_time(value).month;
}

int f_Dia(TDateTime value) {
    return decode_date_time(value).day;
}

TDateTime f_TextoParaDataHora(std::string_view text) {
    // The clock is read once, so the day, month and year filled in belong to the same date even
    // around midnight.
    const DateTimeParts today = decode_date_time(now());
    // Parts far out of range are cut to a value that is just as impossible.
    const auto part = [text](std::size_t first, std::size_t length, int fallback) {
        const auto value = fixed_part(text, first, length);
        return value ? static_cast<int>(std::clamp<std::int64_t>(*value, -1, 100000)) : fallback;
    };
    DateTimeParts parts;
    // Separators are not checked, only positions. "15/03" takes day 15, month 3, the current year
    // and time 00:00:00.
    parts.day = part(1, 2, today.day);
    parts.month = part(4, 2, today.month);
    parts.year = part(7, 4, today.year);
    parts.hour = part(12, 2, 0);
    parts.minute = part(15, 2, 0);
    parts.second = part(18, 2, 0);
    return try_encode_date_time(parts).value_or(0.0);
}

} // namespace qorvex
