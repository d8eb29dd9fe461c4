#pragma once

// The configuration of the two agents of the demonstration: one sends the files dropped into its
// upload folder to the other user, one receives them into its input folder. Everything lives
// under one demo folder:
//   <demo>/envia/data/    data folder of the sending agent (general file, task, logs)
//   <demo>/envia/saida/   where files are dropped
//   <demo>/envia/enviados/ where they go once the service has them
//   <demo>/recebe/data/   data folder of the receiving agent
//   <demo>/recebe/entrada/ where the received files appear
// Passwords are stored coded, as the configuration forms store them.

#include <string>

namespace qorvex::agent {

struct DemoSetup {
    std::string folder; // the demo folder
    int port = 0;       // quorvaneld on 127.0.0.1, TLS
    std::string ca_file;
    std::string context;
    std::string sender;
    std::string sender_password;
    std::string receiver;
    std::string receiver_password;
    // How long each kind sleeps between activations (ms).
    int interval_ms = 2000;
    // Files in work at once on each side.
    int slots = 1;
};

// Writes both data folders and creates the working folders. Empty on success, else the reason.
std::string write_demo_setup(const DemoSetup& setup);

} // namespace qorvex::agent
