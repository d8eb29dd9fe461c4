// quorvaneld: the Quorvanel file-exchange service, or its admin commands.
#include <iostream>
#include <string>
#include <vector>

#include "server/admin.h"
#include "server/server.h"
#include "shared/standard_options.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Tested before the standard options, so "quorvaneld admin --help" goes to run_admin and not
    // to the server's usage. The word "admin" itself is dropped from the arguments passed on.
    if (!args.empty() && args[0] == "admin") {
        return qorvex::server::run_admin({args.begin() + 1, args.end()}, std::cin, std::cout,
                                         std::cerr);
    }
    if (qorvex::answer_standard_option(args, "quorvaneld", qorvex::server::server_usage(),
                                       std::cout)) {
        return 0;
    }
    qorvex::server::ServerOptions options;
    std::string error;
    // Options are parsed before any Server exists, so a bad command line ends with code 2 without
    // constructing one.
    if (!qorvex::server::parse_server_options(args, options, error)) {
        std::cerr << "quorvaneld: " << error << "\n(quorvaneld --help lists the options)\n";
        return 2;
    }
    return qorvex::server::Server(options).run();
}
