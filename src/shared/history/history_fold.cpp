#include "shared/history/history_fold.h"

#include "shared/file_mask.h"
#include "shared/text_case.h"

namespace qorvex::history {

namespace {

std::string_view text_of(sqlite3_value* value) {
    const auto* bytes = sqlite3_value_text(value);
    return bytes == nullptr
               ? std::string_view()
               : std::string_view(reinterpret_cast<const char*>(bytes),
                                  static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

void fold_function(sqlite3_context* context, int, sqlite3_value** arguments) {
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string result = folded(text_of(arguments[0]));
    sqlite3_result_text64(context, result.data(), result.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void mask_function(sqlite3_context* context, int, sqlite3_value** arguments) {
    sqlite3_result_int(context, matches_file_mask(text_of(arguments[0]), text_of(arguments[1])));
}

} // namespace

std::string folded(std::string_view text) {
    return to_upper(text);
}

bool add_fold_functions(sqlite3* db) {
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(db, "qorvex_fold", 1, kFlags, nullptr, fold_function, nullptr,
                                      nullptr, nullptr) == SQLITE_OK &&
           sqlite3_create_function_v2(db, "qorvex_mask", 2, kFlags, nullptr, mask_function, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

std::string folded_prefix(std::string_view mask) {
    std::string prefix = folded(mask.substr(0, mask.find_first_of("*?")));
    prefix.erase(prefix.find_last_not_of('.') + 1);
    return prefix;
}

std::string folded_glob(std::string_view mask) {
    std::string glob;
    for (char c : folded(mask)) {
        if (c == '[') {
            glob += "[[]";
        } else {
            glob += c;
        }
    }
    return glob;
}

std::string after_prefix(std::string prefix) {
    while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) {
        prefix.pop_back();
    }
    if (!prefix.empty()) {
        prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
    }
    return prefix;
}

} // namespace qorvex::history
