/*
 * Feeds single arguments to watch_command() and compares the command each one selects, with none
 * for whatever it does not know.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qorvwatch/watch_command_line.h"

namespace qorvex::qorvwatch {
namespace {

TEST(WatchCommandLine, EachArgumentInAnyLetterCaseButTheHelpForms) {
    struct Case {
        std::string argument;
        WatchCommand command;
    };
    // The whole word has to match, whatever its letter case: "/EXECUTE" is not taken as "/exec"
    // with more behind it, and "install" fails for want of its slash. "/install" means the same as
    // "/INSTALL_AUTO_START". An empty argument gives none as well.
    const std::vector<Case> cases = {
        {"/?", WatchCommand::help},
        {"-?", WatchCommand::help},
        {"/install", WatchCommand::install_automatic},
        {"/INSTALL_AUTO_START", WatchCommand::install_automatic},
        {"/Install_Demand_Start", WatchCommand::install_on_demand},
        {"/remove", WatchCommand::remove},
        {"/START", WatchCommand::start},
        {"/stop", WatchCommand::stop},
        {"/exec", WatchCommand::exec},
        // The start-up module's switches and anything else are not the monitor's.
        {"/RRunSrvc.ini", WatchCommand::none},
        {"/A2", WatchCommand::none},
        {"/EXECUTE", WatchCommand::none},
        {"install", WatchCommand::none},
        {"/UNINSTALL", WatchCommand::none},
        {"", WatchCommand::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(watch_command(c.argument), c.command) << c.argument;
    }
}

} // namespace
} // namespace qorvex::qorvwatch
