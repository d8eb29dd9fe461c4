// Holds many TLS connections open against quorvaneld, as a crowd of idle and slow clients would:
// half idle after their handshake, half sending a request head one byte every 5 s. A connection
// the server closes is opened again at once, so the slow half keeps handshaking after every head
// deadline. Prints "ready" once nine in ten are open at the same time, then a line every 10 s with
// how many are open and how many were reopened. Driven by slow_connections.sh.
//
// One thread and one event loop: the holder must cost far less than the server it loads, or the
// benchmark measures the holder.
//
// Usage: slow_holder <port> <count> <ca-file>
#include <asio.hpp>
#include <asio/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace std::chrono_literals;
using tls_stream = asio::ssl::stream<asio::ip::tcp::socket>;

struct Crowd {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    asio::ip::tcp::endpoint server;
    long open = 0;
    long reopened = 0;
};

// One client of the crowd: connects, handshakes, then idles or drips until the server ends it,
// and starts over after a short pause when a connection fails.
class Holder : public std::enable_shared_from_this<Holder> {
public:
    Holder(Crowd& crowd, bool slow) : crowd_(crowd), slow_(slow), timer_(crowd.io) {}

    void start() {
        stream_ = std::make_unique<tls_stream>(crowd_.io, crowd_.tls);
        auto self = shared_from_this();
        stream_->lowest_layer().async_connect(crowd_.server, [self](asio::error_code ec) {
            if (ec) {
                return self->retry_later();
            }
            self->stream_->async_handshake(asio::ssl::stream_base::client,
                                           [self](asio::error_code ec2) {
                                               if (ec2) {
                                                   return self->retry_later();
                                               }
                                               self->opened();
                                           });
        });
    }

private:
    static constexpr char head_[] = "GET /v1/templates HTTP/1.1\r\nX-Slow: ";

    void opened() {
        ++crowd_.open;
        read();
        if (slow_) {
            write(head_, sizeof head_ - 1);
        }
    }

    // Whatever the server says is dropped; the read ending is how the end of the connection is
    // seen.
    void read() {
        auto self = shared_from_this();
        stream_->async_read_some(asio::buffer(sink_), [self](asio::error_code ec, std::size_t) {
            if (ec) {
                return self->closed();
            }
            self->read();
        });
    }

    void write(const char* data, std::size_t size) {
        auto self = shared_from_this();
        asio::async_write(*stream_, asio::buffer(data, size),
                          [self](asio::error_code ec, std::size_t) {
                              if (ec || !self->slow_ || !self->alive_) {
                                  return;
                              }
                              self->timer_.expires_after(5s);
                              self->timer_.async_wait([self](asio::error_code ec2) {
                                  if (!ec2 && self->alive_) {
                                      self->write("a", 1);
                                  }
                              });
                          });
    }

    void closed() {
        alive_ = false;
        --crowd_.open;
        ++crowd_.reopened;
        timer_.cancel();
        asio::error_code ignored;
        stream_->lowest_layer().close(ignored);
        // The stream goes only after the pending handlers holding `self` ran.
        auto self = shared_from_this();
        asio::post(crowd_.io, [self] {
            self->alive_ = true;
            self->start();
        });
    }

    void retry_later() {
        timer_.expires_after(500ms);
        auto self = shared_from_this();
        timer_.async_wait([self](asio::error_code) { self->start(); });
    }

    Crowd& crowd_;
    bool slow_;
    bool alive_ = true;
    asio::steady_timer timer_;
    std::unique_ptr<tls_stream> stream_;
    char sink_[256];
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: slow_holder <port> <count> <ca-file>\n");
        return 2;
    }
    Crowd crowd;
    crowd.server = {asio::ip::make_address("127.0.0.1"),
                    static_cast<unsigned short>(std::atoi(argv[1]))};
    const long count = std::atol(argv[2]);
    crowd.tls.load_verify_file(argv[3]);
    crowd.tls.set_verify_mode(asio::ssl::verify_peer);

    // Opened in steps of 200 every 200 ms, so the server's accept queue never overflows.
    long started = 0;
    asio::steady_timer pacer(crowd.io);
    std::function<void()> next_step = [&] {
        for (int i = 0; i < 200 && started < count; ++i, ++started) {
            std::make_shared<Holder>(crowd, started % 2 == 1)->start();
        }
        if (started < count) {
            pacer.expires_after(200ms);
            pacer.async_wait([&](asio::error_code) { next_step(); });
        }
    };
    next_step();

    bool ready = false;
    asio::steady_timer report(crowd.io);
    auto last_report = std::chrono::steady_clock::now();
    std::function<void()> watch = [&] {
        if (!ready && crowd.open >= count * 9 / 10) {
            ready = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (std::chrono::steady_clock::now() - last_report >= 10s) {
            last_report = std::chrono::steady_clock::now();
            std::printf("open %ld reopened %ld\n", crowd.open, crowd.reopened);
            std::fflush(stdout);
        }
        report.expires_after(500ms);
        report.async_wait([&](asio::error_code) { watch(); });
    };
    watch();
    crowd.io.run();
}
