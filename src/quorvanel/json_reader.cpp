#include "quorvanel/json_reader.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace qorvex::quorvanel {

Json parse_json(std::string_view text) {
    // A name given twice in one object would be taken with its last value: what a check of
    // the first one saw would not be what is used.
    std::vector<std::set<std::string>> names;
    bool duplicate = false;
    const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            names.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            if (!names.empty()) {
                names.pop_back();
            }
            break;
        case Json::parse_event_t::key:
            if (!names.empty() && parsed.is_string() &&
                !names.back().insert(parsed.get_ref<const std::string&>()).second) {
                duplicate = true;
            }
            break;
        default:
            break;
        }
        return true;
    };
    Json value = Json::parse(text.begin(), text.end(), watch, false);
    return duplicate ? Json(Json::value_t::discarded) : value;
}

// object_ is a reference, so the parsed value must outlive the reader.
JsonReader::JsonReader(const Json& object, std::initializer_list<std::string_view> known)
    : object_(object) {
    if (!object_.is_object()) {
        fail("", "not an object");
        return;
    }
    for (const auto& item : object_.items()) {
        if (std::find(known.begin(), known.end(), item.key()) == known.end()) {
            fail(item.key(), "unknown field");
            return;
        }
    }
}

// A JSON null counts as absent, so it leaves the caller's default in place. The pointer leads into
// object_ and is not a copy.
const Json* JsonReader::find(std::string_view key) {
    if (!object_.is_object()) {
        return nullptr;
    }
    auto it = object_.find(std::string(key));
    if (it == object_.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

void JsonReader::fail(std::string_view key, std::string_view why) {
    // Later problems do not replace the first one, but ok_ stays false for good.
    if (ok_) {
        problem_ = std::string(why) + (key.empty() ? "" : ": " + std::string(key));
    }
    ok_ = false;
}

void JsonReader::text(std::string_view key, std::string& out, std::size_t max_bytes) {
    const Json* v = find(key);
    if (v == nullptr) {
        return;
    }
    if (!v->is_string() || v->get_ref<const std::string&>().size() > max_bytes) {
        fail(key, "bad text");
        return;
    }
    out = v->get<std::string>();
}

void JsonReader::integer(std::string_view key, std::int64_t& out, std::int64_t min,
                         std::int64_t max) {
    const Json* v = find(key);
    if (v == nullptr) {
        return;
    }
    std::int64_t value = 0;
    // A number written as 1.0 is stored as a float and is refused here.
    if (v->is_number_integer()) {
        value = v->get<std::int64_t>();
        // Unsigned values above the signed range arrive as such; they are out of range anyway.
        if (v->is_number_unsigned() && v->get<std::uint64_t>() > std::uint64_t{INT64_MAX}) {
            fail(key, "number out of range");
            return;
        }
    } else {
        fail(key, "not an integer");
        return;
    }
    if (value < min || value > max) {
        fail(key, "number out of range");
        return;
    }
    out = value;
}

void JsonReader::integer(std::string_view key, int& out, int min, int max) {
    // wide starts as the caller's value, so a missing or refused field writes that same value
    // back. An accepted one lies between two int limits, so the cast loses nothing.
    std::int64_t wide = out;
    integer(key, wide, min, max);
    out = static_cast<int>(wide);
}

void JsonReader::boolean(std::string_view key, bool& out) {
    const Json* v = find(key);
    if (v == nullptr) {
        return;
    }
    if (!v->is_boolean()) {
        fail(key, "not a boolean");
        return;
    }
    out = v->get<bool>();
}

const Json* JsonReader::object(std::string_view key) {
    const Json* v = find(key);
    if (v != nullptr && !v->is_object()) {
        fail(key, "not an object");
        return nullptr;
    }
    return v;
}

} // namespace qorvex::quorvanel
