/*
 * Keeps each upload as a file below objects/, in a folder named by the first two digits of its
 * random identifier. begin_write hands out a FolderWriter, which fills a .part file, hashes and
 * counts the bytes as they pass, and on commit syncs the file and renames it to its bare
 * identifier; a writer dropped before that removes its file. open and remove check an identifier's
 * form before path_of turns it into a path. sweep deletes old files that no row names and stops
 * when its time is up.
 */
#include "server/folder_content_store.h"

#include <algorithm>
#include <fstream>
#include <openssl/rand.h>
#include <set>
#include <vector>

#include "platform/durable_files.h"
#include "platform/owner_only.h"
#include "quorvanel/digest.h"
#include "server/log.h"
#include "server/service_metrics.h"

namespace qorvex::server {

namespace fs = std::filesystem;

namespace {

// Exactly 32 lower-case hex digits, so a name with a slash or a dot never gets from open or remove
// into path_of. An upload's "<32 hex>.part" has 37 characters and is refused as well.
bool is_content_id(const std::string& id) {
    if (id.size() != 32) {
        return false;
    }
    for (char c : id) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Creates folder (and its missing parents) and leaves it the owner's alone.
bool make_private_folder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Also runs for a folder that already existed, so its rights are narrowed on each call. The
    // result is this step's alone; ec just keeps create_directories from throwing on a file system
    // error.
    return platform::restrict_to_owner(folder.string()) == 0;
}

// Writes beside where the content will lie, under its identifier chosen now: the rename that
// makes it whole stays within one folder, and uploads spread over the content's 256 folders
// instead of all meeting in one (each folder's lock, and the file system's lock on renames
// from one folder to another, are what several instances on one store would queue for).
class FolderWriter final : public ContentWriter {
public:
    // Members are initialized in declaration order, which this relies on: id_ before temp_, temp_
    // before out_. The folder is made inside out_'s initializer because the stream cannot create a
    // file in a missing folder. Nothing is reported here: trouble shows as a failed stream, so the
    // first write returns false.
    FolderWriter(FolderContentStore& store, std::string id)
        : store_(store), id_(std::move(id)), temp_(store_.path_of(id_).string() + ".part"),
          out_((make_private_folder(temp_.parent_path()), temp_), std::ios::binary) {
        // Inside the store's private folders, so never readable by others in between.
        if (out_ && platform::restrict_to_owner(temp_.string()) != 0) {
            // close does not clear this bit, so write_out still sees it and refuses to commit.
            out_.setstate(std::ios::failbit);
        }
    }
    ~FolderWriter() override { abort(); }

    bool write(const char* data, std::size_t size) override {
        out_.write(data, static_cast<std::streamsize>(size));
        // Hash and count take in what was handed over even when the stream has failed, so they
        // describe the file only while write returns true. Bytes may still lie in the stream's
        // buffer: a full disk can show as late as the close in write_out.
        hash_.update(data, size);
        written_ += static_cast<std::int64_t>(size);
        return static_cast<bool>(out_);
    }
    std::int64_t written() const override { return written_; }
    std::string sha256_hex() override {
        // Kept from the first call on: bytes written afterwards no longer change the answer, so
        // ask after the last write.
        if (digest_.empty()) {
            digest_ = hash_.hex_digest();
        }
        return digest_;
    }

    std::string commit() override {
        // The time covers close, sync and rename together; an empty identifier is counted as a
        // failure.
        const auto began = std::chrono::steady_clock::now();
        std::string id = write_out();
        service_metrics().store(StoreStep::commit, seconds_since(began), id.empty());
        return id;
    }

    std::string write_out() {
        // The order matters: close passes the stream's buffer to the system, the sync brings it to
        // disk, and only then does the file get its final name. Renaming first could leave a
        // half-written file under a valid identifier after a crash. The check after close also
        // catches earlier failed writes, as their error bits stay set.
        out_.close();
        if (out_.fail() || !platform::sync_file(temp_.string())) {
            log_line("cannot write or sync " + temp_.string());
            abort();
            return {};
        }
        const std::string& id = id_;
        fs::path target = store_.path_of(id);
        bool exists = false;
        // A file already at the target is never overwritten; that case ends like any other failed
        // move.
        if (!platform::rename_no_replace(temp_.string(), target.string(), exists)) {
            log_line("cannot move upload into " + target.string());
            abort();
            return {};
        }
        // The new name is an entry of the folder, not of the file, so the folder needs its own
        // sync for the name to survive a power cut.
        platform::sync_folder(target.parent_path().string());
        committed_ = true;
        return id;
    }

