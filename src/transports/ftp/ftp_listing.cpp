#include "transports/ftp/ftp_listing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>

#include "shared/file_mask.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex::transports {

namespace {

// Blanks between "<DIR>" and the name in the usual Windows layout.
constexpr std::size_t kDirPadding = 10;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool all_digits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

// Every number of a listing date is short; a longer run of digits is capped at a value no date
// check takes, rather than overflowing.
int digits_value(std::string_view text) {
    constexpr int kCap = 999999;
    int value = 0;
    for (char c : text) {
        value = value * 10 + (c - '0');
        if (value >= kCap) {
            return kCap;
        }
    }
    return value;
}

std::string_view trim_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    return line;
}

// Splits off the next blank-separated word; `rest` keeps what follows it, blanks included, so
// that a name after the word keeps its own leading blanks.
std::string_view take_word(std::string_view& rest) {
    std::size_t start = 0;
    while (start < rest.size() && is_blank(rest[start])) {
        ++start;
    }
    std::size_t end = start;
    while (end < rest.size() && !is_blank(rest[end])) {
        ++end;
    }
    const std::string_view word = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return word;
}

// The same, with the blanks after the word skipped too.
std::string_view next_word(std::string_view& rest) {
    const std::string_view word = take_word(rest);
    while (!rest.empty() && is_blank(rest.front())) {
        rest.remove_prefix(1);
    }
    return word;
}

// The name column that follows a field: one separating blank, the rest is the name as it
// stands, leading and trailing blanks included.
std::optional<std::string_view> name_after_blank(std::string_view rest) {
    if (rest.size() < 2 || !is_blank(rest.front())) {
        return std::nullopt;
    }
    return rest.substr(1);
}

TDateTime utc_to_local(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year},
                              std::chrono::month{static_cast<unsigned>(month)},
                              std::chrono::day{static_cast<unsigned>(day)}};
    // The system clock counts nanoseconds in 64 bits and ends in 2262: a later stamp (a server's
    // garbage or a hostile one) would overflow it, so it counts as no date at all.
    if (!date.ok() || year < 1601 || year > 2200 || hour > 23 || minute > 59 || second > 60) {
        return 0;
    }
    const sys_seconds moment =
        sys_days{date} + hours{hour} + minutes{minute} + seconds{std::min(second, 59)};
    return to_date_time(system_clock::time_point{moment});
}

TDateTime local_date_time(int year, int month, int day, int hour, int minute) {
    auto value = try_encode_date_time({year, month, day, hour, minute, 0, 0});
    return value ? *value : 0;
}

