// Fills a transfer history database with rows as the agent writes them, for the console's
// benchmark: history_fill DATABASE ROWS. Names are unique (BENCH0000001.TXT, ...), twenty tasks,
// the network kinds, one failure in fifty, spread over the last thirty days.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/history/history_writer.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: history_fill DATABASE ROWS\n");
        return 2;
    }
    const long rows = std::strtol(argv[2], nullptr, 10);
    qorvex::history::HistoryWriter writer;
    if (!writer.open(argv[1])) {
        std::fprintf(stderr, "history_fill: %s\n", writer.error().c_str());
        return 1;
    }
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t span = 30LL * 24 * 3600 * 1000;
    const char* kinds[] = {"TrUplEsp", "TrEntrad", "TrUplAvulsos", "TrEntradAvulsas"};
    for (long n = 0; n < rows; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "BENCH%07ld.TXT", n + 1);
        qorvex::history::HistoryRecord r;
        r.time_ms = now - span + span * n / rows;
        r.task = "TAREFA_" + std::to_string(n % 20);
        r.kind = kinds[n % 4];
        r.op = n % 2 == 0 ? "upload" : "download";
        r.file = std::string("/srv/troca/") + r.task + "/" + name;
        r.isn = 100000 + n;
        r.context = "ACME";
        r.sender = "LOJA" + std::to_string(n % 20);
        r.recipient = "CENTRAL";
        r.size = 1024 + n % 65536;
        r.duration_ms = 5 + n % 200;
        r.code = n % 50 == 49 ? 65 : 0;
        r.reason = r.code != 0 ? "Conexão recusada" : "";
        r.after = "move";
        if (!writer.add(r)) {
            std::fprintf(stderr, "history_fill: row %ld: %s\n", n, writer.error().c_str());
            return 1;
        }
    }
    writer.close();
    return 0;
}
