// qorvex-demo: writes the configuration of the demonstration's two agents (see
// agent/core/config/demo_setup.h). The two passwords are read from standard input, one a line,
// never from the command line.
#include <iostream>
#include <string>

#include "agent/core/config/demo_setup.h"
#include "shared/text_numbers.h"

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::cerr << "usage: qorvex-demo DEMO_FOLDER PORT CA_FILE CONTEXT SENDER RECEIVER [SLOTS]\n"
                     "       (the sender's and the receiver's passwords on standard input)\n";
        return 2;
    }
    qorvex::agent::DemoSetup setup;
    setup.folder = argv[1];
    setup.port = qorvex::f_StrParaInt(argv[2]);
    setup.ca_file = argv[3];
    setup.context = argv[4];
    setup.sender = argv[5];
    setup.receiver = argv[6];
    if (argc == 8) {
        setup.slots = qorvex::f_StrParaInt(argv[7]);
        if (setup.slots < 1) {
            std::cerr << "qorvex-demo: SLOTS must be a whole number from 1\n";
            return 2;
        }
    }
    if (!std::getline(std::cin, setup.sender_password) ||
        !std::getline(std::cin, setup.receiver_password)) {
        std::cerr << "qorvex-demo: two passwords expected on standard input\n";
        return 2;
    }
    const std::string error = qorvex::agent::write_demo_setup(setup);
    if (!error.empty()) {
        std::cerr << "qorvex-demo: " << error << "\n";
        return 1;
    }
    return 0;
}
