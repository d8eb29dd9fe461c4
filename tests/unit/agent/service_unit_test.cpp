/*
 * Checks that a program path is escaped for the ExecStart line so that systemd runs exactly that
 * path.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/service_unit.h"

namespace qorvex::agent {
namespace {

TEST(ServiceUnit, ProgramPathIsTakenLiterallyBySystemd) {
    struct Case {
        std::string path, exec;
    };
    // Spaces and quotes force double quotes, with an inner quote backslashed; % and $ are doubled
    // because systemd would expand them.
    const std::vector<Case> cases = {
        {"/opt/qorvex/bin/qorvex", "/opt/qorvex/bin/qorvex"},
        {"/opt/Quorvanel Agente/qorvex", "\"/opt/Quorvanel Agente/qorvex\""},
        {"/opt/100%/qorvex", "/opt/100%%/qorvex"},
        {"/opt/$HOME/qorvex", "/opt/$$HOME/qorvex"},
        {"/opt/a\"b;c/qorvex", "\"/opt/a\\\"b;c/qorvex\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit_exec_path(c.path), c.exec);
        EXPECT_NE(service_unit_text(c.path).find("\nExecStart=" + c.exec + "\n"),
                  std::string::npos);
    }
}

} // namespace
} // namespace qorvex::agent
