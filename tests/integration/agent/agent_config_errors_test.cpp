// A general configuration value the agent cannot read: said in the error log and the system log,
// the agent going on with what it had, and quiet again once the value is mended.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "agent_process.h"
#include "shared/ini.h"
#include "shared/text_numbers.h"
#include "support/file_text.h"
#include "support/syslog_capture.h"

namespace qorvex::test {
namespace {

using std::chrono::seconds;

constexpr const char* kSection = "TrataArquivosQuorvanel";
constexpr const char* kKey = "TempoDormeConsultaDownloadsFtp";
constexpr const char* kSessionLine = "Excecao em p_LoopExecutaThread: ";
constexpr const char* kSignalLine = "Excecao em p_SinalizaAtividade:";
// Every session timer fires within this, so every kind has reloaded the file.
constexpr seconds kSessionPeriod{12};

std::size_t lines_with(const std::string& file, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : text_lines(read_text(file))) {
        count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

std::int64_t activity_tick(const AgentProcess& agent) {
    return parse_int64(f_LerIni(agent.monitor(), "Monitor", "GetTickCount", "")).value_or(0);
}

// Lines of the kind stop coming once the value is mended and every kind has reloaded it.
void expect_quiet_after_mending(AgentProcess& agent, const std::string& log) {
    f_GravaIni(agent.general(), kSection, kKey, "150000");
    std::this_thread::sleep_for(kSessionPeriod);
    const std::size_t after_mend = lines_with(log, kSessionLine);
    std::this_thread::sleep_for(kSessionPeriod);
    EXPECT_EQ(lines_with(log, kSessionLine), after_mend) << read_text(log);
}

// The error log in a file of the test's own, without daily copies.
void write_log_settings(const AgentProcess& agent, const std::string& log) {
    f_GravaIni(agent.general(), "Logs", "ArqLogErros", log);
    f_GravaIni(agent.general(), "Logs", "FormaGeracaoLog", "1");
}

// A value no integer reader takes, unique to the test so lines of other agents never count.
std::string unreadable_value(const AgentProcess& agent) {
    return "abc-" + std::filesystem::path(agent.data()).parent_path().filename().string();
}

void stop(AgentProcess& agent) {
    f_GravaIni(agent.run_control(), "Executar", "Finalizar", "SIM");
    // A loaded machine may take a while to let the activations in flight end.
    EXPECT_TRUE(agent.ended_within(seconds(60)));
}

TEST(AgentConfigErrors, AnUnreadableValueAtStartIsReportedOnceAndEachActivationIsSkipped) {
    AgentProcess agent;
    std::filesystem::create_directories(agent.data());
    const std::string bad = unreadable_value(agent);
    // The rest of the file still counts: the lines go to the error log it names.
    const std::string log = agent.data() + "meus-erros.log";
    write_log_settings(agent, log);
    f_GravaIni(agent.general(), kSection, kKey, bad);
    SyslogCapture syslog;
    agent.start({"/EXEC"});

    ASSERT_TRUE(eventually([&] { return lines_with(log, kSessionLine) > 0; }, seconds(25)))
        << read_text(log);
    std::size_t start_lines = 0;
    for (const std::string& line : text_lines(read_text(log))) {
        if (line.find(bad) == std::string::npos) {
            continue;
        }
        EXPECT_NE(line.find(kKey), std::string::npos) << line;
        EXPECT_NE(line.find(kSection), std::string::npos) << line;
        start_lines += line.find(kSessionLine) == std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(start_lines, 1U) << read_text(log);
    if (syslog.available()) {
        EXPECT_FALSE(syslog.entries_with(bad).empty());
    }

    expect_quiet_after_mending(agent, log);
    stop(agent);
}

TEST(AgentConfigErrors, AValueSpoiledWhileRunningKeepsThePreviousOnesAndTheActivityGoesOn) {
    AgentProcess agent;
    std::filesystem::create_directories(agent.data());
    // A log file of our own: lines landing there show the previous values still hold.
    const std::string log = agent.data() + "meus-erros.log";
    write_log_settings(agent, log);
    SyslogCapture syslog;
    agent.start({"/EXEC"});
    ASSERT_TRUE(eventually([&] { return activity_tick(agent) > 0; }, seconds(20)));

    const std::string bad = unreadable_value(agent);
    f_GravaIni(agent.general(), kSection, kKey, bad);
    ASSERT_TRUE(eventually([&] { return lines_with(log, kSessionLine) > 0; }, kSessionPeriod))
        << read_text(log);
    EXPECT_NE(read_text(log).find(kKey), std::string::npos);
    if (syslog.available()) {
        EXPECT_TRUE(eventually(
            [&] {
                for (const std::string& entry : syslog.entries_with(bad)) {
                    if (entry.find(kSignalLine) != std::string::npos) {
                        return true;
                    }
                }
                return false;
            },
            seconds(12)));
    }
    // The tick keeps advancing: a watchdog must not restart the agent over the value.
    const std::int64_t tick = activity_tick(agent);
    EXPECT_TRUE(eventually([&] { return activity_tick(agent) > tick; }, seconds(12)));

    expect_quiet_after_mending(agent, log);
    stop(agent);
}

} // namespace
} // namespace qorvex::test
