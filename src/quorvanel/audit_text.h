#pragma once

// The audit line both sides write for each file handled: "key=value" pairs separated by one
// blank, in the order given, so a tool reads them with one rule. A value is written as it
// stands when it is not empty and holds no blank, quote, backslash, "=" or character that
// needs escaping; otherwise between double quotes, with "\" as "\\", a quote as "\"", control
// characters and bytes that are not well-formed UTF-8 as \xNN, and invisible or
// direction-changing code points as \u{N}. Keys are lower case letters, digits and "_".

#include <string>
#include <vector>

namespace qorvex::quorvanel {

struct AuditField {
    std::string key;
    std::string value;
};
using AuditFields = std::vector<AuditField>;

std::string audit_text(const AuditFields& fields);

// One value as audit_text writes it.
std::string audit_value(const std::string& value);

} // namespace qorvex::quorvanel
