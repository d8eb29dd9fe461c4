/*
 * Turns single INI values into typed ones and back. Integers are parsed as 64 bits and narrowed to
 * 32, and window cells build on that for their numeric fields. TLS versions become a bit set
 * through one name table used in both directions. Dates and times share one general parser and are
 * told apart by the parsed number alone. Unreadable input ends as an empty optional, a default or
 * a skipped name.
 */
#include "agent/core/config/value_forms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "shared/datetime_text.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "shared/text_fields.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {

namespace {

std::string trim_blanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The index is the T_SSLVersion value and so the bit number; an entry out of enumeration order
// would tie its name to another version's bit.
constexpr std::array<const char*, 6> kSslNames = {"sslvSSLv2", "sslvSSLv23",  "sslvSSLv3",
                                                  "sslvTLSv1", "sslvTLSv1_1", "sslvTLSv1_2"};

} // namespace

bool equals_sim(const std::string& value) {
    return to_upper(value) == "SIM";
}

std::string sim_nao_upper(bool value) {
    return value ? "SIM" : "NÃO";
}

std::optional<int> parse_int32(const std::string& text) {
    const auto value = qorvex::parse_int64(text);
    // The range test precedes the cast, so 2147483648 gives nothing instead of a wrapped negative
    // number.
    if (!value || *value < std::numeric_limits<int>::min() ||
        *value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

int int_or(const std::string& text, int def) {
    return parse_int32(text).value_or(def);
}

std::string format_real(double value) {
    // The shortest of 15 and 17 significant digits that reads back exactly.
    std::array<char, 64> buf{};
    // 0.1 passes at 15 digits and gives "0,1"; 0.1 + 0.2 fails there, since "0.3" reads back as
    // another double, and becomes "0,30000000000000004". The comma goes in after the loop because
    // strtod must read the text as snprintf wrote it.
    for (int digits : {15, 17}) {
        std::snprintf(buf.data(), buf.size(), "%.*g", digits, value);
        if (std::strtod(buf.data(), nullptr) == value) {
            break;
        }
    }
    std::string text = buf.data();
    for (char& c : text) {
        if (c == '.') {
            c = ',';
        }
    }
    return text;
}

t_JanHora parse_window_cell(const std::string& text) {
    const auto field = [&](int n, int def) {
        const auto value = parse_int32(f_Palavra(text, n, ','));
        // The bound is that of the 16-bit fields, not 59: without it 70000 would be cast to 4464,
        // whereas here it takes the default.
        return value && *value >= 0 && *value <= 0xFFFF ? *value : def;
    };
    t_JanHora cell;
    cell.v_Ativa = equals_sim(f_Palavra(text, 1, ','));
    cell.v_MinutoInicio = static_cast<std::uint16_t>(field(2, 0));
    cell.v_MinutoFinal = static_cast<std::uint16_t>(field(3, 59));
    cell.v_Intervalo = int_or(f_Palavra(text, 4, ','), 0);
    return cell;
}

std::string format_window_cell(const t_JanHora& cell) {
    return f_SimNao(cell.v_Ativa) + "," + std::to_string(cell.v_MinutoInicio) + "," +
           std::to_string(cell.v_MinutoFinal) + "," + std::to_string(cell.v_Intervalo);
}

T_SSLVersions parse_ssl_versions(const std::string& text) {
    T_SSLVersions set = 0;
    std::string::size_type start = 0;
    // "sslvTLSv1_1, SSLVTLSV1_2" sets bits 4 and 5, giving 48. Empty text makes one pass with an
    // empty name, which matches nothing.
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string name = to_upper(trim_blanks(text.substr(start, end - start)));
        for (std::size_t i = 0; i < kSslNames.size(); ++i) {
            if (name == to_upper(kSslNames[i])) {
                set |= set_bit(static_cast<int>(i));
            }
        }
        start = end + 1;
    }
    return set;
}

std::string format_ssl_versions(T_SSLVersions set) {
    std::string text;
    for (std::size_t i = 0; i < kSslNames.size(); ++i) {
        if ((set & set_bit(static_cast<int>(i))) != 0) {
            text += (text.empty() ? "" : ",");
            text += kSslNames[i];
        }
    }
    return text;
}

std::optional<TDateTime> parse_date_text(const std::string& text) {
    const auto value = parse_date_time(text);
    // A time part makes the number fractional, so only whole days pass.
    return value && *value == std::floor(*value) ? value : std::nullopt;
}

std::optional<TDateTime> parse_time_text(const std::string& text) {
    const auto value = parse_date_time(text);
    // Accepts only a fraction of a day: 0.75 (18:00) passes, 1.75 does not.
    return value && *value >= 0 && *value < 1 ? value : std::nullopt;
}

std::string format_date_text(TDateTime value) {
    return format_date_time(value, "dd/mm/yyyy");
}

std::string format_time_text(TDateTime value) {
    return format_date_time(value, "hh:nn:ss");
}

} // namespace qorvex::agent
