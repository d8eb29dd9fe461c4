#pragma once

// A million-row transfer history for the benchmarks that read one: rows as the agent writes
// them (40 tasks, four kinds, one failure in 97), inserted in one transaction straight into the
// table the writer made, since the agent's row-by-row commits would make seeding take minutes
// and tell nothing about the reader.

#include <cstdint>
#include <sqlite3.h>
#include <string>

#include "shared/history/history_fold.h"

namespace qorvex::bench {

inline constexpr std::int64_t kHistoryRows = 1'000'000;
// The first row's time (ms since the epoch); each next row 400 ms later.
inline constexpr std::int64_t kHistoryStart = 1'767'225'600'000;
inline const char* const kHistoryKinds[] = {"TrUplEsp", "TrEntrad", "TrDownloadsFTP",
                                            "TrUploadsFTP"};

// Rows from (counting from 0) up to kHistoryRows into the open database; false when the commit
// failed.
inline bool add_history_rows(sqlite3* raw, std::int64_t from) {
    sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw,
                       "INSERT INTO history(time_ms, task, kind, op, file, name, isn, control, "
                       "size, duration_ms, code, after_op, name_upper, file_upper) "
                       "VALUES(?,?,?,?,?,?,?,?,?,?,?,'moved:/enviados/',?,?)",
                       -1, &insert, nullptr);
    for (std::int64_t i = from; i < kHistoryRows; ++i) {
        const std::string name = "pedido-" + std::to_string(i) + ".xml";
        const std::string task = "TAREFA" + std::to_string(i % 40);
        const std::string file = "/dados/" + task + "/saida/" + name;
        sqlite3_bind_int64(insert, 1, kHistoryStart + i * 400);
        sqlite3_bind_text(insert, 2, task.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, kHistoryKinds[i % 4], -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 4, i % 2 == 0 ? "upload" : "download", -1, SQLITE_STATIC);
        sqlite3_bind_text(insert, 5, file.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 6, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 7, 1000 + i);
        sqlite3_bind_int64(insert, 8, i);
        sqlite3_bind_int64(insert, 9, 20000 + i % 5000);
        sqlite3_bind_int64(insert, 10, 40 + i % 200);
        sqlite3_bind_int64(insert, 11, i % 97 == 0 ? 31 : 0);
        sqlite3_bind_text(insert, 12, history::folded(name).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 13, history::folded(file).c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace qorvex::bench