int month_number(std::string_view word) {
    static constexpr std::array<const char*, 12> kMonths = {
        "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (word.size() != 3) {
        return 0;
    }
    const std::string upper = to_upper_ascii(word);
    for (std::size_t i = 0; i < kMonths.size(); ++i) {
        if (upper == kMonths[i]) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

// "hh:mm" into minutes of the day; -1 when it is not a time.
int clock_minutes(std::string_view word) {
    const std::size_t colon = word.find(':');
    if (colon == std::string_view::npos || !all_digits(word.substr(0, colon)) ||
        !all_digits(word.substr(colon + 1))) {
        return -1;
    }
    const int hour = digits_value(word.substr(0, colon));
    const int minute = digits_value(word.substr(colon + 1));
    return hour < 24 && minute < 60 ? hour * 60 + minute : -1;
}

// Whether a day of the month and a time or year lead `rest`, with a name after them.
bool date_follows(std::string_view rest) {
    const std::string_view day = next_word(rest);
    const std::string_view year_or_time = take_word(rest);
    return all_digits(day) && day.size() <= 2 &&
           (clock_minutes(year_or_time) >= 0 || all_digits(year_or_time)) &&
           name_after_blank(rest).has_value();
}

TDirItemType unix_type(char c) {
    switch (c) {
    case '-':
        return ditFile;
    case 'd':
        return ditDirectory;
    case 'l':
        return ditSymbolicLink;
    default:
        return ditOther;
    }
}

std::optional<TFtpListItem> parse_unix_line(std::string_view line, TDateTime now) {
    std::string_view rest = line;
    const std::string_view perms = next_word(rest);
    if (perms.size() < 10 || std::string_view("-dlbcps").find(perms[0]) == std::string_view::npos) {
        return std::nullopt;
    }
    // The words up to the month name hold links, owner, group and size (some servers leave out
    // the group, devices list "major, minor"); the size is the last of them.
    // An owner or group that happens to be a month name is passed over: the month follows the
    // size and is followed by a day and a time or year.
    std::vector<std::string_view> words;
    int month = 0;
    while (!rest.empty()) {
        std::string_view word = next_word(rest);
        month = words.empty() || !all_digits(words.back()) ? 0 : month_number(word);
        if (month != 0 && date_follows(rest)) {
            break;
        }
        month = 0;
        words.push_back(word);
    }
    if (month == 0 || words.empty() || rest.empty()) {
        return std::nullopt;
    }
    const std::string_view day_word = next_word(rest);
    const std::string_view year_or_time = take_word(rest);
    const auto listed_name = name_after_blank(rest);
    if (!all_digits(day_word) || !listed_name) {
        return std::nullopt;
    }
    TFtpListItem item;
    item.ItemType = unix_type(perms[0]);
    item.Permissions = std::string(perms.substr(1, 9));
    const auto size = parse_int64(words.back());
    item.Size = size && *size >= 0 ? *size : 0;
    const int day = digits_value(day_word);
    const int minutes = clock_minutes(year_or_time);
    if (minutes >= 0) {
        // A time instead of a year: the most recent such date not after tomorrow.
        const int this_year = decode_date_time(now).year;
        item.ModifiedDate = local_date_time(this_year, month, day, minutes / 60, minutes % 60);
        if (item.ModifiedDate > now + 1) {
            item.ModifiedDate =
                local_date_time(this_year - 1, month, day, minutes / 60, minutes % 60);
        }
    } else if (all_digits(year_or_time)) {
        item.ModifiedDate = local_date_time(digits_value(year_or_time), month, day, 0, 0);
    } else {
        return std::nullopt;
    }
    std::string_view name = *listed_name;
    if (item.ItemType == ditSymbolicLink) {
        const std::size_t arrow = name.find(" -> ");
        if (arrow != std::string_view::npos) {
            name = name.substr(0, arrow);
        }
    }
    if (name.empty()) {
        return std::nullopt;
    }
    item.FileName = std::string(name);
    return item;
}

// "MM-DD-YY" or "MM-DD-YYYY".
bool windows_date(std::string_view word, int& year, int& month, int& day) {
    if (word.size() != 8 && word.size() != 10) {
        return false;
    }
    if (word[2] != '-' || word[5] != '-' || !all_digits(word.substr(0, 2)) ||
        !all_digits(word.substr(3, 2)) || !all_digits(word.substr(6))) {
        return false;
    }
    month = digits_value(word.substr(0, 2));
    day = digits_value(word.substr(3, 2));
    year = digits_value(word.substr(6));
    if (word.size() == 8) {
        year += year < 70 ? 2000 : 1900;
    }
    return true;
}

std::optional<TFtpListItem> parse_windows_line(std::string_view line) {
    std::string_view rest = line;
    int year = 0;
    int month = 0;
    int day = 0;
    if (!windows_date(next_word(rest), year, month, day)) {
        return std::nullopt;
    }
    std::string time_word(next_word(rest));
    int hour_shift = -1; // -1: 24-hour clock
    if (time_word.size() > 2) {
        const std::string suffix = to_upper_ascii(time_word.substr(time_word.size() - 2));
        if (suffix == "AM" || suffix == "PM") {
            hour_shift = suffix == "PM" ? 12 : 0;
            time_word.resize(time_word.size() - 2);
        }
    }
    int minutes = clock_minutes(time_word);
    if (minutes < 0) {
        return std::nullopt;
    }
    if (hour_shift >= 0) {
        minutes = (minutes / 60 % 12 + hour_shift) * 60 + minutes % 60;
    }
    const std::string_view size_word = take_word(rest);
    TFtpListItem item;
    if (size_word == "<DIR>") {
        item.ItemType = ditDirectory;
        // "<DIR>" stands left in the column where sizes stand right: the name column begins ten
        // blanks after it when the server pads it so, one blank after it otherwise.
        if (rest.size() > kDirPadding && rest.find_first_not_of(' ') >= kDirPadding) {
            rest.remove_prefix(kDirPadding - 1);
        }
    } else if (all_digits(size_word)) {
        item.Size = parse_int64(size_word).value_or(0);
    } else {
        return std::nullopt;
    }
    const auto listed_name = name_after_blank(rest);
    if (!listed_name) {
        return std::nullopt;
    }
    item.ModifiedDate = local_date_time(year, month, day, minutes / 60, minutes % 60);
    item.FileName = std::string(*listed_name);
    return item;
}

} // namespace

std::optional<TFtpListItem> parse_mlsd_line(std::string_view line) {
    line = trim_line_end(line);
    // Facts end at the first blank; the name is everything after it.
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || blank + 1 >= line.size()) {
        return std::nullopt;
    }
    TFtpListItem item;
    item.FileName = std::string(line.substr(blank + 1));
    std::string_view facts = line.substr(0, blank);
    while (!facts.empty()) {
        const std::size_t end = facts.find(';');
        const std::string_view fact = facts.substr(0, end);
        facts.remove_prefix(end == std::string_view::npos ? facts.size() : end + 1);
        const std::size_t eq = fact.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        const std::string key = to_upper_ascii(fact.substr(0, eq));
        const std::string_view value = fact.substr(eq + 1);
        const std::string upper_value = to_upper_ascii(value);
        if (key == "TYPE") {
            if (upper_value == "CDIR" || upper_value == "PDIR") {
                return std::nullopt;
            }
            if (upper_value == "DIR") {
                item.ItemType = ditDirectory;
            } else if (upper_value == "FILE") {
                item.ItemType = ditFile;
            } else if (upper_value.find("LINK") != std::string::npos) {
                item.ItemType = ditSymbolicLink;
            } else {
                item.ItemType = ditOther;
            }
        } else if (key == "SIZE" || key == "SIZD") {
            // A negative size is as unreadable as a word: no size.
            item.Size = std::max<std::int64_t>(parse_int64(value).value_or(0), 0);
        } else if (key == "MODIFY" && value.size() >= 14 && all_digits(value.substr(0, 14))) {
            item.ModifiedDate =
                utc_to_local(digits_value(value.substr(0, 4)), digits_value(value.substr(4, 2)),
                             digits_value(value.substr(6, 2)), digits_value(value.substr(8, 2)),
                             digits_value(value.substr(10, 2)), digits_value(value.substr(12, 2)));
        } else if (key == "UNIX.MODE") {
            std::string_view mode = value;
            while (mode.size() > 3 && mode.front() == '0') {
                mode.remove_prefix(1);
            }
            item.Permissions = std::string(mode);
        }
    }
    return item;
}

