#pragma once

// The event lines of one session folder as the console serves them: pages read from the
// published pieces on demand (the last lines, the lines before or after one), and a follower that
// notices new pieces and session restarts. Nothing keeps more lines than one answer holds.

#include <optional>
#include <string>
#include <vector>

namespace qorvex::web {

struct EventLine {
    std::string id; // GENERATION.PIECE.LINE
    int piece = 0;
    int line = 0;
    std::string time; // "dd/mm/yyyy hh:mm:ss"; empty for a continuation
    std::string task;
    std::string message;
    bool progress = false;
    bool error = false;
    bool continuation = false; // a line that is not structured: it continues the one before
};

struct LineCursor {
    std::string generation;
    int piece = 0; // 0: before the first line
    int line = 0;  // kWholePiece: after the whole piece
};

// A piece never changes once published: a follower that read one to its end need not read it
// again.
inline constexpr int kWholePiece = 2147483647;

// "GEN.PIECE.LINE"; nullopt when malformed.
std::optional<LineCursor> parse_line_id(const std::string& id);

// Which run of the session the pieces belong to: the identity of its first piece, which a
// restart deletes and writes anew. "0" while there is no piece.
std::string session_generation(const std::string& session_folder);

// The number of pieces published (they are numbered without gaps from 1).
int piece_count(const std::string& session_folder);

struct EventPage {
    std::string generation;
    std::vector<EventLine> lines; // oldest first
    bool more_before = false;
    bool restarted = false; // `after` named an older run: the lines are the new run's
    std::string error;      // a piece that could not be read; the lines read still count
};

inline constexpr int kDefaultEventLimit = 500;
inline constexpr int kMaxEventLimit = 5000;

// The last `limit` lines (of `task` when not empty), before `before` when given.
EventPage read_last_lines(const std::string& session_folder, const std::string& task,
                          const std::optional<LineCursor>& before, int limit);
// The lines after `after` (of `task` when not empty), at most `limit`.
EventPage read_lines_after(const std::string& session_folder, const std::string& task,
                           const LineCursor& after, int limit);

} // namespace qorvex::web
