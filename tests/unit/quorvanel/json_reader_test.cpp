#include <gtest/gtest.h>

#include "quorvanel/json_reader.h"

namespace qorvex::quorvanel {
namespace {

// A name given twice in one object makes the whole text unreadable, at any depth; the same name
// in two objects is no repetition.
TEST(ParseJson, ANameTwiceInOneObjectIsRefused) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"user":"ana","password":"a","password":"b"})", false},
        {R"({"filter":{"status":1,"status":2}})", false},
        {R"([{"a":1},{"b":2,"b":3}])", false},
        {R"({"a":{"x":1},"b":{"x":1},"x":[{"x":1},{"x":2}]})", true},
        {R"({"a":1,"A":2})", true},
        {R"({"a":{}})", true},
    };
    for (const auto& [text, readable] : cases) {
        EXPECT_EQ(!parse_json(text).is_discarded(), readable) << text;
    }
}

} // namespace
} // namespace qorvex::quorvanel
