// The logs set aside are removed by age and by their total size, oldest first; the logs being
// written, today's copies, files of other names and whatever a link leads to stay.

#include <chrono>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/logging/log_retention.h"
#include "platform/process.h"
#include "support/file_text.h"
#include "support/logging_controller.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;

// Taken once, so that the ages given to the files and the ages the removal works out start from
// the same instant. kToday is independent of it: it only decides which dated folder counts as
// today's.
const auto kNow = fs::file_time_type::clock::now();
constexpr DiaLocal kToday{2026, 3, 5};

// Creates a file of the given size and age, with any folders it needs. The time is set last,
// because writing the content would reset it to the present.
std::string put(const fs::path& path, std::size_t size, int days_old) {
    fs::create_directories(path.parent_path());
    test::write_text(path.string(), std::string(size, 'x'));
    fs::last_write_time(path, kNow - hours(24) * days_old);
    return path.string();
}

TEST(LogRetention, RemovesOnlyCopiesSetAsideOlderThanTheAge) {
    test::TempDir dir;
    const fs::path logs = dir.path() / "logs";
    const fs::path outside = dir.path() / "outside";
    // Older than any other file here, yet it stays because it is one of the logs passed in as
    // being written.
    const std::string current = put(logs / "Erros.log", 10, 90);
    const std::string old_aside = put(logs / "Erros.log.#GB#20251201_120000", 10, 60);
    const std::string new_aside = put(logs / "Erros.log.#GB#20260301_120000", 10, 4);
    const std::string old_daily = put(logs / "2026/01/10/Erros.log", 10, 54);
    const std::string old_daily_events = put(logs / "2026/01/10/Eventos.txt", 10, 54);
    // Both files in today's folder are 60 days old by their file time. The plain daily copy stays
    // because its folder is today's; the one with the #GB# mark had already been set aside, so the
    // age limit applies to it.
    const std::string today = put(logs / "2026/03/05/Erros.log", 10, 60);
    const std::string today_aside = put(logs / "2026/03/05/Erros.log.#GB#20260305_010000", 10, 60);
    const std::string other_name = put(logs / "2026/01/10/notas.txt", 10, 54);
    // Has the mark and the age, but Outro.log is not among the logs passed in, so its copies are
    // left alone.
    const std::string other_aside = put(logs / "Outro.log.#GB#20251201_120000", 10, 60);
    const std::string target = put(outside / "Erros.log", 10, 60);
    const std::string target_aside = put(outside / "Erros.log.#GB#1", 10, 60);
    // Old files outside the folder, reached by a link to a file and by links standing in for a
    // month folder and a year folder. Neither the targets nor the file link may go.
    fs::create_symlink(target_aside, logs / "Erros.log.#GB#link");
    fs::create_directories(logs / "2025");
    fs::create_directory_symlink(outside, logs / "2025/12");
    fs::create_directory_symlink(outside, logs / "2024");

    // The list holds a log that does not exist and an empty name. Neither may cause a failure, and
    // the daily copies of Eventos.txt are still found. The byte limit of 0 means no limit;
    // otherwise the 4-day-old copy would go too.
    const PodaLogs poda = p_PodaLogsAfastados({current, (logs / "Eventos.txt").string(), ""},
                                              {.max_age_days = 30, .max_bytes = 0}, kToday, kNow);

    EXPECT_TRUE(poda.falhas.empty());
    EXPECT_EQ(poda.removidos.size(), 4u);
    // Four files of 10 bytes each.
    EXPECT_EQ(poda.bytes_removidos, 40);
    for (const std::string& gone : {old_aside, old_daily, old_daily_events, today_aside}) {
        EXPECT_FALSE(fs::exists(gone)) << gone;
    }
    for (const std::string& kept :
         {current, new_aside, today, other_name, other_aside, target, target_aside}) {
        EXPECT_TRUE(fs::exists(kept)) << kept;
    }
    EXPECT_TRUE(fs::is_symlink(logs / "Erros.log.#GB#link"));
    EXPECT_TRUE(fs::is_directory(logs / "2026/01/10")) << "a folder with another file stays";
}

// The copies add up to 300 bytes against a limit of 150. Removing a leaves 200, removing b leaves
// 100, and there it stops, so c stays. If the 5000 bytes of the current log counted, no removal of
// copies could meet the limit.
TEST(LogRetention, TheTotalSizeGoesOldestFirstAndTheCurrentLogNeverCounts) {
    test::TempDir dir;
    const fs::path logs = dir.path();
    const std::string current = put(logs / "Auditoria.log", 5000, 1);
    const std::string a = put(logs / "2026/03/01/Auditoria.log", 100, 4);
    const std::string b = put(logs / "Auditoria.log.#GB#20260302_000000", 100, 3);
    const std::string c = put(logs / "2026/03/04/Auditoria.log", 100, 1);

    const PodaLogs poda =
        p_PodaLogsAfastados({current}, {.max_age_days = 0, .max_bytes = 150}, kToday, kNow);

    // Comparing the whole list also checks the order, oldest first, across daily copies and copies
    // with the mark.
    EXPECT_EQ(poda.removidos, (std::vector<std::string>{a, b}));
    EXPECT_TRUE(fs::exists(c));
    EXPECT_TRUE(fs::exists(current));
    EXPECT_FALSE(fs::exists(logs / "2026/03/01")) << "the emptied day goes";
    EXPECT_TRUE(fs::exists(logs / "2026/03/04"));

    const PodaLogs none =
        p_PodaLogsAfastados({current}, {.max_age_days = 0, .max_bytes = 0}, kToday, kNow);
    EXPECT_TRUE(none.removidos.empty()) << "no limits, nothing removed";
    EXPECT_TRUE(fs::exists(c));
}

