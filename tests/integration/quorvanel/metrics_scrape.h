#pragma once

// The service's metrics address as a scraper sees it.
#include <asio.hpp>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace qorvex::test {

// Sends text over plain TCP and reads until the server closes.
inline std::string plain_exchange(int port, const std::string& text) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    asio::error_code ec;
    asio::write(socket, asio::buffer(text), ec);
    socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
    std::string answer;
    char buffer[4096];
    for (;;) {
        std::size_t n = socket.read_some(asio::buffer(buffer), ec);
        if (ec) {
            break;
        }
        answer.append(buffer, n);
    }
    return answer;
}

inline int status_of(const std::string& answer) {
    return answer.starts_with("HTTP/1.1 ") ? std::atoi(answer.c_str() + 9) : -1;
}

inline std::string scrape(int port) {
    const std::string answer = plain_exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(status_of(answer), 200) << answer;
    EXPECT_NE(answer.find("Content-Type: text/plain; version=0.0.4"), std::string::npos);
    const auto body = answer.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : answer.substr(body + 4);
}

// "name{labels}" -> value, of every sample line.
inline std::map<std::string, double> samples(const std::string& text) {
    std::map<std::string, double> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const auto space = line.rfind(' ');
        out[line.substr(0, space)] = std::stod(line.substr(space + 1));
    }
    return out;
}

} // namespace qorvex::test
