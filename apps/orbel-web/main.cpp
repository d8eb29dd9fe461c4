// orbel-web: the web console of the agents on this machine, or its account commands.
#include <iostream>
#include <string>
#include <vector>

#include "shared/standard_options.h"
#include "web/web_program.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (qorvex::answer_standard_option(args, "orbel-web", qorvex::web::web_usage(), std::cout)) {
        return 0;
    }
    if (!args.empty() && args[0] == "user") {
        return qorvex::web::run_user_command(args, std::cin, std::cout, std::cerr);
    }
    return qorvex::web::run_web_server(args, std::cerr);
}
