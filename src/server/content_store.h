#pragma once

#include <chrono>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace qorvex::server {

// One upload on its way in: bytes go to a temporary file that nobody else sees; commit makes
// it durable and gives it its content id.
class ContentWriter {
public:
    virtual ~ContentWriter() = default;
    virtual bool write(const char* data, std::size_t size) = 0;
    virtual std::int64_t written() const = 0;
    virtual std::string sha256_hex() = 0;
    // Flushes, syncs and renames the file into the store; returns the content id, or empty on
    // failure (the temporary file is then gone).
    virtual std::string commit() = 0;
    // Drops the temporary file; also done by the destructor when not committed.
    virtual void abort() = 0;
};

class ContentStore {
public:
    virtual ~ContentStore() = default;
    virtual std::unique_ptr<ContentWriter> begin_write() = 0;
    virtual std::unique_ptr<std::istream> open(const std::string& content_id) = 0;
    virtual bool remove(const std::string& content_id) = 0;
    // Removes temporary files of broken uploads and content that no row in keep names, when last
    // written at least min_age ago: on a folder that other instances share, a younger temporary
    // file may be an upload in progress there, and younger content one whose row is on its way.
    // Stops at until, having looked at part of the folder: a folder too large for one sweep is
    // covered by the next ones, which begin elsewhere.
    virtual std::size_t sweep(const std::vector<std::string>& keep,
                              std::chrono::milliseconds min_age,
                              std::chrono::steady_clock::time_point until =
                                  std::chrono::steady_clock::time_point::max()) = 0;
};

} // namespace qorvex::server
