#pragma once

#include <filesystem>

#include "server/content_store.h"

namespace qorvex::server {

// Content as files: <root>/objects/<2 hex>/<32 hex>, an upload in progress beside it as
// <32 hex>.part. <root>/tmp/ held uploads in progress before; its leftovers are swept.
class FolderContentStore final : public ContentStore {
public:
    explicit FolderContentStore(std::filesystem::path root);
    bool ok() const { return ok_; }

    std::unique_ptr<ContentWriter> begin_write() override;
    std::unique_ptr<std::istream> open(const std::string& content_id) override;
    bool remove(const std::string& content_id) override;
    std::size_t sweep(const std::vector<std::string>& keep, std::chrono::milliseconds min_age,
                      std::chrono::steady_clock::time_point until =
                          std::chrono::steady_clock::time_point::max()) override;

    std::filesystem::path path_of(const std::string& content_id) const;

private:
    std::filesystem::path root_;
    bool ok_ = false;
};

// A random 32-hex-digit identifier.
std::string random_hex_id();

} // namespace qorvex::server
