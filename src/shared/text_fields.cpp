/*
 * Splits delimited text into fields and answers questions by position or value. split_fields does
 * the cutting for f_Palavra and f_IndPalavra, whereas f_QtdPalavras uses it only for the blank and
 * otherwise counts separators. The two can therefore disagree when the text starts with
 * separators, and f_IndPalavra bridges that gap.
 */
#include "shared/text_fields.h"

#include <vector>

namespace qorvex {

namespace {

// Every field f_Palavra can return, in order; past the end f_Palavra gives the empty text.
std::vector<std::string_view> split_fields(std::string_view text, char separator) {
    // The views point into text, so they hold only while the caller's text lives; f_Palavra copies
    // the field it returns.
    std::vector<std::string_view> fields;
    std::size_t pos = text.find_first_not_of(separator);
    if (pos == std::string_view::npos) {
        return fields;
    }
    for (;;) {
        const std::size_t end = text.find(separator, pos);
        // A separator at the very end leaves pos at text.size(), so "a," gives "a" and a last
        // empty field.
        if (end == std::string_view::npos) {
            fields.push_back(text.substr(pos));
            return fields;
        }
        fields.push_back(text.substr(pos, end - pos));
        pos = end + 1;
        if (separator == ' ') {
            // Skipping the whole run also means that trailing blanks add no empty field.
            pos = text.find_first_not_of(' ', pos);
            if (pos == std::string_view::npos) {
                return fields;
            }
        }
    }
}

} // namespace

std::string f_Palavra(std::string_view text, int n, char separator) {
    if (n < 1) {
        return {};
    }
    const auto fields = split_fields(text, separator);
    const auto index = static_cast<std::size_t>(n) - 1;
    return index < fields.size() ? std::string(fields[index]) : std::string();
}

int f_QtdPalavras(std::string_view text, char separator) {
    if (separator == ' ') {
        int count = 0;
        for (const std::string_view field : split_fields(text, separator)) {
            if (field.empty()) {
                break;
            }
            ++count;
        }
        return count;
    }
    // This looks for blanks, not for the separator: "," alone passes and counts as two fields.
    if (text.find_first_not_of(' ') == std::string_view::npos) {
        return 0;
    }
    int count = 1;
    for (const char c : text) {
        count += c == separator ? 1 : 0;
    }
    return count;
}

int f_IndPalavra(std::string_view text, std::string_view value, char separator) {
    const int count = f_QtdPalavras(text, separator);
    const auto fields = split_fields(text, separator);
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Skipped leading separators are still counted, so ",a" has count 2 but one field; the
        // missing one compares as empty.
        const std::string_view field = index < fields.size() ? fields[index] : std::string_view();
        if (field == value) {
            return i + 1;
        }
    }
    return 0;
}

} // namespace qorvex