// Goes through the controller, so the limits and the list of logs come from the configuration, a
// task's own FTP log included.
TEST(LogRetention, TheUpkeepAppliesTheGeneralFilesLimitsAndSaysWhatWent) {
    test::LoggingController agent;
    agent.cfg.v_LogsAfastadosDiasMaximo = 7;
    agent.apply();
    const std::string aside = agent.cfg.v_ArqRelat[1] + ".#GB#20200101_000000";
    put(aside, 10, 8);
    // The name says 2020 but the file is 2 days old. It stays, which shows that the age comes from
    // the file time and not from the stamp in the name.
    const std::string audit_aside = put(agent.data("Auditoria.log.#GB#20200101_000000"), 10, 2);
    // A task's own FTP trace, elsewhere.
    agent::t_CfgTarefaEspecifica task;
    task.v_QualConfigFtp = 1;
    task.v_CfgFtp.v_ArqLogFtp = agent.dir.file("ftp/TraceTarefa.log");
    // The task has to be stored in the controller's configuration, since that is where the upkeep
    // can learn of a log outside the data folder.
    ASSERT_TRUE(agent.controller->config().p_RegravaConfiguracaoEspecifica("BUSCA", task));
    const std::string task_aside = put(task.v_CfgFtp.v_ArqLogFtp + ".#GB#20200101_000000", 10, 9);

    agent.controller->p_Manutencao();

    EXPECT_FALSE(fs::exists(aside));
    EXPECT_FALSE(fs::exists(task_aside));
    EXPECT_TRUE(fs::exists(audit_aside)) << "younger than the age limit";
    const std::string errors = test::read_text(agent.data("Erros.log"));
    // The two removed files, 8 and 9 days old, had 10 bytes each.
    EXPECT_NE(errors.find("Logs afastados removidos pela retenção: 2 arquivo(s), 20 bytes"),
              std::string::npos)
        << errors;
}

// The alternative the package ships: logrotate renames the logs, and the agent's next line makes
// each one again, with nothing lost between the two.
TEST(LogRetention, TheShippedLogrotateConfigurationRotatesLogsTheAgentGoesOnWriting) {
    test::LoggingController agent;
    agent.apply();
    agent.controller->p_LogErros("antes da rotação");
    ASSERT_TRUE(agent.controller->f_LogAuditoria({{"op", "upload"}, {"code", "0"}}));

    std::string config =
        test::read_text(std::string(QORVEX_SOURCE_DIR) + "/packaging/logrotate/qorvex");
    // Points the shipped configuration at the test's folder; 19 is the length of the path being
    // replaced. The search starts from the front each time, so the loop ends only because the new
    // path does not contain the old one.
    for (std::size_t at; (at = config.find("/var/lib/quorvanel/")) != std::string::npos;) {
        config.replace(at, 19, agent.activity.data_folder);
    }
    const std::string conf = agent.dir.file("logrotate.conf");
    test::write_text(conf, config);
    // Leaves access to the owner alone: logrotate ignores a configuration that group or others can
    // write to.
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_write);
    // The -f option rotates even though nothing is due yet, and -s keeps the state file in the
    // test's folder instead of the system's own.
    const auto run =
        platform::run_capture({"logrotate", "-f", "-s", agent.dir.file("logrotate.state"), conf},
                              std::chrono::seconds(30), 65536, true);
    ASSERT_EQ(run.status.code, 0) << run.output;

    std::vector<std::string> rotated;
    for (const auto& entry : fs::directory_iterator(agent.activity.data_folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("Erros.log-") || name.starts_with("Auditoria.log-")) {
            rotated.push_back(name);
        }
    }
    // Also guards the two indexes used below.
    ASSERT_EQ(rotated.size(), 2u) << run.output;
    EXPECT_FALSE(fs::exists(agent.data("Erros.log")));

    // The agent must open the log by its name again for this line. Had it held on to the renamed
    // file, the line would end up in the rotated copy and no new Erros.log would appear.
    agent.controller->p_LogErros("depois da rotação");
    const std::string fresh = test::read_text(agent.data("Erros.log"));
    EXPECT_NE(fresh.find("depois da rotação"), std::string::npos);
    EXPECT_EQ(fresh.find("antes da rotação"), std::string::npos);
    // A directory listing has no fixed order, so the error log is picked by its name.
    const std::string old =
        test::read_text(agent.data(rotated[0].starts_with("Erros") ? rotated[0] : rotated[1]));
    EXPECT_NE(old.find("antes da rotação"), std::string::npos);
}

} // namespace
} // namespace qorvex::agent
