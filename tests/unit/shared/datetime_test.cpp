/*
 * Checks the date type used across the program, a floating-point count of days from 30/12/1899
 * whose fraction is the time of day, and its conversions to calendar fields, system time, text and
 * packed 32-bit stamps. Tests that depend on the zone or on the current moment use a fixture that
 * fixes both and restores them. Two text readers are compared with their rules: a strict one that
 * refuses anything odd, and a lenient one that fills gaps from today.
 */
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/packed_date_time.h"

namespace qorvex {
namespace {

// An impossible date throws from value(), so a slip in a test's own expected date fails at once
// and does not pass as some other day.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return try_encode_date_time({y, mo, d, h, mi, s, ms}).value();
}

// Runs a test in a fixed time zone (central Europe, with daylight saving time) and puts the
// process's zone and clock back afterwards.
class LocalTime : public ::testing::Test {
protected:
    // The old zone is copied into a string because setenv may invalidate the pointer from getenv.
    // The new one is a full POSIX rule, one hour ahead of UTC with summer time from the last
    // Sunday of March to the last Sunday of October, so it needs no zone files on the machine.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) {
            saved_tz_ = tz;
        }
        ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        ::tzset();
    }
    void TearDown() override {
        // An empty function hands the time back to the system clock.
        set_clock({});
        // An unset TZ and an empty one mean different things to the C library, so a zone that was
        // not set before is removed again.
        if (saved_tz_) {
            ::setenv("TZ", saved_tz_->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    // Sets the clock to a local date and time.
    static void set_local_now(TDateTime value) {
        const auto moment = to_time_point(value).value();
        // The moment is captured by value because the clock function outlives this call.
        set_clock([moment] { return moment; });
    }

private:
    std::optional<std::string> saved_tz_;
};

TEST(DateTime, DayNumbersMatchTheCalendar) {
    struct Case {
        TDateTime value;
        DateTimeParts parts;
    };
    // Before day 0 the whole part counts backwards but the fraction still counts forwards from
    // midnight: -1.25 is day -1, 29/12/1899, at 0.25 of a day, 06:00. Rounding down instead would
    // give the 28th at 18:00. The last two rows lie on the last and first days of the supported
    // years, 9999 and 1.
    const Case cases[] = {
        {0.0, {1899, 12, 30, 0, 0, 0, 0}},   {2.0, {1900, 1, 1, 0, 0, 0, 0}},
        {36526.0, {2000, 1, 1, 0, 0, 0, 0}}, {45351.75, {2024, 2, 29, 18, 0, 0, 0}},
        {-1.25, {1899, 12, 29, 6, 0, 0, 0}}, {2958465.5, {9999, 12, 31, 12, 0, 0, 0}},
        {-693593.0, {1, 1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const DateTimeParts p = decode_date_time(c.value);
        EXPECT_EQ(std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
                  std::vector<int>({c.parts.year, c.parts.month, c.parts.day, c.parts.hour,
                                    c.parts.minute, c.parts.second}))
            << c.value;
        EXPECT_DOUBLE_EQ(try_encode_date_time(c.parts).value(), c.value);
    }
}

TEST(DateTime, ImpossibleDatesAndTimesAreRefused) {
    EXPECT_FALSE(try_encode_date(2023, 2, 29));
    // 2000 is a leap year because 400 divides it; 1900 is divisible by 100 only and is not.
    EXPECT_TRUE(try_encode_date(2000, 2, 29));
    EXPECT_FALSE(try_encode_date(1900, 2, 29));
    EXPECT_FALSE(try_encode_date(2024, 4, 31));
    EXPECT_FALSE(try_encode_date(2024, 13, 1));
    EXPECT_FALSE(try_encode_date(0, 1, 1));
    EXPECT_FALSE(try_encode_date(10000, 1, 1));
    EXPECT_FALSE(try_encode_time(24, 0, 0));
    EXPECT_FALSE(try_encode_time(0, 60, 0));
    EXPECT_FALSE(try_encode_time(0, 0, 60));
    EXPECT_FALSE(try_encode_time(0, 0, 0, 1000));
}

TEST(DateTime, MillisecondsSurviveTheRoundTrip) {
    // The last millisecond of a day is the hard case: one millisecond is about 0.0000000116 of a
    // day, so careless rounding would give 998 or slip into the next day.
    const TDateTime value = at(2024, 1, 15, 23, 59, 59, 999);
    EXPECT_EQ(decode_date_time(value).millisecond, 999);
    EXPECT_EQ(format_date_time(value, "hh:nn:ss.zzz"), "23:59:59.999");
}

TEST_F(LocalTime, MomentsConvertInLocalTimeWithDaylightSaving) {
    // 1 July 2024 10:00 UTC is 12:00 summer time; 15 January 2024 10:00 UTC is 11:00.
    EXPECT_DOUBLE_EQ(to_date_time(std::time_t{1719828000}), at(2024, 7, 1, 12));
    EXPECT_DOUBLE_EQ(to_date_time(std::time_t{1705312800}), at(2024, 1, 15, 11));
    EXPECT_EQ(to_time_t(at(2024, 7, 1, 12)), std::time_t{1719828000});
    EXPECT_EQ(to_time_t(at(2024, 1, 15, 11)), std::time_t{1705312800});
    const auto moment =
        std::chrono::system_clock::from_time_t(1705312800) + std::chrono::milliseconds(250);
    EXPECT_EQ(decode_date_time(to_date_time(moment)).millisecond, 250);
    EXPECT_EQ(to_time_point(to_date_time(moment)), moment);
    // A day number far beyond year 9999 gives no value rather than a wrapped time.
    EXPECT_FALSE(to_time_t(1e12));
}

TEST_F(LocalTime, TheClockCanBeSet) {
    set_local_now(at(2024, 3, 5, 7, 8, 9));
    EXPECT_DOUBLE_EQ(now(), at(2024, 3, 5, 7, 8, 9));
    // The number picks the layout, and an unknown one such as 99 gives the same as 0. The chosen
    // day and month differ, so a layout that swapped them would show.
    EXPECT_EQ(f_DataHoje(0), "05/03/2024");
    EXPECT_EQ(f_DataHoje(1), "05/03/24");
    EXPECT_EQ(f_DataHoje(2), "050324");
    EXPECT_EQ(f_DataHoje(3), "240305");
    EXPECT_EQ(f_DataHoje(4), "05032024");
    EXPECT_EQ(f_DataHoje(99), "05/03/2024");
    EXPECT_EQ(f_HoraAgora(1), "07:08:09");
    EXPECT_EQ(f_HoraAgora(2), "070809");
    EXPECT_EQ(f_HoraAgora(0), "07:08");
    set_clock({});
    // Proves that the fixed clock is gone: the real date is later than the one set above.
    EXPECT_GT(now(), at(2024, 3, 6));
}

TEST(DateTime, FormatsByPattern) {
    const TDateTime value = at(2024, 1, 5, 9, 7, 3, 45);
    // "mm" means minutes when it follows the hour and the month otherwise: "hh:mm:ss" gives 07 for
    // the minute, "mm hh" gives 01 for the month. Brackets and spaces in between do not break the
    // link, as "[hh] mm" shows. "nn" is always minutes, single letters drop the leading zero, and
    // "zzz" pads 45 to 045.
    const std::pair<const char*, const char*> cases[] = {
        {"dd/mm/yyyy hh:nn:ss", "05/01/2024 09:07:03"},
        {"dd/mm/yyyy hh:mm:ss", "05/01/2024 09:07:03"},
        {"d/m/yy h:n:s.zzz", "5/1/24 9:7:3.045"},
        {"DD/MM/YYYY", "05/01/2024"},
        {"yyyymmdd_hhnnss", "20240105_090703"},
        {"[hh] mm", "[09] 07"},
        {"mm hh", "01 09"},
        {"", ""},
    };
    for (const auto& [pattern, text] : cases) {
        EXPECT_EQ(format_date_time(value, pattern), text) << pattern;
    }
    EXPECT_EQ(f_Ano(value), 2024);
    EXPECT_EQ(f_Mes(value), 1);
    EXPECT_EQ(f_Dia(value), 5);
}

TEST(DateTime, ParsesTheFileForm) {
    // A two-digit year is placed in a century, 24 in 2024 and 99 in 1999, while three digits are
    // refused. A time alone falls on day 0, so its value is just the fraction. Leftover text after
    // a valid date refuses the whole input.
    const std::pair<const char*, std::optional<TDateTime>> cases[] = {
        {"15/01/2024 10:20:30", at(2024, 1, 15, 10, 20, 30)},
        {" 5/1/2024 ", at(2024, 1, 5)},
        {"05/01/24 7:05", at(2024, 1, 5, 7, 5)},
        {"05/01/99", at(1999, 1, 5)},
        {"15/01/2024 10:20:30.125", at(2024, 1, 15, 10, 20, 30, 125)},
        {"10:20", at(1899, 12, 30, 10, 20)},
        {"31/02/2024", std::nullopt},
        {"15/01/2024 24:00:00", std::nullopt},
        {"15/01/2024 10:20:30 x", std::nullopt},
        {"15-01-2024", std::nullopt},
        {"15/01/202", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_date_time(text), expected) << text;
    }
}

TEST(DateTime, DayNumbersAsText) {
    // Text is written with a decimal comma, but a point is read as well.
    EXPECT_EQ(day_number_text(45306.5), "45306,5");
    EXPECT_EQ(day_number_text(45306.0), "45306");
    EXPECT_EQ(parse_day_number("45306,25"), 45306.25);
    EXPECT_EQ(parse_day_number("45306.25"), 45306.25);
    EXPECT_EQ(parse_day_number("x"), std::nullopt);
    const TDateTime value = at(2024, 1, 15, 13, 14, 15, 16);
    // The text must carry enough digits to bring back a time with milliseconds.
    EXPECT_DOUBLE_EQ(parse_day_number(day_number_text(value)).value(), value);
}

TEST_F(LocalTime, TextoParaDataHoraFillsMissingDatePartsFromToday) {
    set_local_now(at(2024, 3, 5, 7, 8, 9));
    // A part that is missing or not a number is replaced, a date part from today and a time part
    // by 0: "xx/01/2023 10" takes day 5, and "15/ab/2023 10:2x:30" takes month 3 and minute 0. A
    // part that is a number but out of range is not repaired; the result is 0.0, as for "0" or
    // "-1/01/2023".
    const std::pair<const char*, TDateTime> cases[] = {
        {"15/01/2023 10:20:30", at(2023, 1, 15, 10, 20, 30)},
        {"15/01/2023", at(2023, 1, 15)},
        {"15/01", at(2024, 1, 15)},
        {"", at(2024, 3, 5)},
        {"xx/01/2023 10", at(2023, 1, 5, 10)},
        {"15/ab/2023 10:2x:30", at(2023, 3, 15, 10, 0, 30)},
        {"29/02", at(2024, 2, 29)},
        {"31/02/2024 10:00:00", 0.0},
        {"29/02/2023", 0.0},
        {"15/01/2023 24:00:00", 0.0},
        {"15/01/2023 10:60:00", 0.0},
        {"0", 0.0},
        {"-1/01/2023", 0.0},
        {"99999999999999999999", 0.0},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(f_TextoParaDataHora(text), expected) << text;
    }
}

TEST(PackedDateTime, FieldsAndTwoSecondResolution) {
    // 15/01/2024 10:20:31 -> date (44 << 9 | 1 << 5 | 15), time (10 << 11 | 20 << 5 | 15)
    const std::uint32_t packed =
        (((44u << 9) | (1u << 5) | 15u) << 16) | ((10u << 11) | (20u << 5) | 15u);
    // Seconds are stored halved: 31 / 2 gives 15, which reads back as 30, and the 900 milliseconds
    // are dropped.
    EXPECT_EQ(packed_from_date_time(at(2024, 1, 15, 10, 20, 31, 900)), packed);
    EXPECT_EQ(date_time_from_packed(packed), at(2024, 1, 15, 10, 20, 30));
    // The year is counted from 1980 in seven bits, so 0 to 127 covers 1980 to 2107. The first day
    // has year 0, month 1 and day 1: 1 << 5 | 1 = 0x21 in the upper half.
    EXPECT_EQ(packed_from_date_time(at(1980, 1, 1)), 0x00210000u);
    EXPECT_FALSE(packed_from_date_time(at(1979, 12, 31, 23, 59, 59)));
    EXPECT_FALSE(packed_from_date_time(at(2108, 1, 1)));
    EXPECT_TRUE(packed_from_date_time(at(2107, 12, 31, 23, 59, 58)));
    EXPECT_FALSE(date_time_from_packed(0));                                      // month 0, day 0
    EXPECT_FALSE(date_time_from_packed((((44u << 9) | (4u << 5) | 31u) << 16))); // 31 April
    // Five bits can hold hours up to 31, so reading a stamp has to check the range as well.
    EXPECT_FALSE(date_time_from_packed(0x00210000u | (24u << 11)));              // hour 24
}

TEST_F(LocalTime, PackedStampsOfMoments) {
    const std::time_t summer = 1719828000; // 01/07/2024 12:00:00 local
    // The odd second is lost in the two-second steps, so the stamp must lead back to the even
    // second before it. The stamp itself holds local time, here two hours ahead of UTC.
    const auto packed = packed_from_time_t(summer + 1);
    ASSERT_TRUE(packed);
    EXPECT_EQ(time_t_from_packed(*packed), summer);
    EXPECT_EQ(date_time_from_packed(*packed), at(2024, 7, 1, 12));
}

} // namespace
} // namespace qorvex
