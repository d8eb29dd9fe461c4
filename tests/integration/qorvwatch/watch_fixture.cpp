#include "watch_fixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"
#include "shared/ini.h"
#include "support/file_text.h"

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

// A hard link cannot cross file systems, so a failure falls back to a copy, which sets error anew;
// the check therefore judges the last attempt. The bin folder must already exist.
std::string linked_program(const TempDir& dir, const std::string& name) {
    const std::string program = dir.file("bin/" + name);
    const fs::path built = fs::path(QORVEX_BIN_DIR) / name;
    std::error_code error;
    fs::create_hard_link(built, program, error);
    if (error) {
        fs::copy_file(built, program, error);
    }
    EXPECT_FALSE(error) << name << ": " << error.message();
    return program;
}

// The stand-in: a unit's files are <folder>/<unit>.exec (its command), .pid, .starts and
// .stopping (a stop was sent and the process has not ended yet).
std::string stand_in_script(const std::string& folder, const std::string& units) {
    return "#!/bin/sh\n"
           "d=" +
           shell_quoted(folder) +
           "\n"
           "units=" +
           shell_quoted(units) +
           "\n"
           "echo \"$*\" >> \"$d/calls\"\n"
           "for u; do :; done\n"
           "p=\"$d/$u\"\n"
           "alive() {\n"
           "  [ -f \"$p.pid\" ] || return 1\n"
           "  s=$(sed 's/^.*) //' \"/proc/$(cat \"$p.pid\")/stat\" 2>/dev/null | cut -c1)\n"
           "  [ -n \"$s\" ] && [ \"$s\" != Z ]\n"
           "}\n"
           "known() { [ -f \"$p.exec\" ] || [ -f \"$units/$u\" ]; }\n"
           "case $1 in\n"
           "show)\n"
           "  if ! known; then\n"
           "    printf 'LoadState=not-found\\nActiveState=inactive\\nSubState=dead\\n'; exit 0\n"
           "  fi\n"
           "  if alive; then\n"
           "    if [ -f \"$p.stopping\" ]; then a=deactivating; else a=active; fi\n"
           "  else rm -f \"$p.stopping\"; a=inactive; fi\n"
           "  printf 'LoadState=loaded\\nActiveState=%s\\nSubState=x\\nFreezerState=running\\n' "
           "\"$a\" ;;\n"
           "start)\n"
           "  known || { echo \"Failed to start $u: Unit $u not found.\" >&2; exit 5; }\n"
           "  alive && exit 0\n"
           "  [ -f \"$p.exec\" ] || { echo \"Failed to start $u: no program.\" >&2; exit 1; }\n"
           "  rm -f \"$p.stopping\"\n"
           "  sh -c \"exec $(cat \"$p.exec\")\" </dev/null >/dev/null 2>&1 &\n"
           "  echo $! > \"$p.pid\"\n"
           "  echo started >> \"$p.starts\" ;;\n"
           "stop)\n"
           // As the service manager does: a stopped process is continued, so it sees the signal.
           "  if alive; then touch \"$p.stopping\"; kill -TERM \"$(cat \"$p.pid\")\";\n"
           "    kill -CONT \"$(cat \"$p.pid\")\"; fi ;;\n"
           "esac\n"
           "exit 0\n";
}

bool process_alive(int pid) {
    // The third field of /proc/<pid>/stat is the state; an ended child nobody reaped is "Z".
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name may itself contain ") ", so the last one counts: in "42 (a) b) S 1" it is
    // at 8 and the state S at 10.
    const std::size_t close = text.rfind(") ");
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

} // namespace

// A quote inside the word closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string shell_quoted(const std::string& word) {
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

