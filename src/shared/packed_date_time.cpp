/*
 * Converts between TDateTime or time_t and the 32-bit stamp by shifting calendar fields in and out
 * of two 16-bit halves. The time_t forms go through the TDateTime ones, so the year limit and the
 * field check each exist once.
 */
#include "shared/packed_date_time.h"

namespace qorvex {

std::optional<std::uint32_t> packed_from_date_time(TDateTime value) {
    const DateTimeParts p = decode_date_time(value);
    if (p.year < 1980 || p.year > 2107) {
        return std::nullopt;
    }
    // The year limit above keeps year - 1980 within its 7 bits (at most 127). 2024-03-15 gives 44
    // << 9 | 3 << 5 | 15 = 22639.
    const auto date = static_cast<std::uint32_t>(((p.year - 1980) << 9) | (p.month << 5) | p.day);
    const auto time = static_cast<std::uint32_t>((p.hour << 11) | (p.minute << 5) | (p.second / 2));
    return (date << 16) | time;
}

std::optional<std::uint32_t> packed_from_time_t(std::time_t moment) {
    return packed_from_date_time(to_date_time(moment));
}

std::optional<TDateTime> date_time_from_packed(std::uint32_t packed) {
    const std::uint32_t date = packed >> 16;
    const std::uint32_t time = packed & 0xFFFFu;
    DateTimeParts parts;
    parts.year = static_cast<int>(date >> 9) + 1980;
    parts.month = static_cast<int>((date >> 5) & 0x0Fu);
    parts.day = static_cast<int>(date & 0x1Fu);
    parts.hour = static_cast<int>(time >> 11);
    parts.minute = static_cast<int>((time >> 5) & 0x3Fu);
    parts.second = static_cast<int>(time & 0x1Fu) * 2;
    // The bit fields can hold more than a calendar allows (month 15, minute 63, second 62), so the
    // encoder has to reject such parts.
    return try_encode_date_time(parts);
}

std::optional<std::time_t> time_t_from_packed(std::uint32_t packed) {
    const auto value = date_time_from_packed(packed);
    return value ? to_time_t(*value) : std::nullopt;
}

} // namespace qorvex
