// qorvwatch: the service monitor that keeps the agent's service running.
#include "qorvwatch/watch_program.h"

int main(int argc, char** argv) {
    return qorvex::qorvwatch::run_watch_program(argc, argv);
}