std::optional<TFtpListItem> parse_list_line(std::string_view line, TDateTime now) {
    line = trim_line_end(line);
    if (line.empty()) {
        return std::nullopt;
    }
    if (std::isdigit(static_cast<unsigned char>(line[0])) != 0) {
        return parse_windows_line(line);
    }
    return parse_unix_line(line, now);
}

TIdFTPListItems parse_listing(std::string_view body, bool mlsd, TDateTime now) {
    TIdFTPListItems items;
    while (!body.empty()) {
        const std::size_t end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        auto item = mlsd ? parse_mlsd_line(line) : parse_list_line(line, now);
        if (item && item->FileName != "." && item->FileName != "..") {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

bool safe_remote_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || byte < 32 || byte == 127) {
            return false;
        }
    }
    return true;
}

bool list_mask_matches(std::string_view name, std::string_view mask, bool case_sensitive) {
    if (mask.empty() || mask == "*" || mask == "*.*") {
        return true;
    }
    return case_sensitive ? f_ComparaMascara(name, mask, true) : matches_file_mask(name, mask);
}

TIdFTPListItems filter_listing(TIdFTPListItems items, std::string_view mask, bool case_sensitive,
                               std::vector<std::string>& skipped) {
    TIdFTPListItems kept;
    for (auto& item : items) {
        if (!list_mask_matches(item.FileName, mask, case_sensitive)) {
            continue;
        }
        if (!safe_remote_name(item.FileName)) {
            skipped.push_back(item.FileName);
            continue;
        }
        kept.push_back(std::move(item));
    }
    return kept;
}

} // namespace qorvex::transports
