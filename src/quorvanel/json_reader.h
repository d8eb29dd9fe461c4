#pragma once

#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace qorvex::quorvanel {

using Json = nlohmann::json;

// Parses text as one JSON value without throwing; a discarded value when it is malformed or an
// object in it names one field twice.
Json parse_json(std::string_view text);

// Reads the fields of one JSON object strictly: a field of the wrong type, out of range or not
// in the list of known names marks the whole object bad (result code 112). Absent fields keep
// the default the caller gave.
class JsonReader {
public:
    JsonReader(const Json& object, std::initializer_list<std::string_view> known);

    void text(std::string_view key, std::string& out, std::size_t max_bytes);
    void integer(std::string_view key, std::int64_t& out, std::int64_t min, std::int64_t max);
    void integer(std::string_view key, int& out, int min, int max);
    void boolean(std::string_view key, bool& out);
    // A nested object, for the caller to read with a reader of its own; null when absent.
    const Json* object(std::string_view key);

    bool ok() const { return ok_; }
    // The first problem found, for the server's log line.
    const std::string& problem() const { return problem_; }

private:
    const Json* find(std::string_view key);
    void fail(std::string_view key, std::string_view why);

    const Json& object_;
    bool ok_ = true;
    std::string problem_;
};

} // namespace qorvex::quorvanel
