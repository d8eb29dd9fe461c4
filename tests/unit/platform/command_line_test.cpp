/*
 * Checks the splitting of a command line into words, with tables of input lines and expected
 * results. Accepted lines must give exact words with shell syntax left as text, and lines with an
 * unclosed quote must give no words and an error that names the column.
 */
#include <gtest/gtest.h>

#include "platform/command_line.h"

namespace qorvex::platform {
namespace {

using Words = std::vector<std::string>;

struct SplitCase {
    const char* line;
    Words words;
};

TEST(SplitCommandLine, ReadsQuotesAndBackslashesLikeAShellButExpandsNothing) {
    // A backslash is literal inside single quotes, so 'it\' ends at its second quote. Inside
    // double quotes it escapes a quote, a backslash or a dollar sign but stays in front of n.
    // Empty quotes still produce a word.
    const SplitCase cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"prog", {"prog"}},
        {"  prog   a\tb  ", {"prog", "a", "b"}},
        {"prog 'a b' \"c d\"", {"prog", "a b", "c d"}},
        {"prog a'b c'd", {"prog", "ab cd"}},
        {"prog \"\" ''", {"prog", "", ""}},
        {"prog a\\ b", {"prog", "a b"}},
        {"prog \\'x\\'", {"prog", "'x'"}},
        {"prog 'it\\'", {"prog", "it\\"}},
        {"prog \"say \\\"hi\\\" \\\\ \\$HOME \\n\"", {"prog", "say \"hi\" \\ $HOME \\n"}},
        {"prog \"it's\" 'say \"x\"'", {"prog", "it's", "say \"x\""}},
        {"prog a\\\nb", {"prog", "ab"}},
        {"prog trailing\\", {"prog", "trailing\\"}},
        // Shell syntax stays text: no command separation, substitution, globbing or variables.
        {"a;rm -rf x", {"a;rm", "-rf", "x"}},
        {"prog $(reboot) `id` $HOME * ~ a|b>c&",
         {"prog", "$(reboot)", "`id`", "$HOME", "*", "~", "a|b>c&"}},
        {"prog \"$(reboot)\"", {"prog", "$(reboot)"}},
        {"/opt/my\\ app/bin/run --name=\"Relatório mensal.pdf\"",
         {"/opt/my app/bin/run", "--name=Relatório mensal.pdf"}},
    };
    for (const SplitCase& c : cases) {
        const SplitCommandLine split = split_command_line(c.line);
        EXPECT_TRUE(split.ok) << c.line << ": " << split.error;
        EXPECT_EQ(split.words, c.words) << c.line;
    }
}

TEST(SplitCommandLine, UnbalancedQuotesAreAnErrorThatSaysWhere) {
    // Columns count from 1 and point to the quote left open: in prog 'a' "b the closed pair is
    // passed over and the double quote is the tenth character.
    const struct {
        const char* line;
        const char* column;
    } cases[] = {
        {"prog 'abc", "coluna 6"},
        {"prog \"abc", "coluna 6"},
        {"prog \"a\\\"", "coluna 6"},
        {"prog 'a' \"b", "coluna 10"},
    };
    for (const auto& c : cases) {
        const SplitCommandLine split = split_command_line(c.line);
        EXPECT_FALSE(split.ok) << c.line;
        // Words read before the error are not handed out, so a caller cannot run half a command.
        EXPECT_TRUE(split.words.empty()) << c.line;
        EXPECT_NE(split.error.find("sem fechamento"), std::string::npos) << split.error;
        EXPECT_NE(split.error.find(c.column), std::string::npos) << split.error;
    }
}

} // namespace
} // namespace qorvex::platform
