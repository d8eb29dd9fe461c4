/*
 * Holds the scrambler settings in one atomic 64-bit word and replaces them from a key file.
 * Loading reads the protected file, checks it line by line into local values, and stores the
 * packed word only once all four are present, so each error return leaves the old settings in
 * force. The getters unpack the same word without a lock. Loading belongs before the first encode
 * or decode, since values written earlier used the previous settings.
 */
#include "shared/scrambler_keys.h"

#include <array>
#include <atomic>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/file_owner.h"
#include "shared/protected_file_text.h"
#include "shared/text.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex {

namespace {

// Built-in values: start, multiplier, addend, pad.
constexpr std::uint16_t kDefaultStart = 14973;
constexpr std::uint16_t kDefaultMultiplier = 23595;
constexpr std::uint16_t kDefaultAddend = 8083;
constexpr std::uint8_t kDefaultPad = 95;

constexpr std::size_t kMaxKeyFileSize = 64 * 1024;

// The four values in one word, so readers never see half of a replacement.
constexpr std::uint64_t pack(std::uint16_t start, std::uint16_t multiplier, std::uint16_t addend,
                             std::uint8_t pad) {
    // Start takes bits 40-55, multiplier 24-39, addend 8-23 and pad 0-7, so pack(1, 2, 3, 4) is
    // 0x10002000304. Widening to 64 bits must come before the shifts, which would not fit an int.
    return std::uint64_t{start} << 40 | std::uint64_t{multiplier} << 24 |
           std::uint64_t{addend} << 8 | pad;
}

std::atomic<std::uint64_t> settings{
    pack(kDefaultStart, kDefaultMultiplier, kDefaultAddend, kDefaultPad)};

struct Field {
    const char* name;
    std::int64_t maximum;
};

// The order is fixed: load_scrambler_keys passes values[0] to values[3] to pack by position, so
// moving an entry would swap settings.
constexpr std::array<Field, 4> kFields{{
    {"Inicio", 65535},
    {"Multiplicador", 65535},
    {"Incremento", 65535},
    {"Preenchimento", 255},
}};

} // namespace

std::string load_scrambler_keys(const std::string& path) {
    const platform::ProtectedFile file = platform::read_protected_file(path, kMaxKeyFileSize);
    if (file.status != platform::ProtectedFileStatus::ok) {
        return f_ErroArquivoProtegido(file, "Arquivo de chaves do embaralhador ", path);
    }
    const std::string where = " no arquivo de chaves do embaralhador " + path;
    std::array<std::optional<std::int64_t>, kFields.size()> values;
    std::istringstream lines(file.contents);
    std::string line;
    // Skipped lines are counted too, so the number in a message is the line's real position in the
    // file.
    for (int number = 1; std::getline(lines, line); ++number) {
        // getline splits at LF only and leaves the CR of a CR LF line end.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        line = f_TiraBrancos(line);
        // The heading is skipped wherever it stands, and any other bracketed line without "=" is
        // an error.
        if (line.empty() || line.front() == '#' || line.front() == ';' ||
            equals_ignore_case(line, "[Embaralhador]")) {
            continue;
        }
        // The line itself is never quoted back: it may hold key material.
        const std::string line_error = "Linha " + std::to_string(number) + " inválida" + where;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            return line_error;
        }
        const std::string name = f_TiraBrancos(line.substr(0, equals));
        std::size_t index = 0;
        while (index < kFields.size() && !equals_ignore_case(name, kFields[index].name)) {
            ++index;
        }
        // An unknown name and a repeated one are both refused. The index test must come first,
        // because values has no element at kFields.size().
        if (index == kFields.size() || values[index]) {
            return line_error;
        }
        // The range is checked in 64 bits before narrowing; otherwise 70000 would be stored as
        // 4464.
        const auto value = parse_int64(line.substr(equals + 1));
        if (!value || *value < 0 || *value > kFields[index].maximum) {
            return "Valor inválido para " + std::string(kFields[index].name) + where;
        }
        values[index] = value;
    }
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!values[i]) {
            return "Falta o valor " + std::string(kFields[i].name) + where;
        }
    }
    settings.store(
        pack(static_cast<std::uint16_t>(*values[0]), static_cast<std::uint16_t>(*values[1]),
             static_cast<std::uint16_t>(*values[2]), static_cast<std::uint8_t>(*values[3])));
    return {};
}

void reset_scrambler_keys() {
    settings.store(pack(kDefaultStart, kDefaultMultiplier, kDefaultAddend, kDefaultPad));
}

ScramblerKey scrambler_fixed_key() {
    const std::uint64_t packed = settings.load();
    // Each cast drops the fields above the wanted one: after >> 24 the multiplier is in the low 16
    // bits, with start still above it.
    return {static_cast<std::uint16_t>(packed >> 40), static_cast<std::uint16_t>(packed >> 24),
            static_cast<std::uint16_t>(packed >> 8)};
}

std::uint8_t scrambler_pad_byte() {
    // The pad is the lowest byte. This is a separate load from scrambler_fixed_key, so a
    // replacement between the two calls can give values from different settings.
    return static_cast<std::uint8_t>(settings.load());
}

} // namespace qorvex
