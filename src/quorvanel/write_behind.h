#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace qorvex::quorvanel {

// Hands a received body, in order, to a consumer (hash, decipher, write) on a thread of its own,
// in blocks of 1 MiB, so the receiving thread (TLS) and the consumer run on two cores. Bodies
// smaller than a block are consumed on the caller's thread: a thread would cost them more than
// it saves.
class WriteBehind {
public:
    // Consumes one piece; 0 to go on, or the code that ends the body.
    using Consumer = std::function<int(const char* data, std::size_t size)>;

    // expected_size: the body's announced size, which decides whether a thread is worth it.
    WriteBehind(Consumer consumer, std::int64_t expected_size);
    // Stops the consumer without waiting for what is still queued.
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Queues a piece; 0, or the consumer's code once it has failed (later pieces are dropped).
    int put(const char* data, std::size_t size);
    // Hands over what is left and waits until everything was consumed; 0 or the consumer's code.
    // After it the consumer is never called again.
    int finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace qorvex::quorvanel
