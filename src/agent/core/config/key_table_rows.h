#pragma once

// Shorthands for writing key tables, for the .cpp files that define them. Each expects a type
// alias Rec naming the table's record.

#include "agent/core/config/key_table.h"

// A field of the record as a row's target.
#define FIELD(expr)                                                                                \
    +[](Rec & r) -> auto& {                                                                        \
        return r.expr;                                                                             \
    }
// An enumeration field with its number of values.
#define ENUM(expr, type, count)                                                                    \
    EnumRef<Rec> {                                                                                 \
        +[](const Rec& r) { return static_cast<int>(r.expr); },                                    \
            +[](Rec& r, int v) { r.expr = static_cast<type>(v); }, count                           \
    }
// A default computed from the context (ctx), the file (in) and the rows loaded so far (r).
#define DEFAULT(expr)                                                                              \
    computed<Rec>(+[](const LoadContext& ctx, const IniValues& in, const Rec& r) -> std::string {  \
        (void)ctx;                                                                                 \
        (void)in;                                                                                  \
        (void)r;                                                                                   \
        return expr;                                                                               \
    })

namespace qorvex::agent {

template <typename Rec>
KeyRow<Rec> row(const char* section, const char* key, DefaultText<Rec> def, ReadRule rule,
                FieldRef<Rec> field) {
    return key_row<Rec>(section, key, def, rule, field);
}
template <typename Rec>
KeyRow<Rec> row(const char* section, const char* key, const char* def, ReadRule rule,
                FieldRef<Rec> field) {
    return key_row<Rec>(section, key, DefaultText<Rec>{def, nullptr}, rule, field);
}

} // namespace qorvex::agent
