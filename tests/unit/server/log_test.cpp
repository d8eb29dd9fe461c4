/*
 * Compares the exact output of log_escape for control characters, invisible code points, broken
 * UTF-8 and ordinary accented text.
 */
#include <gtest/gtest.h>

#include "server/log.h"

namespace qorvex::server {
namespace {

TEST(LogEscape, ClientTextStaysOnOneVisibleLine) {
    // A backslash in the input is doubled, so typed text such as \x0a cannot be taken for an
    // escaped line feed.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"/v1/x\r\n2026-01-01T00:00:00Z quorvaneld: logon ANA",
         "/v1/x\\x0d\\x0a2026-01-01T00:00:00Z quorvaneld: logon ANA"},
        {"a\\x0ab", "a\\\\x0ab"},
        {"ANA\x1b[2J", "ANA\\x1b[2J"},
        {"nota\u202Efdp.exe", "nota\\u{202e}fdp.exe"},
        {"a\u0085b", "a\\u{85}b"},
        {"\xff\xc3", "\\xff\\xc3"},
        {"relatório ação.txt", "relatório ação.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(log_escape(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace qorvex::server
