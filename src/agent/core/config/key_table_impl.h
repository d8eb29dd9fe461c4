/*
 * Moves values between a settings file and a record, one table row at a time. On load, the row's
 * key name and default are worked out, the text is fetched, and the read rule picks the
 * conversion; numbers and dates go through parse_into, which can fail and lead to a fall-back. On
 * save, the field's type picks the written form first and the rule refines it. FieldAccess ties
 * one row's field to one record in both directions. Rows run in table order because a default may
 * read fields set by earlier rows.
 */
#pragma once

// Template bodies of key_table.h.

#include <cstdint>

#include "agent/core/config/password_coding.h"
#include "agent/core/config/value_forms.h"
#include "shared/text.h"
#include "shared/text_escape.h"
#include "shared/text_numbers.h"

namespace qorvex::agent::detail {

// Setters do nothing and getters give an empty value when the field has another type. EqualsSim on
// a text field would load without an error and change nothing, so a row's rule and field type must
// agree. The members are references and must not outlive the row and the record.
template <typename Rec>
struct FieldAccess {
    const FieldRef<Rec>& field;
    Rec& rec;

    void set_text(std::string value) const {
        if (auto* f = std::get_if<std::string& (*)(Rec&)>(&field)) {
            (*f)(rec) = std::move(value);
        }
    }
    void set_bool(bool value) const {
        if (auto* f = std::get_if<bool& (*)(Rec&)>(&field)) {
            (*f)(rec) = value;
        }
    }
    void set_real(double value) const {
        if (auto* f = std::get_if<double& (*)(Rec&)>(&field)) {
            (*f)(rec) = value;
        }
    }
    // Whether the integer fits the field (enumerations take only their own values).
    bool fits(std::int64_t value) const {
        // set_int narrows without a check, so 3000000000 has to be refused here for an int field.
        if (std::holds_alternative<int& (*)(Rec&)>(field)) {
            return value >= INT32_MIN && value <= INT32_MAX;
        }
        // With a count of 3, values 0 to 2 pass and 3 is refused.
        if (const auto* e = std::get_if<EnumRef<Rec>>(&field)) {
            return value >= 0 && value < e->count;
        }
        // A byte field accepts any number because set_int keeps the low byte: 300 is stored as 44.
        return true;
    }
    void set_int(std::int64_t value) const {
        if (auto* f = std::get_if<int& (*)(Rec&)>(&field)) {
            (*f)(rec) = static_cast<int>(value);
        } else if (auto* f64 = std::get_if<std::int64_t& (*)(Rec&)>(&field)) {
            (*f64)(rec) = value;
        } else if (auto* fb = std::get_if<std::uint8_t& (*)(Rec&)>(&field)) {
            (*fb)(rec) = static_cast<std::uint8_t>(value & 0xFF);
        } else if (auto* e = std::get_if<EnumRef<Rec>>(&field)) {
            e->set(rec, static_cast<int>(value));
        }
    }

    std::string text() const {
        if (auto* f = std::get_if<std::string& (*)(Rec&)>(&field)) {
            return (*f)(rec);
        }
        return {};
    }
    bool boolean() const {
        auto* f = std::get_if<bool& (*)(Rec&)>(&field);
        return f != nullptr && (*f)(rec);
    }
    double real() const {
        auto* f = std::get_if<double& (*)(Rec&)>(&field);
        return f != nullptr ? (*f)(rec) : 0.0;
    }
    std::int64_t integer() const {
        if (auto* f = std::get_if<int& (*)(Rec&)>(&field)) {
            return (*f)(rec);
        }
        if (auto* f64 = std::get_if<std::int64_t& (*)(Rec&)>(&field)) {
            return (*f64)(rec);
        }
        if (auto* fb = std::get_if<std::uint8_t& (*)(Rec&)>(&field)) {
            return (*fb)(rec);
        }
        if (auto* e = std::get_if<EnumRef<Rec>>(&field)) {
            return e->get(rec);
        }
        return 0;
    }
};

// Parses one stored text by the row's rule; nothing when unreadable.
template <typename Rec>
bool parse_into(const KeyRow<Rec>& row, const std::string& text, const FieldAccess<Rec>& access) {
    switch (row.rule) {
    case ReadRule::Integer:
    case ReadRule::Integer64:
    case ReadRule::StrictInteger:
    case ReadRule::Byte: {
        const auto value = parse_int64(text);
        // An Integer row is held to 32 bits even on a 64-bit field; the other integer rules are
        // bound only by their field.
        if (!value || !access.fits(*value) ||
            (row.rule == ReadRule::Integer && (*value < INT32_MIN || *value > INT32_MAX))) {
            return false;
        }
        access.set_int(*value);
        return true;
    }
    case ReadRule::DayNumber: {
        const auto value = parse_real(text);
        if (!value) {
            return false;
        }
        access.set_real(*value);
        return true;
    }
    case ReadRule::DateText:
    case ReadRule::TimeText: {
        const auto value =
            row.rule == ReadRule::DateText ? parse_date_text(text) : parse_time_text(text);
        if (!value) {
            return false;
        }
        access.set_real(*value);
        return true;
    }
    // load_rows converts the remaining rules itself and does not send them here.
    default:
        return true;
    }
}

} // namespace qorvex::agent::detail

