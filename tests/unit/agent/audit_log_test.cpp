// The agent's audit lines: written to their own file with the date in front, and sent to the
// journal with the fields an operator filters on and the priority of the outcome; error lines of
// the controller reach the journal too. A datagram socket of the test stands in for the journal.

#include <gtest/gtest.h>

#include "agent/core/agent_identity.h"
#include "agent/core/logging/audit_log.h"
#include "agent/core/logging/log_writer.h"
#include "platform/journal_send.h"
#include "support/audit_lines.h"
#include "support/file_text.h"
#include "support/logging_controller.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "support/test_journal.h"

namespace qorvex::agent {
namespace {

TEST(AuditLog, ALineGoesToItsFileAndToTheJournalWithItsFields) {
    test::TempDir dir;
    test::TestJournal journal(dir.file("journal.sock"));
    ASSERT_TRUE(journal.bound());
    const std::string file = audit_log_file(dir.path().string() + "/");

    const quorvanel::AuditFields refused{{"task", "T1"},
                                         {"kind", "TrUplEsp"},
                                         {"op", "upload"},
                                         {"file", "/saida/a b.txt"},
                                         {"isn", "0"},
                                         {"code", "13"},
                                         {"reason", "destino\ndesconhecido"}};
    EXPECT_TRUE(f_LogAuditoria(file, refused, kLogSoArquivo, journal.path()));
    const quorvanel::AuditFields sent{{"task", "T1"},   {"kind", "TrUplEsp"},
                                      {"op", "upload"}, {"file", "/saida/b.txt"},
                                      {"isn", "7"},     {"code", "0"}};
    EXPECT_TRUE(f_LogAuditoria(file, sent, kLogSoArquivo, journal.path()));

    const auto records = test::audit_records(test::read_text(file), " : ");
    ASSERT_EQ(records.size(), 2u) << test::read_text(file);
    EXPECT_EQ(records[0].at("file"), "/saida/a b.txt");
    EXPECT_EQ(records[0].at("reason"), "destino\ndesconhecido");
    EXPECT_EQ(records[1].at("isn"), "7");

    const auto error = journal.next();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->at("PRIORITY"), "3");
    EXPECT_EQ(error->at("SYSLOG_IDENTIFIER"), kServiceName);
    EXPECT_EQ(error->at("TASK"), "T1");
    EXPECT_EQ(error->at("KIND"), "TrUplEsp");
    EXPECT_EQ(error->at("FILE"), "/saida/a b.txt");
    EXPECT_EQ(error->at("CODE"), "13");
    EXPECT_EQ(error->at("ISN"), "0");
    EXPECT_EQ(error->at("REASON"), "destino\ndesconhecido");
    EXPECT_EQ(error->at("MESSAGE"), "audit: " + quorvanel::audit_text(refused));
    const auto info = journal.next();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->at("PRIORITY"), "6");
    EXPECT_EQ(info->at("ISN"), "7");
}

TEST(AuditLog, TheJournalIsUsedOnlyUnderTheServiceManagerWhenItsSocketListens) {
    test::TempDir dir;
    test::TestJournal journal(dir.file("journal.sock"));
    ASSERT_TRUE(journal.bound());
    test::ScopedEnv env;
    env.unset("JOURNAL_STREAM");
    EXPECT_FALSE(platform::journal_listens(journal.path()));
    env.set("JOURNAL_STREAM", "8:1234");
    EXPECT_TRUE(platform::journal_listens(journal.path()));
    EXPECT_FALSE(platform::journal_listens(dir.file("absent.sock")));
    // Without a journal nothing is sent and the file still takes the line.
    const std::string file = dir.file("Auditoria.log");
    EXPECT_TRUE(f_LogAuditoria(file, {{"op", "upload"}, {"code", "0"}}, kLogSoArquivo, ""));
    EXPECT_EQ(test::audit_records(test::read_text(file), " : ").size(), 1u);
}

// The controller's error lines (every kind's, with its task and kind) and audit lines go to the
// journal it was given, the audit line also to the data folder's audit log.
TEST(AuditLog, TheControllersErrorAndAuditLinesReachItsJournal) {
    test::TempDir sockets;
    test::TestJournal journal(sockets.file("journal.sock"));
    ASSERT_TRUE(journal.bound());
    test::LoggingController agent(journal.path());
    agent.apply();

    agent.controller->p_LogErros("[T1] !!! Erro 13 no envio de /saida/x.txt",
                                 {{"task", "T1"}, {"kind", "TrUplEsp"}});
    const auto error = journal.next();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->at("PRIORITY"), "3");
    EXPECT_EQ(error->at("MESSAGE"), "[T1] !!! Erro 13 no envio de /saida/x.txt");
    EXPECT_EQ(error->at("TASK"), "T1");
    EXPECT_EQ(error->at("KIND"), "TrUplEsp");
    EXPECT_NE(test::read_text(agent.data("Erros.log")).find("!!! Erro 13 no envio"),
              std::string::npos);

    EXPECT_TRUE(
        agent.controller->f_LogAuditoria({{"op", "download"}, {"isn", "9"}, {"code", "0"}}));
    const auto audit = journal.next();
    ASSERT_TRUE(audit);
    EXPECT_EQ(audit->at("PRIORITY"), "6");
    EXPECT_EQ(audit->at("ISN"), "9");
    const auto records = test::audit_records(test::read_text(agent.data("Auditoria.log")), " : ");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("op"), "download");
}

} // namespace
} // namespace qorvex::agent
