// The units the packages ship are those "/INSTALL" writes for the installed programs, so the
// restart, watchdog and confinement settings cannot drift apart between the two.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/service_unit.h"
#include "qorvwatch/service_install.h"
#include "shared/activity_settings.h"
#include "shared/desktop_entry.h"
#include "support/file_text.h"

namespace qorvex {
namespace {

// The unit without its Documentation lines, which only the packages can point at.
std::string packaged_unit(const std::string& name) {
    std::string text;
    for (const std::string& line : test::text_lines(
             test::read_text(std::string(QORVEX_SOURCE_DIR) + "/packaging/systemd/" + name))) {
        if (line.rfind("Documentation=", 0) != 0) {
            text += line + "\n";
        }
    }
    return text;
}

TEST(PackagedUnits, AreTheUnitsTheProgramsInstall) {
    EXPECT_EQ(packaged_unit("Qorvex_Srvc.service"), agent::service_unit_text("/usr/bin/qorvex"));
    // A bare run-control name lies in the data folder of the user the unit runs as.
    EXPECT_EQ(packaged_unit("Qorvex_Monitor.service"),
              qorvwatch::monitor_unit_text("/usr/bin/qorvwatch", "RunSvAGT.ini"));
}

// Each template runs what its plain unit runs, confined the same way, on its instance's folder.
TEST(PackagedUnits, TemplatesAreThePlainUnitsOnTheirInstancesDataFolder) {
    for (const std::string name : {"Qorvex_Srvc", "Qorvex_Monitor"}) {
        const std::string plain = packaged_unit(name + ".service");
        const std::string templ = packaged_unit(name + "@.service");
        const std::string service = plain.substr(plain.find("[Service]"));
        for (const std::string& line : test::text_lines(service)) {
            if (line.rfind("StateDirectory", 0) != 0) {
                EXPECT_NE(templ.find(line + "\n"), std::string::npos) << name << ": " << line;
            }
        }
        EXPECT_NE(templ.find("\nEnvironment=QORVEX_DATA_FOLDER=%f\n"), std::string::npos) << name;
        EXPECT_EQ(templ.find("StateDirectory"), std::string::npos) << name;
    }
    EXPECT_NE(packaged_unit("Qorvex_Srvc@.service").find("\nReadWritePaths=%f\n"),
              std::string::npos);
    EXPECT_NE(packaged_unit("Qorvex_Monitor@.service")
                  .find("\nEnvironment=QORVEX_WATCHED_SERVICE=Qorvex_Srvc@%i\n"),
              std::string::npos);
}

// The packaged agent runs as root, so its data folder is root's; the desktop programs, run by any
// user, must be told that folder's run-control file and status root, or a stop request lands in a
// file the agent never reads.
TEST(PackagedUnits, DesktopEntriesShareTheServicesRunControlFile) {
    const std::string data = default_data_folder(true, "");
    ASSERT_EQ(data, "/var/lib/quorvanel/"); // the unit's StateDirectory
    for (const char* program : {"orbel", "lumic"}) {
        std::string exec;
        for (const std::string& line : test::text_lines(test::read_text(
                 std::string(QORVEX_SOURCE_DIR) + "/packaging/desktop/" + program + ".desktop"))) {
            if (line.rfind("Exec=", 0) == 0) {
                exec = line.substr(5);
            }
        }
        EXPECT_EQ(exec_words(exec), (std::vector<std::string>{program, "/R" + data + "RunSvAGT.ini",
                                                              "/F" + data + "Qorvex.fms"}))
            << program;
    }
}

} // namespace
} // namespace qorvex
