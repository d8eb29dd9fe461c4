/*
 * Moves an upload's body into its writer, either on the calling thread or through two threads that
 * pass a fixed set of blocks around, depending on the expected size. In the two-thread case the
 * caller takes a free block, fills it from the body and submits it; the worker writes it and puts
 * it back among the free ones. One mutex guards both queues and both flags. Only the caller
 * touches the body, and only the worker touches the writer until it is joined.
 */
#include "server/upload_receiver.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace qorvex::server {

namespace {

constexpr std::size_t block_bytes = 1 << 20;
// Four blocks of 1 MiB cap a pipelined upload at 4 MiB of buffers; once all are in use the
// receiver waits for the writer.
constexpr std::size_t block_count = 4;
// Below this a second thread costs more than it saves.
constexpr std::int64_t pipelined_from = 4 * static_cast<std::int64_t>(block_bytes);

// Call it only after a read has returned 0: without a fault, a body that is not finished counts as
// cut short.
ReceiveResult fault_of(const BodyReader& body) {
    switch (body.fault()) {
    case BodyReader::Fault::malformed:
        return ReceiveResult::malformed;
    case BodyReader::Fault::too_long:
        return ReceiveResult::too_long;
    default:
        return body.finished() ? ReceiveResult::ok : ReceiveResult::cut_short;
    }
}

// Fills block from the body; false at the body's end or on a fault (filled may still be > 0).
bool fill(BodyReader& body, std::vector<char>& block, std::size_t& filled) {
    filled = 0;
    while (filled < block.size()) {
        std::size_t n = body.read(block.data() + filled, block.size() - filled);
        if (n == 0) {
            return false;
        }
        filled += n;
    }
    return true;
}

// The lower clamp of 1 keeps the loop moving: an empty block would make fill return true with
// nothing read, for ever. A body longer than expected just takes more rounds.
ReceiveResult receive_inline(BodyReader& body, ContentWriter& writer, std::int64_t expected) {
    // Sized for the body, so a small upload neither allocates nor clears a large buffer.
    std::vector<char> block(static_cast<std::size_t>(
        std::clamp<std::int64_t>(expected, 1, static_cast<std::int64_t>(block_bytes))));
    for (;;) {
        std::size_t filled = 0;
        bool more = fill(body, block, filled);
        // Bytes that came before a fault are still written, so the writer may hold part of a body
        // whose result is not ok.
        if (filled > 0 && !writer.write(block.data(), filled)) {
            return ReceiveResult::write_failed;
        }
        if (!more) {
            return fault_of(body);
        }
    }
}

// Blocks travel from the receiving thread to the writing thread and back.
class Pipeline {
public:
    explicit Pipeline(ContentWriter& writer) : writer_(writer) {
        for (std::size_t i = 0; i < block_count; ++i) {
            free_.emplace_back(block_bytes);
        }
        worker_ = std::thread([this] { write_loop(); });
    }
    // Joins the worker on early returns and exceptions too, since destroying a joinable
    // std::thread ends the process.
    ~Pipeline() { finish(); }

    // A block to fill; empty when the writer has failed.
    std::vector<char> take_free() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !free_.empty() || failed_; });
        if (failed_) {
            return {};
        }
        auto block = std::move(free_.front());
        free_.pop_front();
        return block;
    }
    void submit(std::vector<char> block, std::size_t filled) {
        std::lock_guard lock(mutex_);
        full_.emplace_back(std::move(block), filled);
        changed_.notify_all();
    }
    // Waits until every submitted block is written; false when a write failed.
    bool finish() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
            changed_.notify_all();
        }
        if (worker_.joinable()) {
            worker_.join();
        }
        // Read without the lock, because the join has ended the one thread that sets it.
        return !failed_;
    }

private:
    void write_loop() {
        for (;;) {
            std::pair<std::vector<char>, std::size_t> item;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !full_.empty() || closed_; });
                // Testing the queue rather than closed_ lets blocks submitted before the close
                // still be written.
                if (full_.empty()) {
                    return;
                }
                item = std::move(full_.front());
                full_.pop_front();
            }
            // Written outside the lock, so the receiver can submit and take blocks meanwhile.
            bool ok = writer_.write(item.first.data(), item.second);
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(item.first));
            if (!ok) {
                failed_ = true;
                full_.clear();
            }
            changed_.notify_all();
            if (!ok) {
                return;
            }
        }
    }

    ContentWriter& writer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> free_;
    std::deque<std::pair<std::vector<char>, std::size_t>> full_;
    bool closed_ = false;
    bool failed_ = false;
    std::thread worker_;
};

ReceiveResult receive_pipelined(BodyReader& body, ContentWriter& writer) {
    Pipeline pipeline(writer);
    for (;;) {
        auto block = pipeline.take_free();
        if (block.empty()) {
            return ReceiveResult::write_failed;
        }
        std::size_t filled = 0;
        bool more = fill(body, block, filled);
        if (filled > 0) {
            pipeline.submit(std::move(block), filled);
        }
        if (!more) {
            break;
        }
    }
    // Finishing comes first: ok may be returned only once the queued blocks are written, and a
    // failed write outranks a fault in the body.
    if (!pipeline.finish()) {
        return ReceiveResult::write_failed;
    }
    return fault_of(body);
}

} // namespace

ReceiveResult receive_body(BodyReader& body, ContentWriter& writer, std::int64_t expected_size) {
    if (expected_size < pipelined_from) {
        return receive_inline(body, writer, expected_size);
    }
    return receive_pipelined(body, writer);
}

} // namespace qorvex::server
