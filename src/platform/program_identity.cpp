/*
 * Tells which program is running: its path and folder from /proc, its arguments, and its version.
 * record_arguments stores the words under a mutex; arguments() returns a copy of them or falls
 * back to the kernel's record. The version text sits behind a marker in one fixed-size array, from
 * which program_version reads it back.
 */
#include "platform/program_identity.h"

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <mutex>
#include <string_view>
#include <unistd.h>

#include "platform/build_version.h"

namespace qorvex::platform {
namespace {

// The marker takes 18 characters and four int parts with three dots at most 43, so 61 of the 64
// are used at worst and a terminating zero remains.
constexpr std::size_t kStampSize = 64;

constexpr std::array<char, kStampSize> make_version_stamp() {
    std::array<char, kStampSize> stamp{};
    std::size_t n = 0;
    for (const char* p = kVersionStampPrefix; *p != '\0'; ++p) {
        stamp[n++] = *p;
    }
    const std::array<int, 4> parts = {build::kMajor, build::kMinor, build::kRelease, build::kBuild};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            stamp[n++] = '.';
        }
        std::array<char, 12> digits{};
        std::size_t count = 0;
        int value = parts[i];
        // Digits come out lowest first, so 120 is stored as 0, 2, 1 and the next loop writes it
        // backwards. Testing at the end lets a part of 0 still give one digit.
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0);
        while (count > 0) {
            stamp[n++] = digits[--count];
        }
    }
    return stamp;
}

std::mutex g_arguments_mutex;
bool g_arguments_recorded = false;
std::vector<std::string> g_arguments;

std::vector<std::string> kernel_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word, '\0');) {
        words.push_back(word);
    }
    // The kernel's list begins with the program name, which record_arguments leaves out too, so
    // both sources give the same shape.
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

} // namespace

// The stamp lives in this file because every program records its arguments at start-up, which
// links this file, and so the stamp, into every program of the suite. Another program reads it
// from the file the way a version resource would be read (see file_version.h).
extern const std::array<char, kStampSize> qorvex_version_stamp;
const std::array<char, kStampSize> qorvex_version_stamp = make_version_stamp();

std::string program_path() {
    static const std::string path = [] {
        std::array<char, PATH_MAX + 1> buffer{};
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
        // readlink writes no terminator, so the length must come from its result.
        return n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
    }();
    return path;
}

std::string program_folder() {
    const std::string path = program_path();
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {};
    }
    // "/opt/app/tool" gives "/opt/app", while "/tool" gives "/" because cutting at position 0
    // would leave nothing.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void record_arguments(int argc, const char* const* argv) {
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        words.emplace_back(argv[i] == nullptr ? "" : argv[i]);
    }
    const std::lock_guard lock(g_arguments_mutex);
    g_arguments = std::move(words);
    g_arguments_recorded = true;
}

std::vector<std::string> arguments() {
    {
        const std::lock_guard lock(g_arguments_mutex);
        // The flag decides, not the list's size: a program recorded without arguments must yield
        // an empty list.
        if (g_arguments_recorded) {
            return g_arguments;
        }
    }
    return kernel_arguments();
}

std::string program_version() {
    const char* begin = qorvex_version_stamp.data() + std::string_view(kVersionStampPrefix).size();
    const char* end = qorvex_version_stamp.data() + qorvex_version_stamp.size();
    return std::string(begin, std::find(begin, end, '\0'));
}

} // namespace qorvex::platform
