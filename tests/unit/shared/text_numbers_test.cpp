#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "shared/text_hex.h"
#include "shared/text_numbers.h"

namespace qorvex {
namespace {

TEST(StrParaInt, TrimsAndFallsBackToZero) {
    // The whole text must be a number that fits an int once outer blanks are gone. 2147483647 is
    // the largest int, so 2147483648 gives 0 instead of wrapping to a negative value.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},        {"  -17 ", -17}, {"+8", 8},
        {"", 0},           {"12a", 0},      {"1 2", 0},
        {"0x10", 0},       {"3,5", 0},      {"2147483647", 2147483647},
        {"2147483648", 0}, {"+-1", 0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(f_StrParaInt(text), expected) << '"' << text << '"';
    }
}

TEST(Port, OnlyOneTo65535) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"21", 21},
        {" 65535 ", 65535},
        {"1", 1},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"70000", std::nullopt},
        {"-21", std::nullopt},
        {"", std::nullopt},
        {"2 1", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_port(text), expected) << '"' << text << '"';
    }
}

TEST(StrParaReal, ReadsCommaOrPoint) {
    const std::pair<const char*, double> cases[] = {
        {"1,5", 1.5},   {" 2.25 ", 2.25}, {"-3", -3.0}, {"1e3", 1000.0}, {"1,2,3", 0.0},
        {"1.2,3", 0.0}, {"abc", 0.0},     {"", 0.0},    {"inf", 0.0},    {"nan", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(f_StrParaReal(text), expected) << '"' << text << '"';
    }
}

TEST(RealParaStr, TruncatesInsteadOfRounding) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // With decimals the value is cut and trailing zeros go, so 2.999 at 2 places is "2,99" and 2.5
    // at 3 is "2,5". With 0 places it rounds, halves away from zero: 2.5 gives 3 and -2.5 gives
    // -3. A result of zero loses its minus sign.
    const Case cases[] = {
        {2.999, 2, "2,99"},
        {2.5, 3, "2,5"},
        {2.0, 2, "2"},
        {-1.456, 1, "-1,4"},
        {0.004, 2, "0"},
        {-0.004, 2, "0"},
        {1234.5678, 0, "1235"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {-0.2, 0, "0"},
        {0.1, 20, "0,1"},
        {7.0, -1, "7"},
        {std::numeric_limits<double>::infinity(), 2, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f_RealParaStr(c.value, c.decimals), c.text) << c.value << " / " << c.decimals;
    }
}

TEST(NumeroComZeros, PadsToTheWidth) {
    EXPECT_EQ(f_NumeroComZeros("7", 3), "007");
    EXPECT_EQ(f_NumeroComZeros("123", 3), "123");
    EXPECT_EQ(f_NumeroComZeros("12345", 3), "12345");
    EXPECT_EQ(f_NumeroComZeros("42", 5), "00042");
    // The sign counts towards the width and stays in front of the zeros.
    EXPECT_EQ(f_NumeroComZeros("-7", 3), "-07");
    EXPECT_EQ(f_NumeroComZeros("", 2), "00");
}

TEST(DuracaoTexto, HoursMinutesSeconds) {
    // Milliseconds are cut to whole seconds: 3723000 ms is 3723 s, which is 3600 + 2 * 60 + 3.
    // Minutes are padded but seconds are not, and hours run past 24.
    const std::pair<std::int64_t, const char*> cases[] = {
        {7000, "7s"},           {65000, "01m:5s"},  {3723000, "1h:02m:3s"},
        {3600000, "1h:00m:0s"}, {999, "0s"},        {0, "0s"},
        {-5000, "0s"},          {600000, "10m:0s"}, {90061000, "25h:01m:1s"},
    };
    for (const auto& [ms, text] : cases) {
        EXPECT_EQ(f_DuracaoTexto(ms), text) << ms;
    }
}

TEST(Hex, WordsDoublesAndAddresses) {
    EXPECT_EQ(f_HexPalavra(0x0A1F), "0A1F");
    EXPECT_EQ(f_HexDupla(0xDEADBEEF), "DEADBEEF");
    EXPECT_EQ(f_HexDupla(1), "00000001");
    EXPECT_EQ(f_IpParaHex("192.168.0.10"), "C0A8000A");
    // Octets are read one by one: "x" and 300 each become 00, while 10 and 1 keep their places.
    EXPECT_EQ(f_IpParaHex("10.x.300.1"), "0A000001");
    EXPECT_EQ(f_IpParaHex("ftp.example.com"), "00000000");
    EXPECT_EQ(f_IpParaHex("1.2"), "01020000");
    EXPECT_EQ(f_HexParaInt("ff"), 255);
    EXPECT_EQ(f_HexParaInt(" 1A2b "), 0x1A2B);
    EXPECT_EQ(f_HexParaInt("7FFFFFFFFFFFFFFF"), std::numeric_limits<std::int64_t>::max());
    // One more than the largest signed 64-bit value gives 0, not a negative number.
    EXPECT_EQ(f_HexParaInt("8000000000000000"), 0);
    EXPECT_EQ(f_HexParaInt("G1"), 0);
    EXPECT_EQ(f_HexParaInt(""), 0);
}

} // namespace
} // namespace qorvex
