/*
 * Supplies the test data for configuration round trips: fill_rows visits each row's accessor and
 * writes through it a value that depends on the row's position, so that swapped or lost fields
 * show up.
 */
#pragma once

// Records with a distinct, valid value in every keyed field, for save-and-load round trips. The
// values are chosen by the field's type and the row's read rule, walking the key tables.

#include <string>
#include <variant>

#include "agent/core/config/key_table.h"

namespace qorvex::agent::test {

template <typename Rec>
void fill_rows(const KeyTable<Rec>& table, Rec& rec, int seed) {
    int i = seed;
    for (const auto& row : table) {
        // Advances before the skip below, so skipped rows use up a number too. With seed 0 the
        // first row gets 1.
        ++i;
        if (row.rule == ReadRule::ReadOnly || row.rule == ReadRule::WrittenOnly) {
            continue;
        }
        std::visit(
            [&](auto&& field) {
                using F = std::decay_t<decltype(field)>;
                if constexpr (std::is_same_v<F, std::string& (*)(Rec&)>) {
                    std::string text = "v" + std::to_string(i) + " ç";
                    if (row.rule == ReadRule::Escaped) {
                        text += "\r\nlinha \\ 2\t;";
                    }
                    field(rec) = text;
                } else if constexpr (std::is_same_v<F, bool& (*)(Rec&)>) {
                    field(rec) = i % 2 == 0;
                } else if constexpr (std::is_same_v<F, int& (*)(Rec&)>) {
                    field(rec) = 1000 + i;
                } else if constexpr (std::is_same_v<F, std::int64_t& (*)(Rec&)>) {
                    // Above the 32-bit range, so a value cut to 32 bits would not survive the
                    // comparison.
                    field(rec) = 5000000000LL + i;
                } else if constexpr (std::is_same_v<F, std::uint8_t& (*)(Rec&)>) {
                    // Kept within 1 to 63 or 1 to 200, which fits one byte and is never 0.
                    field(rec) = static_cast<std::uint8_t>(
                        row.rule == ReadRule::SslVersions ? (i % 63) + 1 : (i % 200) + 1);
                } else if constexpr (std::is_same_v<F, double& (*)(Rec&)>) {
                    if (row.rule == ReadRule::DateText) {
                        field(rec) = 45000 + i;
                    } else if (row.rule == ReadRule::TimeText) {
                        // A time is a fraction of a day: i = 5 gives five seconds past one
                        // o'clock.
                        field(rec) = (3600.0 + i) / 86400.0;
                    } else {
                        field(rec) = 45000.123456789 + i / 7.0;
                    }
                } else if constexpr (std::is_same_v<F, EnumRef<Rec>>) {
                    // Yields 1 to count - 1 and never 0: with count 4 and i = 5 it is 3. The count
                    // must be at least 2, or the remainder would divide by zero.
                    field.set(rec, 1 + i % (field.count - 1));
                }
            },
            row.field);
    }
}

} // namespace qorvex::agent::test
