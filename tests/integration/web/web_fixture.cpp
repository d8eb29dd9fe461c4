/*
 * Runs the web program as a child process and talks to it over HTTP through libcurl. Constructing
 * the process object creates the two accounts by running the program's own command; start then
 * writes the configuration, launches the program and builds the base address from the port it
 * reports. A client built on that address sends its requests through a single curl handle, so
 * cookies and options carry over from one request to the next. logon has to come before act,
 * because it stores the token that act sends.
 */
#include "web_fixture.h"

#include <curl/curl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/file_text.h"
#include "support/scoped_env.h"

// libcurl 7.88 loses a few bytes of its own at connection set-up; the leak checker is told to
// leave libcurl's own allocations.
extern "C" const char* __lsan_default_suppressions() {
    // The leak checker compares this pattern with the function, file and module names in a leak's
    // stack, so a leak with a libcurl.so frame is not reported.
    return "leak:libcurl.so\n";
}

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values other than EOF, and a plain char above 127 may
        // be negative, hence the cast to unsigned char.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// libcurl may call this many times for one body, with data that has no terminating zero, so the
// length is given to append. Returning anything but size * count would make libcurl abort the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// libcurl calls this once for each complete header line. "Set-Cookie: a=b\r\n" is stored as
// "set-cookie" with the value "a=b"; a header sent twice gives two entries in the multimap.
size_t collect_header(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::multimap<std::string, std::string>*>(user);
    std::string line(data, size * count);
    const auto colon = line.find(':');
    // The status line and the blank line that ends the headers come through here too; having no
    // colon, they are passed over.
    if (colon != std::string::npos) {
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) {
            value.erase(0, 1);
        }
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) {
            value.pop_back();
        }
        headers->emplace(lower(line.substr(0, colon)), value);
    }
    return size * count;
}

// The password reaches the program on standard input from a file, so it needs no shell quoting.
// The name and role go into the command unquoted and must be plain words; the two paths must hold
// no single quote.
void add_account(const std::string& program, const std::string& accounts, const std::string& name,
                 const std::string& role, const std::string& password) {
    const std::string input = accounts + ".in";
    write_text(input, password + "\n");
    const platform::CapturedRun run =
        platform::run_capture({"/bin/sh", "-c",
                               "'" + program + "' user add " + name + " --role " + role +
                                   " --accounts '" + accounts + "' < '" + input + "'"},
                              std::chrono::seconds(60), 65536, true);
    // Removed before the assertions, which return from the function on failure and would leave the
    // password file behind.
    fs::remove(input);
    // A failed ASSERT leaves only this function: the constructor still goes on to the next
    // account.
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.status.code, 0) << run.output;
}

} // namespace

// dir_ is declared before accounts_ in the class and so is already built when accounts_ asks it
// for a path.
WebConsoleProcess::WebConsoleProcess()
    : program_(std::string(QORVEX_BIN_DIR) + "/orbel-web"), accounts_(dir_.file("users")) {
    add_account(program_, accounts_, kOperator, "operator", kOperatorPassword);
    add_account(program_, accounts_, kViewer, "viewer", kViewerPassword);
}

// The destructor body runs before the members are destroyed, so the child is stopped while dir_
// still exists.
WebConsoleProcess::~WebConsoleProcess() {
    if (child_.running()) {
        child_.terminate();
    }
}

// Holds what the program wrote to standard error, which the shell command in start redirects to
// this file.
std::string WebConsoleProcess::log() const {
    return read_text(dir_.file("run/orbel-web.log"));
}

// Port 0 lets the system choose, so the real port is known only once the program has written it to
// the port file. base_ is set in the last step; a failed assertion returns before it is changed.
void WebConsoleProcess::start(const WebOptions& options) {
    const std::string conf = dir_.file("orbel-web.conf");
    const std::string port_file = dir_.file("run/port");
    fs::create_directories(dir_.file("run"));
    std::string text = "listen = 127.0.0.1:0\naccounts = " + accounts_ + "\n";
    bool tls = false;
    for (const std::string& line : options.conf) {
        text += line + "\n";
        // One line that begins with "cert" is enough to make the base address https. The match is
        // at the very start of the line, so a leading blank would leave it http.
        tls = tls || line.starts_with("cert");
    }
    write_text(conf, text);
    std::vector<std::string> words;
    if (!options.run_as.empty()) {
        // The user must reach the test's folder, its configuration and the port file's folder;
        // the accounts file stays root's and writable by root alone.
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_exec |
                                         fs::perms::group_read | fs::perms::others_exec |
                                         fs::perms::others_read);
        fs::permissions(accounts_, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read | fs::perms::others_read);
        fs::permissions(conf,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
        // The shell that opens the log already runs as the new user, as does the program that
        // writes the port file, so the folder must belong to that user. Changing the owner needs
        // root.
        ASSERT_EQ(::chown(dir_.file("run").c_str(), 65534, 65534), 0);
        words = {"setpriv", "--reuid=" + options.run_as, "--regid=nogroup", "--clear-groups"};
    }
    // The shell is there for the redirection of standard error. exec replaces it with the program,
    // so child_ stands for the program itself and terminate does not stop at a shell in between.
    words.insert(words.end(), {"/bin/sh", "-c",
                               "exec '" + program_ + "' --config '" + conf + "' --port-file '" +
                                   port_file + "' 2>'" + dir_.file("run/orbel-web.log") + "'"});
    {
        // env lives until the closing brace, so the variable is set while start_process runs.
        ScopedEnv env;
        env.set("QORVEX_SYSTEMCTL", systemctl_.program());
        ASSERT_EQ(platform::start_process(words, {}, child_), 0);
    }
    // A child that has ended also stops the wait, so a failed start shows its log at once rather
    // than after 30 seconds. The empty port checked below tells the two outcomes apart.
    ASSERT_TRUE(eventually([&] { return !read_text(port_file).empty() || !child_.running(); },
                           std::chrono::seconds(30)))
        << log();
    const std::string port = read_text(port_file);
    ASSERT_FALSE(port.empty()) << log();
    base_ = std::string(tls ? "https" : "http") + "://127.0.0.1:" + port.substr(0, port.find('\n'));
}

