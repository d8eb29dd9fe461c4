/*
 * Recognises the spellings of a filter name that match anyone, after upper_name() normalises them.
 */
#include "server/file_rows.h"

#include "quorvanel/names.h"

namespace qorvex::server {

bool any_name(const std::string& value) {
    std::string v = quorvanel::upper_name(value);
    return v.empty() || v == "(QUALQUER)" || v == "TODOS" || v == "*";
}

} // namespace qorvex::server
