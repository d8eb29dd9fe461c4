#pragma once

// The demonstration's two agents on the test binary's quorvaneld: scripts/demo.sh writes their
// configuration (ANA sends to BETA) into a demo folder, and the real qorvex program runs each side
// as the demo runs it.

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "support/temp_dir.h"

namespace qorvex::test {

class DemoAgents {
public:
    // Writes the configuration through the demo script for the service at port (0: the test
    // binary's shared server), each side working on slots files at once; fails the test when it
    // cannot.
    explicit DemoAgents(int port = 0, int slots = 1);
    ~DemoAgents();

    std::string folder() const { return demo_; }
    std::string outbox() const { return demo_ + "/envia/saida/"; }
    std::string sent() const { return demo_ + "/envia/enviados/"; }
    std::string inbox() const { return demo_ + "/recebe/entrada/"; }
    std::string sender_log() const { return demo_ + "/envia/data/Eventos1.log"; }
    std::string receiver_log() const { return demo_ + "/recebe/data/Eventos0.log"; }
    std::string error_log() const { return demo_ + "/envia/data/Erros.log"; }

    void start_sender();
    void start_receiver();
    platform::ChildProcess& sender() { return sender_; }
    // Asks a side to stop through its run-control file and waits for it; true when it ended.
    bool stop(platform::ChildProcess& agent, const std::string& side);
    bool stop_sender() { return stop(sender_, "envia"); }
    bool stop_receiver() { return stop(receiver_, "recebe"); }
    platform::ChildProcess& receiver() { return receiver_; }

private:
    void start(platform::ChildProcess& agent, const std::string& side);

    TempDir dir_;
    std::string demo_;
    platform::ChildProcess sender_;
    platform::ChildProcess receiver_;
};

// The files waiting at the service for BETA whose names match the mask: ISN and name, in entry
// order.
std::vector<std::pair<std::int64_t, std::string>> waiting_for_beta(const std::string& mask);

// Whether two files hold the same bytes, read in pieces.
bool same_content(const std::string& a, const std::string& b);

} // namespace qorvex::test