// The name may be given in any case. A missing header and one with an empty value both give an
// empty string; where a header may repeat, read the multimap itself.
std::string HttpAnswer::header(const std::string& name) const {
    const auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

HttpClient::HttpClient(std::string base, std::string ca_file)
    : base_(std::move(base)), ca_file_(std::move(ca_file)), curl_(curl_easy_init()) {
    // The cookie engine on, with no file: the session cookie lives as long as this client.
    curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");
}

HttpClient::~HttpClient() {
    curl_easy_cleanup(curl_);
}

// A null form makes a GET; any other form, even an empty one, makes a POST. Options stay on the
// handle between calls, so whatever differs between requests is set again each time. Redirects are
// not followed, libcurl's default, so a test sees the 3xx answer itself.
HttpAnswer HttpClient::perform(const std::string& path, const std::string* form,
                               const std::vector<std::string>& headers) {
    HttpAnswer answer;
    CURL* curl = curl_;
    // libcurl copies the URL, so the temporary string may go at the end of this statement.
    curl_easy_setopt(curl, CURLOPT_URL, (base_ + path).c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    if (!ca_file_.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file_.c_str());
    }
    if (form != nullptr) {
        // Unlike the URL, the form data is not copied: form must stay alive until
        // curl_easy_perform returns. The explicit size lets the data hold zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
    } else {
        // Needed after an earlier POST, which would otherwise leave the handle in POST mode.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_slist* list = nullptr;
    for (const std::string& h : headers) {
        list = curl_slist_append(list, h.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    const CURLcode code = curl_easy_perform(curl);
    // The handle keeps only a pointer to the list, so it is cleared before the list is freed.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    // Only transport failures come here, and status then stays 0. An HTTP error such as 403 counts
    // as a completed transfer and is returned with its status.
    if (code != CURLE_OK) {
        answer.error = curl_easy_strerror(code);
        return answer;
    }
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

HttpAnswer HttpClient::get(const std::string& path, const std::vector<std::string>& headers) {
    return perform(path, nullptr, headers);
}

HttpAnswer HttpClient::post(const std::string& path, const std::string& form,
                            const std::vector<std::string>& headers) {
    return perform(path, &form, headers);
}

HttpAnswer HttpClient::logon(const std::string& user, const std::string& password) {
    HttpAnswer answer =
        post("/api/logon", "user=" + form_value(user) + "&password=" + form_value(password));
    // The marker is 8 characters long, so the token is the 64 characters that start at at + 8. An
    // answer without the marker empties csrf_, so a token from an earlier logon is not kept.
    const auto at = answer.body.find("\"csrf\":\"");
    csrf_ = at == std::string::npos ? std::string() : answer.body.substr(at + 8, 64);
    return answer;
}

HttpAnswer HttpClient::act(const std::string& path, const std::string& form) {
    return post(path, form, {"X-CSRF-Token: " + csrf_});
}

namespace {

// Holds pointers to the caller's functions, valid only while stream runs. done must be callable;
// on_data may be empty.
struct StreamState {
    std::string text;
    const std::function<bool(const std::string&)>* done;
    const std::function<void(const std::string&)>* on_data;
};

size_t stream_data(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    state->text.append(data, size * count);
    // Both functions get all the text so far, not just the new piece, and on_data sees the last
    // piece before done ends the transfer.
    if (*state->on_data) {
        (*state->on_data)(state->text);
    }
    // Stopping here ends the transfer: the stream has said what the test waited for.
    return (*state->done)(state->text) ? 0 : size * count;
}

} // namespace

// The text comes back alike whether done was satisfied, the time ran out or the connection failed,
// so the caller has to check its content.
std::string HttpClient::stream(const std::string& path, const std::vector<std::string>& headers,
                               const std::function<bool(const std::string&)>& done,
                               const std::function<void(const std::string&)>& on_data,
                               long limit_seconds) {
    StreamState state{{}, &done, &on_data};
    std::multimap<std::string, std::string> ignored;
    CURL* curl = curl_;
    curl_easy_setopt(curl, CURLOPT_URL, (base_ + path).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, stream_data);
    // This address is of a local; the next request sets its own target before it runs.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collect_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ignored);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limit_seconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_slist* list = nullptr;
    for (const std::string& h : headers) {
        list = curl_slist_append(list, h.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    return state.text;
}

// Works byte by byte: '&' is 0x26, so it becomes "%26", and a blank becomes "%20", not '+'. The
// unsigned char keeps c >> 4 within 0 to 15 for bytes above 127.
std::string form_value(const std::string& text) {
    std::string out;
    static const char digits[] = "0123456789ABCDEF";
    for (const unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

} // namespace qorvex::test
