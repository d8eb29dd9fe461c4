#pragma once

// The real qorvwatch and qorvex programs, copied into a temporary folder with a "Quorvanel.ini"
// that puts their data folder there too, and a systemctl stand-in that runs each unit's program
// as a real process: `start` starts it, `stop` sends it SIGTERM (the unit shows "deactivating"
// until it has ended), `show` answers from whether it runs. A unit exists once the test defines
// its program or a unit file for it lies in the unit folder. The fixture points
// $QORVEX_SYSTEMCTL and $QORVEX_UNIT_DIR at the stand-in and its unit folder.

#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/eventually.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex::test {

inline constexpr const char* kAgentUnit = "Qorvex_Srvc.service";
inline constexpr const char* kMonitorUnit = "Qorvex_Monitor.service";

class WatchFixture {
public:
    WatchFixture();
    // Ends the monitor and every unit process still running.
    ~WatchFixture();
    WatchFixture(const WatchFixture&) = delete;
    WatchFixture& operator=(const WatchFixture&) = delete;

    const std::string& program() const { return program_; } // qorvwatch
    const std::string& agent_program() const { return agent_program_; }
    std::string run_control() const { return data_ + "RunSrvc.ini"; }
    std::string unit_folder() const { return dir_.file("units"); }
    std::string file(const std::string& name) const { return dir_.file(name); }
    ScopedEnv& env() { return env_; }

    // The unit runs this shell command line when started.
    void define_unit(const std::string& unit, const std::string& command);
    // The agent's unit runs "qorvex /EXEC".
    void define_agent_unit();
    // Runs the stand-in as the programs do; its exit code.
    int systemctl(const std::vector<std::string>& arguments);

    // The unit's process id while it runs, else 0.
    int unit_pid(const std::string& unit) const;
    // How many times the stand-in started the unit.
    int starts(const std::string& unit) const;
    // The stand-in's calls other than `show`, one argument list a line.
    std::vector<std::string> requests() const;
    int show_calls() const;

    // Starts qorvwatch with the arguments (and the check period in milliseconds, when not 0).
    void start_monitor(const std::vector<std::string>& arguments, int check_ms);
    platform::ChildProcess& monitor() { return monitor_; }
    // Runs qorvwatch to its end; what it printed.
    platform::CapturedRun run_monitor(const std::vector<std::string>& arguments);

private:
    std::vector<std::string> calls() const;

    TempDir dir_;
    ScopedEnv env_;
    std::string program_;
    std::string agent_program_;
    std::string data_;
    std::string systemctl_;
    platform::ChildProcess monitor_;
};

// The words of the ExecStart line of a unit of packaging/systemd.
std::vector<std::string> packaged_exec_start(const std::string& unit);

// The text a shell reads back as the one word `word`.
std::string shell_quoted(const std::string& word);

} // namespace qorvex::test
