#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/systemd_unit.h"

namespace qorvex {
namespace {

TEST(SystemdUnit, ProgramPathIsTakenLiterallyBySystemd) {
    struct Case {
        std::string path, exec;
    };
    const std::vector<Case> cases = {
        {"/opt/qorvex/bin/qorvex", "/opt/qorvex/bin/qorvex"},
        {"/opt/Quorvanel Agente/qorvex", "\"/opt/Quorvanel Agente/qorvex\""},
        {"/opt/100%/qorvex", "/opt/100%%/qorvex"},
        {"/opt/$HOME/qorvex", "/opt/$$HOME/qorvex"},
        {"/opt/a\"b;c/qorvex", "\"/opt/a\\\"b;c/qorvex\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit_exec_path(c.path), c.exec);
        EXPECT_NE(
            notify_service_unit_text("x", {c.path}, "", "").find("\nExecStart=" + c.exec + "\n"),
            std::string::npos);
    }
}

TEST(SystemdUnit, ArgumentsReachTheProgramAsWords) {
    EXPECT_EQ(unit_exec_line({"/usr/bin/qorvwatch", "/R/srv/a b/RunSvAGT.ini", "", "/A2"}),
              "/usr/bin/qorvwatch \"/R/srv/a b/RunSvAGT.ini\" \"\" /A2");
}

TEST(SystemdUnit, UnitNamesThatSystemctlCouldMisread) {
    EXPECT_EQ(service_unit_name("Qorvex_Srvc"), "Qorvex_Srvc.service");
    EXPECT_EQ(service_unit_name("Qorvex_Srvc.service"), "Qorvex_Srvc.service");
    // A name that is nothing but the suffix still gets one added, so the part before it is never
    // empty.
    EXPECT_EQ(service_unit_name(".service"), ".service.service");

    for (const char* good : {"Qorvex_Srvc.service", "a-b:c@d.service", "x\\x2dy.service"}) {
        EXPECT_TRUE(valid_unit_name(good)) << good;
    }
    for (const char* bad :
         {"", "--now.service", "a b.service", "a/b.service", "a;b.service", "Serviço.service"}) {
        EXPECT_FALSE(valid_unit_name(bad)) << bad;
    }
    // 255 characters is the longest name accepted.
    EXPECT_TRUE(valid_unit_name(std::string(255, 'a')));
    EXPECT_FALSE(valid_unit_name(std::string(256, 'a')));
}

} // namespace
} // namespace qorvex
