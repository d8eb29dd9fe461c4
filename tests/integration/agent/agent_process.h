#pragma once

// The real qorvex program run on a data folder of its own: a copy of the program in a temporary
// folder with a "Quorvanel.ini" beside it that puts the data folder there too.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace qorvex::test {

class AgentProcess {
public:
    AgentProcess();
    // An agent still running (a test that failed before stopping it) is stopped, so it never
    // outlives the test holding the test runner's output.
    ~AgentProcess();
    AgentProcess(const AgentProcess&) = delete;
    AgentProcess& operator=(const AgentProcess&) = delete;

    const std::string& program() const { return program_; }
    const std::string& data() const { return data_; } // ends with "/"
    std::string run_control() const { return data_ + "RunSvAGT.ini"; }
    std::string general() const { return data_ + "Qorvex.ini"; }
    std::string monitor() const { return data_ + "Qorvex.fms/Monitor.ini"; }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Starts the program with the arguments; fails the test when it cannot.
    void start(const std::vector<std::string>& arguments);
    platform::ChildProcess& child() { return child_; }
    // Waits for the program to end; false on the time limit.
    bool ended_within(std::chrono::milliseconds limit) { return child_.wait_for(limit); }

    // The monitoring file's activity tick, 0 while there is none.
    std::uint64_t last_tick() const;
    // Waits for the started agent's first activity tick; false on the time limit.
    bool ticking_within(std::chrono::milliseconds limit) const {
        return eventually([this] { return last_tick() > 0; }, limit);
    }

    // Moves the activity tick the agent left that far into the past, as if that long had gone
    // by since (a liveness limit passed without waiting for it).
    void age_last_tick(std::uint64_t ms) const;

    // Points the data folder somewhere else (before start).
    void set_data_folder(const std::string& folder);

private:
    TempDir dir_;
    std::string program_;
    std::string data_;
    platform::ChildProcess child_;
};

// Runs a program and collects what it writes to standard error (standard output discarded).
platform::CapturedRun run_for_errors(const std::vector<std::string>& words);

} // namespace qorvex::test
