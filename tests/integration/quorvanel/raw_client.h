#pragma once

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <string>
#include <utility>

#include "server_fixture.h"

namespace qorvex::test {

// Requests no control would send, straight over TLS.
class RawClient {
public:
    // before_tls: bytes sent ahead of the handshake, as a load balancer's PROXY header.
    explicit RawClient(int port = shared().server->port(), const std::string& before_tls = {})
        : tls_(asio::ssl::context::tls_client), stream_(io_, tls_) {
        tls_.load_verify_file(shared().cert.cert_file);
        stream_.set_verify_mode(asio::ssl::verify_peer);
        stream_.lowest_layer().connect(
            {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        if (!before_tls.empty()) {
            asio::write(stream_.next_layer(), asio::buffer(before_tls));
        }
        stream_.handshake(asio::ssl::stream_base::client);
    }
    // Sends text and returns the answer's Quorvanel-Code and body (-1 when the server closed
    // without answering).
    // Sends text without waiting for an answer.
    void send(const std::string& text) { asio::write(stream_, asio::buffer(text)); }
    std::pair<int, std::string> exchange(const std::string& text, bool close_after = false) {
        send(text);
        if (close_after) {
            asio::error_code ec;
            stream_.lowest_layer().shutdown(asio::ip::tcp::socket::shutdown_send, ec);
        }
        std::string answer;
        asio::error_code ec;
        char buffer[4096];
        while (answer.find("\r\n\r\n") == std::string::npos ||
               answer.size() < answer.find("\r\n\r\n") + 4 + content_length(answer)) {
            std::size_t n = stream_.read_some(asio::buffer(buffer), ec);
            if (ec) {
                break;
            }
            answer.append(buffer, n);
        }
        last_ = answer;
        auto at = answer.find("Quorvanel-Code: ");
        if (at == std::string::npos) {
            return {-1, answer};
        }
        auto head_end = answer.find("\r\n\r\n");
        return {std::stoi(answer.substr(at + 16)), answer.substr(head_end + 4)};
    }

    // The whole of the last answer, status line included.
    const std::string& last_answer() const { return last_; }

private:
    static std::size_t content_length(const std::string& head) {
        auto at = head.find("Content-Length: ");
        return at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
    }
    asio::io_context io_;
    asio::ssl::context tls_;
    asio::ssl::stream<asio::ip::tcp::socket> stream_;
    std::string last_;
};

// extra holds whole header lines, each with its own line end, because the blank line follows it
// directly.
inline std::string post(const std::string& path, const std::string& body,
                        const std::string& extra = {}) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           extra + "\r\n" + body;
}

} // namespace qorvex::test
