#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>

#include "quorvanel/client_config.h"
#include "quorvanel/http_client.h"
#include "quorvanel/records.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"

namespace qorvex::test {

// The service's requests sent one by one, as a client that is not the control would.
class Client {
public:
    explicit Client(int port, const std::filesystem::path& work = shared().work)
        : session_(quorvanel::load_client_config(client_config(work, "raw", port, shared().cert))) {
    }

    int logon(const std::string& user, const std::string& password,
              const std::string& context = "ACME") {
        quorvanel::Json body{{"context", context}, {"user", user}, {"password", password}};
        auto [code, answer] = call("POST", "/v1/session", body.dump());
        if (code == quorvanel::rc::ok) {
            token_ = answer["token"];
        }
        return code;
    }
    // held: how long the service may keep the answer (a listing that waits).
    std::pair<int, quorvanel::Json> call(const std::string& method, const std::string& path,
                                         const std::string& body = {},
                                         std::chrono::milliseconds held = {}) {
        quorvanel::Transfer t;
        t.method = method;
        t.path = path;
        t.body = body;
        t.held = held;
        if (!token_.empty()) {
            t.headers.push_back("Authorization: Bearer " + token_);
        }
        if (!body.empty()) {
            t.headers.push_back("Content-Type: application/json");
        }
        auto reply = session_.perform(t);
        return {reply.code, quorvanel::parse_json(reply.body)};
    }
    const std::string& token() const { return token_; }
    // Sends a token another client was given (by another instance, say).
    void use_token(const std::string& token) { token_ = token; }

private:
    quorvanel::CurlSession session_;
    std::string token_;
};

} // namespace qorvex::test