    // Reached from write_out's failures, from callers and from the destructor; the two flags let
    // it act once, and not after a commit. The stream is closed before the removal because Windows
    // does not delete a file that is still open this way.
    void abort() override {
        if (!committed_ && !aborted_) {
            aborted_ = true;
            out_.close();
            std::error_code ec;
            fs::remove(temp_, ec);
        }
    }

private:
    FolderContentStore& store_;
    std::string id_;
    fs::path temp_;
    std::ofstream out_;
    quorvanel::Sha256 hash_;
    std::string digest_;
    std::int64_t written_ = 0;
    bool committed_ = false;
    bool aborted_ = false;
};

} // namespace

std::string random_hex_id() {
    unsigned char raw[16];
    RAND_bytes(raw, sizeof raw);
    return quorvanel::to_hex(raw, sizeof raw);
}

FolderContentStore::FolderContentStore(fs::path root) : root_(std::move(root)) {
    // Stops at the first folder that cannot be made private. The constructor does not throw for
    // it, so ok() has to be asked.
    ok_ = make_private_folder(root_) && make_private_folder(root_ / "objects") &&
          make_private_folder(root_ / "tmp");
}

fs::path FolderContentStore::path_of(const std::string& id) const {
    // An identifier beginning "3fa0" lies in objects/3f/ under its full name. The form is not
    // checked here.
    return root_ / "objects" / id.substr(0, 2) / id;
}

std::unique_ptr<ContentWriter> FolderContentStore::begin_write() {
    return std::make_unique<FolderWriter>(*this, random_hex_id());
}

std::unique_ptr<std::istream> FolderContentStore::open(const std::string& id) {
    if (!is_content_id(id)) {
        return nullptr;
    }
    const auto began = std::chrono::steady_clock::now();
    // A missing file and an unreadable one both leave the stream failed and give null. The time
    // recorded is that of opening, not of reading.
    auto in = std::make_unique<std::ifstream>(path_of(id), std::ios::binary);
    service_metrics().store(StoreStep::open, seconds_since(began), !*in);
    if (!*in) {
        return nullptr;
    }
    return in;
}

bool FolderContentStore::remove(const std::string& id) {
    if (!is_content_id(id)) {
        return false;
    }
    std::error_code ec;
    // Also false when there was no such file.
    return fs::remove(path_of(id), ec);
}

std::size_t FolderContentStore::sweep(const std::vector<std::string>& keep,
                                      std::chrono::milliseconds min_age,
                                      std::chrono::steady_clock::time_point until) {
    std::set<std::string> wanted(keep.begin(), keep.end());
    const auto newest = fs::file_time_type::clock::now() - min_age;
    const auto old_enough = [&](const fs::directory_entry& entry) {
        std::error_code time_ec;
        auto written = entry.last_write_time(time_ec);
        // With a min_age of one hour, a file written 61 minutes ago may go and one written 59
        // minutes ago stays. A file whose time cannot be read stays too, unless min_age is zero,
        // which makes everything old enough.
        return min_age.count() == 0 || (!time_ec && written <= newest);
    };
    const auto out_of_time = [&] { return std::chrono::steady_clock::now() >= until; };
    std::size_t removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_ / "tmp", ec)) {
        if (out_of_time()) {
            return removed;
        }
        if (old_enough(entry) && fs::remove(entry.path(), ec)) {
            ++removed;
        }
    }
    // The content's folders from a random one on, so that sweeps cut short by their time
    // between them cover the whole store.
    std::vector<fs::path> folders;
    for (const auto& entry : fs::directory_iterator(root_ / "objects", ec)) {
        folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    if (!folders.empty()) {
        // Four hex digits give 0 to 65535. With 256 folders, "0103" is 259 and 259 % 256 is 3: the
        // sweep starts at the fourth folder and the first three come last.
        const auto first = std::stoul(random_hex_id().substr(0, 4), nullptr, 16) % folders.size();
        std::rotate(folders.begin(), folders.begin() + static_cast<std::ptrdiff_t>(first),
                    folders.end());
    }
    for (const auto& folder : folders) {
        // Content written before the store was kept private is narrowed on the way.
        platform::restrict_to_owner(folder.string());
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (out_of_time()) {
                return removed;
            }
            // An upload's .part name is no bare identifier, so it counts as unnamed and only its
            // age spares it.
            if (entry.is_regular_file() && wanted.count(entry.path().filename().string()) == 0) {
                if (old_enough(entry) && fs::remove(entry.path(), ec)) {
                    ++removed;
                }
            } else {
                // Reached by content that a row names and by entries that are not regular files;
                // unnamed files too young to go are left as they are.
                platform::restrict_to_owner(entry.path().string());
            }
        }
    }
    return removed;
}

} // namespace qorvex::server
