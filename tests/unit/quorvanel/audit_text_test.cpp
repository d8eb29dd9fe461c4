// The audit line's format: bare values where nothing needs quoting, quoted and escaped where a
// value holds blanks, quotes, "=", controls, bad UTF-8 or invisible code points, so a line can be
// neither split nor extended by what a file name holds; and read back to the same values.

#include <gtest/gtest.h>

#include "quorvanel/audit_text.h"
#include "support/audit_lines.h"

namespace qorvex::quorvanel {
namespace {

TEST(AuditText, ValuesAreQuotedAndEscapedWhereTheyMustBe) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"pedido.xml", "pedido.xml"},
        {"/dados/saída/relatório.txt", "/dados/saída/relatório.txt"},
        {"", "\"\""},
        {"dois nomes.txt", "\"dois nomes.txt\""},
        {"a=b", "\"a=b\""},
        {"diz \"oi\"", "\"diz \\\"oi\\\"\""},
        {"c:\\pasta", "\"c:\\\\pasta\""},
        {"linha\nnova code=0", "\"linha\\x0anova code=0\""},
        {"bad\xff", "\"bad\\xff\""},
        {"rtl\u202Etxt", "\"rtl\\u{202e}txt\""},
        {"nbsp\u00A0x", "\"nbsp\u00A0x\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(audit_value(c.value), c.written) << c.value;
    }
}

TEST(AuditText, ALineReadsBackToItsFields) {
    const AuditFields fields{{"op", "upload"},
                             {"file", "/tmp/a b/\"x\" code=1\n.txt"},
                             {"isn", "42"},
                             {"reason", ""},
                             {"sha256", "ab12"}};
    const std::string line = audit_text(fields);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto record = test::parse_audit(line);
    ASSERT_EQ(record.size(), fields.size()) << line;
    for (const auto& field : fields) {
        EXPECT_EQ(record.at(field.key), field.value) << line;
    }
}

} // namespace
} // namespace qorvex::quorvanel