WatchFixture::WatchFixture() {
    fs::create_directories(dir_.path() / "bin");
    fs::create_directories(unit_folder());
    program_ = linked_program(dir_, "qorvwatch");
    agent_program_ = linked_program(dir_, "qorvex");
    data_ = dir_.file("data") + "/";
    f_GravaIni(dir_.file("bin/Quorvanel.ini"), "Paths", "Data", dir_.file("data"));
    fs::create_directories(data_);
    fs::create_directories(dir_.file("systemd"));
    systemctl_ = dir_.file("systemd/systemctl");
    write_text(systemctl_, stand_in_script(dir_.file("systemd"), unit_folder()));
    fs::permissions(systemctl_, fs::perms::owner_all);
    env_.set("QORVEX_SYSTEMCTL", systemctl_).set("QORVEX_UNIT_DIR", unit_folder());
    env_.unset("NOTIFY_SOCKET").unset("QORVEX_WATCH_CHECK_MS").unset("QORVEX_WATCH_STALE_MS");
    env_.unset("QORVEX_WATCHED_SERVICE").unset("QORVEX_DATA_FOLDER");
}

// The monitor goes first, because it would start a stopped agent again while the loop below is
// ending the units' processes.
WatchFixture::~WatchFixture() {
    if (monitor_.running()) {
        monitor_.terminate();
    }
    for (const auto& entry : fs::directory_iterator(dir_.file("systemd"))) {
        if (entry.path().extension() != ".pid") {
            continue;
        }
        int pid = 0;
        std::ifstream(entry.path()) >> pid;
        if (pid > 0 && process_alive(pid)) {
            platform::send_stop_signal(pid);
            if (!eventually([pid] { return !process_alive(pid); }, std::chrono::seconds(15))) {
                ::kill(pid, SIGKILL);
            }
        }
    }
}

// The command is shell text placed after exec, so it must be one command with its words already
// quoted.
void WatchFixture::define_unit(const std::string& unit, const std::string& command) {
    write_text(dir_.file("systemd/" + unit + ".exec"), command);
}

void WatchFixture::define_agent_unit() {
    define_unit(kAgentUnit, shell_quoted(agent_program_) + " /EXEC");
}

std::vector<std::string> packaged_exec_start(const std::string& unit) {
    for (const std::string& line :
         text_lines(read_text(std::string(QORVEX_SOURCE_DIR) + "/packaging/systemd/" + unit))) {
        if (line.rfind("ExecStart=", 0) == 0) {
            // The packaged lines need no quoting: their words are split at blanks.
            std::vector<std::string> words;
            std::istringstream in(line.substr(10));
            for (std::string word; in >> word;) {
                words.push_back(word);
            }
            return words;
        }
    }
    ADD_FAILURE() << unit << " has no ExecStart";
    return {};
}

// Goes through the same script as the monitor's calls, so it appears in requests() too. A call
// that does not finish within 30 s gives -1.
int WatchFixture::systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{systemctl_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const platform::CapturedRun run = platform::run_capture(words, std::chrono::seconds(30));
    return run.finished ? run.status.code : -1;
}

int WatchFixture::unit_pid(const std::string& unit) const {
    int pid = 0;
    std::ifstream(dir_.file("systemd/" + unit + ".pid")) >> pid;
    return pid > 0 && process_alive(pid) ? pid : 0;
}

int WatchFixture::starts(const std::string& unit) const {
    return static_cast<int>(text_lines(read_text(dir_.file("systemd/" + unit + ".starts"))).size());
}

std::vector<std::string> WatchFixture::calls() const {
    return text_lines(read_text(dir_.file("systemd/calls")));
}

std::vector<std::string> WatchFixture::requests() const {
    std::vector<std::string> lines;
    for (const std::string& call : calls()) {
        if (call.rfind("show ", 0) != 0) {
            lines.push_back(call);
        }
    }
    return lines;
}

int WatchFixture::show_calls() const {
    return static_cast<int>(calls().size() - requests().size());
}

// The period must be set before the start, as a process receives its environment then. With 0 the
// variable is left as it is, which in a new fixture means the monitor's own period.
void WatchFixture::start_monitor(const std::vector<std::string>& arguments, int check_ms) {
    if (check_ms > 0) {
        env_.set("QORVEX_WATCH_CHECK_MS", std::to_string(check_ms));
    }
    std::vector<std::string> words{program_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(platform::start_process(words, {}, monitor_), 0);
}

platform::CapturedRun WatchFixture::run_monitor(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program_};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return platform::run_capture(words, std::chrono::seconds(60));
}

} // namespace qorvex::test
