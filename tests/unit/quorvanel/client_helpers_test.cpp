/*
 * Checks two client helpers: one turns a date filter's mode into a range of time_t seconds, the
 * other fills a protocol template from fixed fields and user variables.
 */
#include <gtest/gtest.h>

#include "quorvanel/query_dates.h"
#include "quorvanel/template_fill.h"

namespace qorvex::quorvanel {
namespace {

TEST(QueryDates, ModesBecomeRangesOfTheLocalDayOrSecond) {
    TDateTime day = *try_encode_date(2024, 3, 10);
    TDateTime noon = day + 0.5;
    // The expected bounds use the same local conversion as the code, so the test does not depend
    // on the time zone. d1 is converted from day + 1 because a day with a clock change is not
    // 86400 seconds long.
    std::int64_t d0 = *to_time_t(day), d1 = *to_time_t(day + 1), t = *to_time_t(noon);
    // The lower bound belongs to the range, the upper one does not: mode 0 is d0 to d1, mode 1
    // ends at d0, mode 4 begins at d1. With a time the unit is one second, so noon becomes t to t
    // + 1. Mode 7 includes the second date's whole day, hence d1 + 86400.
    struct Case {
        int flag;
        bool with_time;
        std::optional<std::int64_t> from, to;
        bool negate;
    } cases[] = {
        {0, false, d0, d1, false},  {1, false, {}, d0, false},   {2, false, {}, d1, false},
        {3, false, d0, {}, false},  {4, false, d1, {}, false},   {5, false, d0, d1, true},
        {0, true, t, t + 1, false}, {4, true, t + 1, {}, false}, {7, false, d0, d1 + 86400, false},
    };
    for (const auto& c : cases) {
        std::optional<DateRange> r;
        ASSERT_TRUE(date_range(c.flag, noon, noon + 1, c.with_time, r)) << c.flag;
        ASSERT_TRUE(r) << c.flag;
        EXPECT_EQ(r->from, c.from) << c.flag;
        EXPECT_EQ(r->to, c.to) << c.flag;
        EXPECT_EQ(r->negate, c.negate) << c.flag;
    }
    std::optional<DateRange> r;
    // Mode 6 is valid yet yields no range, while an unknown mode makes the function return false.
    EXPECT_TRUE(date_range(6, noon, noon, false, r));
    EXPECT_FALSE(r) << "any date: no range";
    EXPECT_FALSE(date_range(8, noon, noon, false, r));
}

TEST(TemplateFill, FillsFieldsAndVariablesWithoutInjectingLines) {
    ProtocolFields f;
    f.template_code = 7;
    f.file = "nf.xml";
    f.origin = "ANA";
    f.destination = "BETA";
    // Left as it is, this value would add a second header line to the result. The line break is
    // removed, which gives "linha1[Protocolo]" on one line.
    f.description = "linha1\r\n[Protocolo]";
    f.date = *try_encode_date(2024, 1, 2) + 0.5;
    // Semicolons and line feeds both separate entries, spaces around name and value are trimmed,
    // and the entry without "=" is dropped.
    auto vars = parse_variables("Tarefa=T1; Lote = 9\nsem igual");
    EXPECT_EQ(vars.size(), 2u);
    std::string text =
        fill_protocol("A=%Arquivo% %Lote%%\n[Outra]\nB=%Descricao%\nsolta\nC=%X%", f, vars);
    EXPECT_NE(text.find("[Protocolo]\r\nGabarito=7\r\nArquivo=nf.xml\r\n"), std::string::npos);
    EXPECT_NE(text.find("Data=02/01/2024 12:00:00\r\n"), std::string::npos) << text;
    // "%Lote%" is replaced by 9 and the extra "%" stays as plain text.
    EXPECT_NE(text.find("A=nf.xml 9%\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("B=linha1[Protocolo]\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("C=%X%\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[Outra]"), std::string::npos);
    EXPECT_EQ(text.find("solta"), std::string::npos);

    // A lone CR in the template ends its line: the header after it is skipped like any other,
    // and no CR is left but those of the CR LF line ends.
    text = fill_protocol("D=1\r[Protocolo]\rE=2\r\nF=3", f, vars);
    EXPECT_NE(text.find("\r\n[Dados]\r\nD=1\r\nE=2\r\nF=3\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n[Protocolo]"), std::string::npos) << text;
}

} // namespace
} // namespace qorvex::quorvanel
