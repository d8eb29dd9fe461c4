#pragma once

// The real orbel-web program on a port the system picks, with a configuration, accounts made by
// its own "user add", agent data folders and a systemctl stand-in of the test's own; and an
// HTTP client over libcurl that keeps the session cookie as a browser does.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/process.h"
#include "support/scripted_systemctl.h"
#include "support/temp_dir.h"

namespace qorvex::test {

inline constexpr const char* kOperator = "ana";
inline constexpr const char* kViewer = "vera";
inline constexpr const char* kOperatorPassword = "senha-da-ana-123";
inline constexpr const char* kViewerPassword = "senha-da-vera-456";

struct WebOptions {
    // Lines added to the configuration ("folder = ...", "cert = ...").
    std::vector<std::string> conf;
    // Started as this user through setpriv (its files then made readable for it); empty: root.
    std::string run_as;
};

class WebConsoleProcess {
public:
    WebConsoleProcess();
    ~WebConsoleProcess();
    WebConsoleProcess(const WebConsoleProcess&) = delete;
    WebConsoleProcess& operator=(const WebConsoleProcess&) = delete;

    // A folder of the test's own (made readable for others when a run_as user needs it).
    std::string file(const std::string& name) const { return dir_.file(name); }
    const std::string& program() const { return program_; }
    const std::string& accounts() const { return accounts_; }
    ScriptedSystemctl& systemctl() { return systemctl_; }

    // Writes the configuration and starts the program; fails the test when it does not listen.
    void start(const WebOptions& options);
    // The base address, "http://127.0.0.1:PORT" (https with TLS).
    const std::string& base() const { return base_; }
    platform::ChildProcess& child() { return child_; }
    std::string log() const;

private:
    TempDir dir_;
    std::string program_;
    std::string accounts_;
    ScriptedSystemctl systemctl_;
    platform::ChildProcess child_;
    std::string base_;
};

struct HttpAnswer {
    long status = 0;
    std::multimap<std::string, std::string> headers; // names lower-cased
    std::string body;
    std::string error; // libcurl's, when no answer came
    std::string header(const std::string& name) const;
};

class HttpClient {
public:
    // ca_file: the certificate to trust for https.
    explicit HttpClient(std::string base, std::string ca_file = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpAnswer get(const std::string& path, const std::vector<std::string>& headers = {});
    HttpAnswer post(const std::string& path, const std::string& form,
                    const std::vector<std::string>& headers = {});
    // Logs on and keeps the session's CSRF token; the answer of the logon.
    HttpAnswer logon(const std::string& user, const std::string& password);
    const std::string& csrf() const { return csrf_; }
    // POST with the session's CSRF token.
    HttpAnswer act(const std::string& path, const std::string& form);

    // Reads /api/stream (or any path) until `done` says the text so far is enough, calling
    // `on_data` with it as it comes; gives up after limit_seconds. The text read.
    std::string stream(const std::string& path, const std::vector<std::string>& headers,
                       const std::function<bool(const std::string&)>& done,
                       const std::function<void(const std::string&)>& on_data = {},
                       long limit_seconds = 20);

private:
    HttpAnswer perform(const std::string& path, const std::string* form,
                       const std::vector<std::string>& headers);

    std::string base_;
    std::string ca_file_;
    void* curl_;
    std::string csrf_;
};

// URL-encodes a form value.
std::string form_value(const std::string& text);

} // namespace qorvex::test
