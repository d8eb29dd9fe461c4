/*
 * Runs a Python mail server as a child process and reads back what it stored on disk. The child
 * reports its port through a file, which the constructor waits for; a port of 0 means it did not
 * start. Each message is a folder holding envelope, raw text, headers, body and attachments,
 * parsed afresh on every request.
 */
#include "support/smtp_server.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/file_text.h"

namespace qorvex::test {

namespace fs = std::filesystem;

namespace {

// Changes ASCII letters only, whatever the locale, which is enough for header names.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// The attachments folder must exist even for a mail without any, since iterating over a missing
// one throws here.
ReceivedMail read_mail(const fs::path& folder) {
    ReceivedMail mail;
    std::istringstream envelope(read_text((folder / "envelope.txt").string()));
    for (std::string line; std::getline(envelope, line);) {
        const std::size_t open = line.find('<');
        const std::string address = line.substr(open + 1, line.size() - open - 2);
        if (line.rfind("MAIL FROM:", 0) == 0) {
            mail.mail_from = address;
        } else {
            mail.recipients.push_back(address);
        }
    }
    mail.raw = read_text((folder / "message.eml").string());
    std::istringstream headers(read_text((folder / "headers.txt").string()));
    for (std::string line; std::getline(headers, line);) {
        // Splits at the first ": ", so a value may contain more of them; lines without one are
        // skipped.
        const std::size_t colon = line.find(": ");
        if (colon != std::string::npos) {
            mail.headers.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
    }
    mail.body = read_text((folder / "body.txt").string());
    for (const auto& entry : fs::directory_iterator(folder / "attachments")) {
        mail.attachments[entry.path().filename().string()] = read_text(entry.path().string());
    }
    return mail;
}

} // namespace

std::string ReceivedMail::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (lower(key) == lower(name)) {
            return value;
        }
    }
    return {};
}

// Tells a header that is present but empty from a missing one, which header() cannot.
bool ReceivedMail::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return lower(h.first) == lower(name); });
}

SmtpServer& SmtpServer::shared() {
    static SmtpServer server;
    return server;
}

// dir_ is declared before store_, so the folder exists when the path is built from it.
SmtpServer::SmtpServer() : store_((dir_.path() / "mail").string()) {
    const std::string port_file = (dir_.path() / "port").string();
    const std::string script = std::string(QORVEX_SOURCE_DIR) + "/tests/support/smtp_server.py";
    if (platform::start_process({"/usr/bin/python3", script, port_file, store_}, {}, child_) != 0) {
        return;
    }
    // Waits up to 200 times 50 ms, about ten seconds, and gives up early when the child is no
    // longer running.
    for (int i = 0; i < 200 && child_.running(); ++i) {
        std::ifstream in(port_file);
        if (in >> port_) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        child_.wait_for(std::chrono::milliseconds(0));
    }
    // A failed start leaves the port at 0, which running() reports as false.
    port_ = 0;
}

// Runs before the members are destroyed, so the child is told to stop before its folder is
// removed.
SmtpServer::~SmtpServer() {
    child_.terminate();
}

std::vector<ReceivedMail> SmtpServer::messages() const {
    std::vector<fs::path> folders;
    std::error_code ec;
    // With the error code, a store folder that does not exist yet gives an empty list instead of
    // an exception.
    for (const auto& entry : fs::directory_iterator(store_, ec)) {
        if (entry.path().extension() != ".tmp") {
            folders.push_back(entry.path());
        }
    }
    // Directory order is unspecified; the order of arrival comes from sorting the folder names.
    std::sort(folders.begin(), folders.end());
    std::vector<ReceivedMail> mails;
    for (const fs::path& folder : folders) {
        mails.push_back(read_mail(folder));
    }
    return mails;
}

// Removes .tmp folders too, although messages() passes over them.
void SmtpServer::clear() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(store_, ec)) {
        fs::remove_all(entry.path(), ec);
    }
}

} // namespace qorvex::test
