#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/untrusted_file.h"

namespace qorvex::quorvanel {

// Reads a file of a known size ahead of its sender on a thread of its own, hashing each block
// as it is read, so the sending thread (TLS) and the hashing run on two cores. The SHA-256 is
// that of exactly the bytes handed out.
class ReadAheadHasher {
public:
    // Starts reading the open file from where it stands at once; failed() tells when it is not
    // open.
    ReadAheadHasher(platform::ReadOnlyFile file, std::int64_t size);
    ~ReadAheadHasher();
    ReadAheadHasher(const ReadAheadHasher&) = delete;
    ReadAheadHasher& operator=(const ReadAheadHasher&) = delete;

    // Up to capacity bytes of the file, in order; 0 once size bytes were handed out, or when
    // the file ended early or could not be read (failed()).
    std::size_t read(char* data, std::size_t capacity);
    bool failed() const;
    // Lower-case hex SHA-256 of the size bytes handed out; call once read() has returned 0
    // without failure.
    std::string hex_digest();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qorvex::quorvanel
