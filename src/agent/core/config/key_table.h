#pragma once

// The configuration files as data: every key is one row naming its section, key, default, how the
// stored text is read and which field of the record it fills. One engine loads and saves any
// record from its rows, so the load order, the defaults and the written forms live in one place
// per record and the tests can walk the same rows.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

#include "agent/core/config/config_ini.h"
#include "agent/core/config/installation_defaults.h"
#include "shared/datetime.h"

namespace qorvex::agent {

// How the stored text becomes a value, and how the value is written back.
enum class ReadRule {
    Text,          // as stored
    EqualsSim,     // Boolean, true when the upper-case value is exactly "SIM"
    Truthy,        // Boolean, true when f_EhSim says so
    Integer,       // 32-bit; unreadable takes the fall-back
    Integer64,     // 64-bit; unreadable takes the fall-back
    StrictInteger, // 64-bit; unreadable fails the whole load
    Byte,          // integer, low byte kept
    Password,      // coded in the file, plain in memory
    Escaped,       // control characters escaped as "\#nnn"
    DayNumber,     // date-time as a day number
    DateText,      // date-time as "dd/mm/yyyy"
    TimeText,      // date-time as "hh:nn:ss"
    SslVersions,   // TLS version set as a list of member names
    MigratedFlag,  // "1" means true
    WrittenOnly,   // never read; the field is written from the record
    ReadOnly,      // read only as the default of later rows; never written
};

// How a Boolean is written.
enum class BoolForm { SimNao, SimNaoUpper };

// What a default or fall-back may depend on.
struct LoadContext {
    std::string data;   // data folder with its trailing "/"
    std::string tarefa; // task key, empty for the general file
    InstallationDefaults padroes;
    TDateTime agora = 0;
    // A value that cannot be read takes its default and the load goes on (the error is still
    // returned); otherwise the load stops at it.
    bool lenient = false;
};

template <typename Rec>
struct EnumRef {
    int (*get)(const Rec&);
    void (*set)(Rec&, int);
    int count; // values 0 .. count - 1
};

template <typename Rec>
using FieldRef =
    std::variant<std::monostate, std::string& (*)(Rec&), bool& (*)(Rec&), int& (*)(Rec&),
                 std::int64_t& (*)(Rec&), double& (*)(Rec&), std::uint8_t& (*)(Rec&), EnumRef<Rec>>;

// A default text: a literal, or computed from the context, the file and the rows already loaded.
template <typename Rec>
struct DefaultText {
    const char* literal = "";
    std::string (*compute)(const LoadContext&, const IniValues&, const Rec&) = nullptr;

    std::string value(const LoadContext& ctx, const IniValues& in, const Rec& rec) const {
        return compute != nullptr ? compute(ctx, in, rec) : std::string(literal);
    }
};

template <typename Rec>
struct KeyRow {
    std::string section;
    std::string key; // empty: the task key itself
    DefaultText<Rec> def;
    ReadRule rule = ReadRule::Text;
    FieldRef<Rec> field;
    BoolForm bool_form = BoolForm::SimNao;
    // Value taken when the stored text cannot be read; unset: the default.
    std::variant<std::monostate, DefaultText<Rec>> unreadable;
    bool history = true;                    // written with a configuration-history line
    HistoryShow shown = HistoryShow::value; // passwords are always secret
};

template <typename Rec>
using KeyTable = std::vector<KeyRow<Rec>>;

// The key name a row is stored under; prefix and suffix for the rows of sub-records.
struct KeyNaming {
    std::string prefix;
    std::string suffix;  // replaces "@" in a row's key
    std::string section; // when set, replaces the rows' section
};

// Loads the rows into rec in table order. Returns the error of the first strict row whose value is
// not a number (the rows before it keep their new values), or an empty text.
template <typename Rec>
std::string load_rows(const KeyTable<Rec>& table, const LoadContext& ctx, const IniValues& in,
                      Rec& rec, const KeyNaming& naming = {});

template <typename Rec>
void save_rows(const KeyTable<Rec>& table, const LoadContext& ctx, const Rec& rec,
               ConfigWriter& out, const KeyNaming& naming = {});

// The key name of a row under a naming: "@" in a row's key marks where the suffix goes.
std::string row_key(const std::string& pattern, const KeyNaming& naming, const std::string& tarefa);

} // namespace qorvex::agent

#include "agent/core/config/key_table_impl.h"

namespace qorvex::agent {

template <typename Rec>
using ComputeDefault = std::string (*)(const LoadContext&, const IniValues&, const Rec&);

// Row builders that keep the tables one line per key.
template <typename Rec>
KeyRow<Rec> key_row(std::string section, std::string key, DefaultText<Rec> def, ReadRule rule,
                    FieldRef<Rec> field) {
    KeyRow<Rec> row;
    row.section = std::move(section);
    row.key = std::move(key);
    row.def = def;
    row.rule = rule;
    row.field = field;
    return row;
}

template <typename Rec>
DefaultText<Rec> computed(ComputeDefault<Rec> fn) {
    return DefaultText<Rec>{"", fn};
}

template <typename Rec>
KeyRow<Rec> upper_bool(KeyRow<Rec> row) {
    row.bool_form = BoolForm::SimNaoUpper;
    return row;
}

template <typename Rec>
KeyRow<Rec> when_unreadable(KeyRow<Rec> row, DefaultText<Rec> fallback) {
    row.unreadable = fallback;
    return row;
}

template <typename Rec>
KeyRow<Rec> shown_as_connection_string(KeyRow<Rec> row) {
    row.shown = HistoryShow::connection_string;
    return row;
}

template <typename Rec>
KeyRow<Rec> without_history(KeyRow<Rec> row) {
    row.history = false;
    return row;
}

// A section and key naming one row of a table.
struct RowName {
    const char* section;
    const char* key;
};

// The rows of table named in names, in table order, appended to out. A reader that needs a few
// fields takes the rows themselves rather than restating their defaults and read rules.
template <typename Rec>
void append_rows_named(KeyTable<Rec>& out, const KeyTable<Rec>& table,
                       std::initializer_list<RowName> names) {
    for (const auto& row : table) {
        for (const RowName& name : names) {
            if (row.section == name.section && row.key == name.key) {
                out.push_back(row);
                break;
            }
        }
    }
}

} // namespace qorvex::agent
