/*
 * Writes a shell script that plays systemctl and steers it through small files in the same
 * temporary folder. Setters write those files, the script looks them up by unit and verb on each
 * run, and the call log is read back from a file it appends to. Since everything passes through
 * files, answers can be changed between two runs of the script.
 */
#include "support/scripted_systemctl.h"

#include <filesystem>
#include <sstream>

#include "support/file_text.h"

namespace qorvex::test {

namespace fs = std::filesystem;

ScriptedSystemctl::ScriptedSystemctl() {
    program_ = dir_.file("systemctl");
    const std::string d = dir_.path().string();
    // The empty loop over the arguments leaves the last one in u, which is taken as the unit; the
    // first is the verb. For "stop a.service" the script looks for a.service.stop.then, .err and
    // .rc. The new state is copied before the exit code is used, so a failing request can change
    // the state as well.
    write_text(
        program_,
        "#!/bin/sh\n"
        "d='" +
            d +
            "'\n"
            "echo \"$*\" >> \"$d/calls\"\n"
            "for u; do :; done\n"
            "case $1 in\n"
            "show)\n"
            "  if [ -f \"$d/show.rc\" ]; then cat \"$d/show.err\" >&2; exit \"$(cat "
            "\"$d/show.rc\")\"; fi\n"
            "  if [ -f \"$d/$u.show\" ]; then cat \"$d/$u.show\";\n"
            "  else printf 'LoadState=not-found\\nActiveState=inactive\\nSubState=dead\\n'; fi ;;\n"
            "start|stop)\n"
            "  r=\"$d/$u.$1\"\n"
            "  if [ -f \"$r.then\" ]; then cp \"$r.then\" \"$d/$u.show\"; fi\n"
            "  if [ -f \"$r.err\" ]; then cat \"$r.err\" >&2; fi\n"
            "  if [ -f \"$r.rc\" ]; then exit \"$(cat \"$r.rc\")\"; fi ;;\n"
            "esac\n"
            "exit 0\n");
    fs::permissions(program_, fs::perms::owner_all);
}

// SubState is a filler value, the same for every state.
std::string show_lines(const std::string& active_state, const std::string& load_state,
                       const std::string& freezer_state) {
    return "LoadState=" + load_state + "\nActiveState=" + active_state +
           "\nSubState=whatever\nFreezerState=" + freezer_state + "\n";
}

// A request with a next state later overwrites this same .show file, so the following show reports
// the new state.
void ScriptedSystemctl::set_state(const std::string& unit, const std::string& active_state,
                                  const std::string& load_state, const std::string& freezer_state) {
    write_text(dir_.file(unit + ".show"), show_lines(active_state, load_state, freezer_state));
}

// The script tests for show.rc first, so this overrides the states set for single units. The
// message is written before the code, so it is in place once the failure takes effect.
void ScriptedSystemctl::fail_show(int code, const std::string& message) {
    write_text(dir_.file("show.err"), message + "\n");
    write_text(dir_.file("show.rc"), std::to_string(code));
}

void ScriptedSystemctl::on_request(const std::string& verb, const std::string& unit, int code,
                                   const std::string& message,
                                   const std::string& next_active_state) {
    const std::string base = dir_.file(unit + "." + verb);
    // The code is written even when it is 0; the script then exits with 0 as it would without the
    // file.
    write_text(base + ".rc", std::to_string(code));
    write_text(base + ".err", message.empty() ? std::string() : message + "\n");
    // Without a .then file the script leaves the unit's shown state alone.
    if (!next_active_state.empty()) {
        write_text(base + ".then", show_lines(next_active_state, "loaded", "running"));
    }
}

std::vector<std::string> ScriptedSystemctl::calls() const {
    std::vector<std::string> lines;
    std::istringstream in(read_text(dir_.file("calls")));
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> ScriptedSystemctl::requests() const {
    std::vector<std::string> lines;
    for (const std::string& call : calls()) {
        // The trailing blank makes this match the whole verb, not just a word that begins with
        // show.
        if (call.rfind("show ", 0) != 0) {
            lines.push_back(call);
        }
    }
    return lines;
}

} // namespace qorvex::test
