#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qorvex::test {

// Receives what the process writes to the system log, by listening on /dev/log itself. Only
// possible where no log daemon owns that socket and the test may create it (as root); available()
// says whether it could, and a test that needs it skips otherwise. Entries of other processes
// arrive too: look for the test's own marker.
class SyslogCapture {
public:
    SyslogCapture();
    ~SyslogCapture();
    SyslogCapture(const SyslogCapture&) = delete;
    SyslogCapture& operator=(const SyslogCapture&) = delete;

    bool available() const { return fd_ >= 0; }
    // The entries received so far that contain the text, waiting up to a second for at least
    // `expected` of them.
    std::vector<std::string> entries_with(const std::string& text, std::size_t expected = 1);

private:
    void receive();

    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

} // namespace qorvex::test
