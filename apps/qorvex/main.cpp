// qorvex: the file-transfer agent.
#include "agent/core/agent_program.h"

int main(int argc, char** argv) {
    return qorvex::agent::run_agent_program(argc, argv);
}