namespace qorvex::agent {

template <typename Rec>
std::string load_rows(const KeyTable<Rec>& table, const LoadContext& ctx, const IniValues& in,
                      Rec& rec, const KeyNaming& naming) {
    std::string first_error;
    for (const auto& row : table) {
        if (row.rule == ReadRule::WrittenOnly || row.rule == ReadRule::ReadOnly ||
            std::holds_alternative<std::monostate>(row.field)) {
            continue;
        }
        const std::string key = row_key(row.key, naming, ctx.tarefa);
        // Computed against the record as filled so far. It serves twice: as the text of an absent
        // key and as the fall-back for an unreadable one.
        const std::string def = row.def.value(ctx, in, rec);
        const std::string& section = naming.section.empty() ? row.section : naming.section;
        const std::string text = in.f_LerArqIniDef(section, key, def);
        const detail::FieldAccess<Rec> access{row.field, rec};
        switch (row.rule) {
        case ReadRule::Text:
            access.set_text(text);
            break;
        case ReadRule::EqualsSim:
            access.set_bool(equals_sim(text));
            break;
        case ReadRule::Truthy:
            access.set_bool(f_EhSim(text));
            break;
        case ReadRule::MigratedFlag:
            access.set_bool(text == "1");
            break;
        case ReadRule::SslVersions:
            access.set_int(parse_ssl_versions(text));
            break;
        case ReadRule::Password:
            access.set_text(f_DecodificaSenha(text));
            break;
        case ReadRule::Escaped:
            access.set_text(f_DesEscapa(text));
            break;
        case ReadRule::StrictInteger:
            if (!detail::parse_into(row, text, access)) {
                std::string error = "Valor inválido em [" + section + "] " + key + ": \"" + text +
                                    "\" não é um número inteiro";
                // Stopping here leaves this field and the rows below with their earlier values, so
                // the record mixes two loads.
                if (!ctx.lenient) {
                    return error;
                }
                // In a lenient load a stored "abc" gives the default, or 0 when the default is not
                // a number either.
                if (!detail::parse_into(row, def, access)) {
                    detail::parse_into(row, "0", access);
                }
                // Only the first error is returned; later bad values still get their fall-back.
                if (first_error.empty()) {
                    first_error = std::move(error);
                }
            }
            break;
        default:
            if (!detail::parse_into(row, text, access)) {
                // when_unreadable separates two cases: with default "5" and fall-back "1", an
                // absent key gives 5 and a stored "abc" gives 1.
                const auto* fallback = std::get_if<DefaultText<Rec>>(&row.unreadable);
                const std::string alt = fallback != nullptr ? fallback->value(ctx, in, rec) : def;
                if (!detail::parse_into(row, alt, access)) {
                    // The result is ignored: if the rule cannot read "0" either, the field keeps
                    // the value it had.
                    detail::parse_into(row, "0", access);
                }
            }
            break;
        }
    }
    return first_error;
}

template <typename Rec>
void save_rows(const KeyTable<Rec>& table, const LoadContext& ctx, const Rec& rec,
               ConfigWriter& out, const KeyNaming& naming) {
    Rec copy = rec; // the rows reach fields through non-const references
    for (const auto& row : table) {
        // WrittenOnly rows go on to be written, while a MigratedFlag row is read by load_rows but
        // not written here.
        if (row.rule == ReadRule::ReadOnly || row.rule == ReadRule::MigratedFlag ||
            std::holds_alternative<std::monostate>(row.field)) {
            continue;
        }
        const detail::FieldAccess<Rec> access{row.field, copy};
        std::string text;
        HistoryShow show = row.shown;
        if (std::holds_alternative<bool& (*)(Rec&)>(row.field)) {
            text = row.bool_form == BoolForm::SimNaoUpper ? sim_nao_upper(access.boolean())
                                                          : f_SimNao(access.boolean());
        } else if (std::holds_alternative<double& (*)(Rec&)>(row.field)) {
            text = row.rule == ReadRule::DateText   ? format_date_text(access.real())
                   : row.rule == ReadRule::TimeText ? format_time_text(access.real())
                                                    : format_real(access.real());
        } else if (std::holds_alternative<std::string& (*)(Rec&)>(row.field)) {
            text = access.text();
            if (row.rule == ReadRule::Password) {
                text = f_CodificaSenha(text);
                // Overrides row.shown, so a password row needs no setting of its own to be secret
                // in the history.
                show = HistoryShow::secret;
            } else if (row.rule == ReadRule::Escaped) {
                text = f_Escapa(text);
            }
        } else if (row.rule == ReadRule::SslVersions) {
            // Tested before the plain integer branch, which would write the set as a number
            // instead of member names.
            text = format_ssl_versions(static_cast<T_SSLVersions>(access.integer()));
        } else {
            // Bytes come back widened to 64 bits, so 65 is written as "65" and not as a letter.
            text = std::to_string(access.integer());
        }
        const std::string key = row_key(row.key, naming, ctx.tarefa);
        const std::string& section = naming.section.empty() ? row.section : naming.section;
        if (row.history) {
            out.p_GravaIniComHistCfg(section, key, text, show);
        } else {
            out.p_GravaArquivoIni(section, key, text);
        }
    }
}

} // namespace qorvex::agent
