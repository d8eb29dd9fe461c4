/*
 * Opens a document through xdg-open, or finds the program that would open it by asking xdg-mime.
 * Both routines start with locate, which checks the folder and file and makes the path absolute,
 * and both report through the kShell result numbers. Opening watches the started tool for a
 * limited time while messages are still pumped; finding goes from path to MIME type to desktop
 * entry to program, and stops at the first step without an answer.
 */
#include "shared/desktop_open.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/process.h"
#include "shared/app_terminating.h"
#include "shared/desktop_entry.h"
#include "shared/message_pump.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The watch is split into polls of 100 ms so messages are handled in between. The query limit
// holds for each xdg-mime run, and f_AchaExecutavel makes two.
constexpr milliseconds kOpenerWatch{5000};
constexpr milliseconds kOpenerPoll{100};
constexpr milliseconds kQueryLimit{10000};

// xdg-open's exit code for "the file does not exist".
constexpr int kOpenerFileMissing = 2;

// The path is filled only when problem is 0, so callers must test problem first.
struct Document {
    int problem = 0;  // 0, kShellFileNotFound or kShellPathNotFound
    std::string path; // absolute, so it can never be read as an option of the tools
};

// The folder is checked before the file, so a bad folder gives kShellPathNotFound even when the
// file name is empty or missing too. The error_code overloads turn file system errors into results
// instead of exceptions.
Document locate(const std::string& file, const std::string& folder) {
    Document document;
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        document.problem = kShellPathNotFound;
        return document;
    }
    if (file.empty()) {
        document.problem = kShellFileNotFound;
        return document;
    }
    fs::path path = file;
    // An absolute file name ignores the folder; a relative one without a folder is taken from the
    // current directory.
    if (path.is_relative() && !folder.empty()) {
        path = fs::path(folder) / path;
    }
    path = fs::absolute(path, ec);
    if (ec || !fs::exists(path, ec)) {
        document.problem = kShellFileNotFound;
        return document;
    }
    document.path = path.string();
    return document;
}

// The first line of a tool's answer, up to any ";" parameters, without blanks around it.
std::string first_value(const std::string& output) {
    std::string value = output.substr(0, output.find_first_of(";\n"));
    const std::size_t first = value.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return value.substr(first, value.find_last_not_of(" \t\r") - first + 1);
}

std::string ask_xdg_mime(const std::string& what, const std::string& argument) {
    const platform::CapturedRun run =
        platform::run_capture({"xdg-mime", "query", what, argument}, kQueryLimit);
    // A tool that did not start, ran out of time, was killed by a signal or exited with an error
    // all give the same empty answer, which the caller reports as no association.
    if (run.error != 0 || !run.finished || run.status.signaled || run.status.code != 0) {
        return {};
    }
    return first_value(run.output);
}

} // namespace

int f_AbreDocumento(const std::string& file, const std::string& folder, int /*show_command*/) {
    const Document document = locate(file, folder);
    if (document.problem != 0) {
        return document.problem;
    }
    platform::ChildProcess opener;
    if (platform::start_process({"xdg-open", document.path}, folder, opener) != 0) {
        return kShellNoAssociation;
    }
    // The steady clock keeps the five seconds right when the system time is changed.
    const auto watch_end = std::chrono::steady_clock::now() + kOpenerWatch;
    // Program shutdown ends the watch early; the opener is then released and counted as a success,
    // just as after the full time.
    while (std::chrono::steady_clock::now() < watch_end && !application_terminating()) {
        if (opener.wait_for(kOpenerPoll)) {
            const platform::ExitStatus& status = opener.status();
            if (!status.signaled && status.code == 0) {
                return kShellSuccess;
            }
            // The exit code counts only when no signal ended the tool. Code 2 then means a missing
            // file, and any other failure becomes kShellNoAssociation.
            return !status.signaled && status.code == kOpenerFileMissing ? kShellFileNotFound
                                                                         : kShellNoAssociation;
        }
        pump_messages();
    }
    // Still running: it is the program showing the document. It runs on and is reaped later.
    opener.release();
    return kShellSuccess;
}

std::string f_AchaExecutavel(const std::string& file, const std::string& folder, int& result) {
    const Document document = locate(file, folder);
    if (document.problem != 0) {
        result = document.problem;
        return {};
    }
    // Set before the queries, so each early return below already carries the right result; only a
    // program that was found changes it to success.
    result = kShellNoAssociation;
    const std::string mime_type = ask_xdg_mime("filetype", document.path);
    if (mime_type.empty()) {
        return {};
    }
    const std::string desktop_id = ask_xdg_mime("default", mime_type);
    if (desktop_id.empty()) {
        return {};
    }
    const std::string program = platform::find_program(desktop_entry_program(desktop_id));
    if (program.empty()) {
        return {};
    }
    result = kShellSuccess;
    return program;
}

} // namespace qorvex
