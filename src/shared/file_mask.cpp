/*
 * Matches text against masks with "*" and "?", by UTF-8 character rather than by byte. Both public
 * routines rest on wildcard_match: f_ComparaMascara needs the whole text to match and can report
 * what each wildcard absorbed, while matches_file_mask adds rules for masks ending in ".*" or in
 * dots. Case is ignored by upper-casing both sides first, which for the reported pieces relies on
 * byte offsets staying the same.
 */
#include "shared/file_mask.h"

#include <string>
#include <vector>

#include "shared/text_case.h"
#include "shared/utf8.h"

namespace qorvex {

namespace {

// A half-open range. It counts bytes in the results of characters and in runs, but characters in
// absorbed.
struct Span {
    std::size_t begin;
    std::size_t end;
};

// The loop ends only because each character is at least one byte long; a length of 0 would repeat
// forever.
std::vector<Span> characters(std::string_view text) {
    std::vector<Span> spans;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = utf8_char_at(text, pos).length;
        spans.push_back({pos, pos + length});
        pos += length;
    }
    return spans;
}

// Matches with one backtracking point, the last "*" seen: an earlier "*" never needs to absorb
// more, because whatever follows it up to the last "*" matched at the earliest place. The spans
// each wildcard absorbed are collected into runs when asked.
bool wildcard_match(std::string_view text, std::string_view mask, std::vector<Span>* runs) {
    const std::vector<Span> t = characters(text);
    const std::vector<Span> m = characters(mask);
    const auto same = [&](std::size_t ti, std::size_t mi) {
        return text.substr(t[ti].begin, t[ti].end - t[ti].begin) ==
               mask.substr(m[mi].begin, m[mi].end - m[mi].begin);
    };
    const auto is = [&](std::size_t mi, char c) {
        return m[mi].end - m[mi].begin == 1 && mask[m[mi].begin] == c;
    };
    std::vector<Span> absorbed; // in character indexes
    std::size_t ti = 0;
    std::size_t mi = 0;
    // m.size() stands for "no star seen yet", since no mask position can have that value.
    std::size_t star = m.size();
    std::size_t star_run = 0;
    while (ti < t.size()) {
        if (mi < m.size() && is(mi, '*')) {
            star = mi++;
            // Remembers which entry belongs to this star, so that backtracking can drop the
            // entries of the wildcards after it.
            star_run = absorbed.size();
            absorbed.push_back({ti, ti});
        } else if (mi < m.size() && (is(mi, '?') || same(ti, mi))) {
            if (is(mi, '?')) {
                absorbed.push_back({ti, ti + 1});
            }
            ++ti;
            ++mi;
        } else if (star < m.size()) {
            // The star takes one more character and matching resumes right behind it. With "aXbYb"
            // and "a*b" the first "b" matches but leaves text over, so the star grows until it
            // holds "XbY" and the last "b" ends the mask.
            absorbed.resize(star_run + 1);
            ti = ++absorbed[star_run].end;
            mi = star + 1;
        } else {
            return false;
        }
    }
    // Stars left when the text is used up match nothing, but still get an empty run each.
    for (; mi < m.size() && is(mi, '*'); ++mi) {
        absorbed.push_back({ti, ti});
    }
    if (mi != m.size()) {
        return false;
    }
    if (runs != nullptr) {
        runs->clear();
        for (const Span& span : absorbed) {
            // An index equal to t.size() has no span of its own, so it maps to the end of the
            // text.
            const std::size_t begin = span.begin < t.size() ? t[span.begin].begin : text.size();
            const std::size_t end = span.end < t.size() ? t[span.end].begin : text.size();
            runs->push_back({begin, end});
        }
    }
    return true;
}

} // namespace

bool f_ComparaMascara(std::string_view text, std::string_view mask, bool case_sensitive,
                      const MaskListener& listener) {
    // Empty text matches nothing here, not even "*".
    if (text.empty() || mask.empty()) {
        return false;
    }
    std::vector<Span> runs;
    std::vector<Span>* wanted = listener ? &runs : nullptr;
    const bool matched = case_sensitive ? wildcard_match(text, mask, wanted)
                                        : wildcard_match(to_upper(text), to_upper(mask), wanted);
    if (matched && listener) {
        // Upper-casing keeps byte offsets, so the runs point into the original text as well.
        for (const Span& run : runs) {
            listener(text.substr(run.begin, run.end - run.begin));
        }
    }
    return matched;
}

bool matches_file_mask(std::string_view name, std::string_view mask) {
    // Refuses an empty mask and one made only of dots.
    if (name.empty() || mask.find_first_not_of('.') == std::string_view::npos) {
        return false;
    }
    const std::string upper_name = to_upper(name);
    const std::string upper_mask = to_upper(mask);
    const std::string_view m = upper_mask;
    if (wildcard_match(upper_name, m, nullptr)) {
        return true;
    }
    // A final ".*" may also stand for no extension at all, so "*.*" matches "README" and
    // "makefile.*" matches "makefile".
    if (m.size() > 2 && m.substr(m.size() - 2) == ".*" &&
        wildcard_match(upper_name, m.substr(0, m.size() - 2), nullptr)) {
        return true;
    }
    // Dots at the end of a mask ask for a name without any dot: "read*." matches "README" but not
    // "README.TXT".
    const std::size_t last = m.find_last_not_of('.');
    if (last != std::string_view::npos && last + 1 < m.size() &&
        upper_name.find('.') == std::string::npos) {
        return wildcard_match(upper_name, m.substr(0, last + 1), nullptr);
    }
    return false;
}

} // namespace qorvex
