#pragma once

// The console's HTTP listener: plain on loopback or TLS, one thread per connection up to a
// bound, request heads parsed by quorvaneld's hardened parser. Handlers see whole requests with
// small bodies and answer whole responses, or take the connection over for an event stream.

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/channel.h"
#include "server/http_request.h"
#include "server/server_options.h"

namespace qorvex::web {

// Forms and logons are small; anything larger is not the console's page.
inline constexpr std::size_t kMaxBodyBytes = 8 * 1024;

struct WebRequest {
    server::HttpRequest http;
    std::string body;
    std::string peer; // the client's address
    bool tls = false;
};

struct WebResponse {
    int status = 200;
    std::string content_type = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Answers of the API are never cached; pages may be revalidated.
    bool no_store = true;
};

// The head every answer and every stream starts with: the status line, the security headers,
// the caller's headers. `length` < 0: no Content-Length (a stream, closed at its end).
std::string response_head(const WebResponse& response, bool tls, long long length, bool keep_alive);

class WebHandler {
public:
    virtual ~WebHandler() = default;
    // An answer, unless the request is a stream the handler takes over (then it writes on the
    // channel until the client leaves or `stopping` is set, and the connection closes).
    virtual WebResponse handle(const WebRequest& request) = 0;
    virtual bool is_stream(const WebRequest& request) = 0;
    // `client_gone` looks, without waiting, whether the client has closed its end.
    virtual void stream(const WebRequest& request, server::Channel& channel,
                        const std::atomic<bool>& stopping,
                        const std::function<bool()>& client_gone) = 0;
};

class WebServer {
public:
    // cert_file empty: plain HTTP.
    WebServer(WebHandler& handler, int max_connections);
    ~WebServer();

    // false with error when the certificate does not load or the address cannot be bound.
    bool listen(const server::ListenAddress& address, const std::string& cert_file,
                const std::string& key_file, std::string& error);
    unsigned short port() const;
    // Accepts until stop(); then waits for the connections to end.
    void run();
    // From any thread (a signal listener): the connections are shut, so run() returns at once
    // rather than after the clients' idle time.
    void stop();

private:
    void serve(asio::ip::tcp::socket socket);

    WebHandler& handler_;
    int max_connections_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::unique_ptr<asio::ssl::context> tls_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    int open_ = 0;
    // The connections' sockets, so a stop wakes the threads blocked on them.
    std::set<int> sockets_;
};

} // namespace qorvex::web
