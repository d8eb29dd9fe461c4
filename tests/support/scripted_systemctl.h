#pragma once

// A stand-in for systemctl whose answers the test sets unit by unit: what `show` prints, and the
// exit code, message and resulting state of `start` and `stop`. Every call is logged. Point
// $QORVEX_SYSTEMCTL at program() for the code under test to use it.

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace qorvex::test {

class ScriptedSystemctl {
public:
    ScriptedSystemctl();

    const std::string& program() const { return program_; }

    // What `show` prints for the unit ("Qorvex_Srvc.service"); a unit never set is not found.
    void set_state(const std::string& unit, const std::string& active_state,
                   const std::string& load_state = "loaded",
                   const std::string& freezer_state = "running");
    // Every `show` fails with this exit code and message (a service manager out of reach).
    void fail_show(int code, const std::string& message);
    // What `start` or `stop` (the verb) of the unit answers, and the ActiveState it leaves
    // (empty: unchanged).
    void on_request(const std::string& verb, const std::string& unit, int code,
                    const std::string& message, const std::string& next_active_state);

    // The calls so far, one argument list (joined by blanks) each.
    std::vector<std::string> calls() const;
    // Only the calls that are not `show`.
    std::vector<std::string> requests() const;

private:
    TempDir dir_;
    std::string program_;
};

// The lines `systemctl show` prints for a unit in these states.
std::string show_lines(const std::string& active_state, const std::string& load_state,
                       const std::string& freezer_state);

} // namespace qorvex::test
