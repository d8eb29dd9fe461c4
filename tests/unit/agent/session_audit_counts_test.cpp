// The kinds without result slots to count from (FTP downloads, generic uploads) count each file
// from its audit line in the metrics; other kinds count on their own and are not counted twice.

#include <string>

#include <gtest/gtest.h>

#include "session_test_kind.h"

namespace qorvex::agent::test {
namespace {

class SessionAuditCounts : public SessionFixture {};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(SessionAuditCounts, AnAuditLineIsAFileForTheKindsThatCountByIt) {
    for (const int kind : {2, 6, 1}) {
        TTratTeste sessao(*controller, kind);
        const std::string task = "K" + std::to_string(kind);
        const std::string op = kind == 2 ? "upload" : "download";
        sessao.f_LinhaAuditoria(task, {{"op", op},
                                       {"file", "/a"},
                                       {"size", "5"},
                                       {"remote", "/r"},
                                       {"size", "7"},
                                       {"code", "0"}});
        sessao.f_LinhaAuditoria(task, {{"op", op}, {"file", "/b"}, {"code", "31"}});
        sessao.f_LinhaAuditoria(task, {{"op", "mark"}, {"file", "/c"}, {"code", "0"}});
    }
    const std::string metrics = controller->metrics().f_Texto();
    for (const char* task : {"K2", "K6"}) {
        EXPECT_TRUE(has(metrics, std::string("qorvex_files_total{kind=\"teste\",task=\"") + task +
                                     "\"} 1\n"))
            << task << "\n"
            << metrics;
        EXPECT_TRUE(has(metrics, std::string("qorvex_bytes_total{kind=\"teste\",task=\"") + task +
                                     "\"} 7\n"))
            << task << "\n"
            << metrics;
    }
    EXPECT_TRUE(has(metrics, "qorvex_errors_total{kind=\"teste\",code=\"31\"} 2\n")) << metrics;
    EXPECT_FALSE(has(metrics, "task=\"K1\"")) << "network uploads count their own slots";
}

} // namespace
} // namespace qorvex::agent::test
