#include "web/event_feed.h"

#include <cerrno>
#include <deque>
#include <functional>

#include "agent/core/status_snapshot.h"
#include "platform/file_identity.h"
#include "shared/piece_line.h"
#include "shared/status_paths.h"
#include "shared/status_reading.h"
#include "shared/text_escape.h"
#include "shared/text_numbers.h"

namespace qorvex::web {
namespace {

std::string piece_name(const std::string& folder, int n) {
    return folder + "/" + std::to_string(n) + kExtensaoPeca;
}

bool piece_exists(const std::string& folder, int n) {
    platform::FileIdentity identity;
    return platform::file_identity(piece_name(folder, n), identity) != ENOENT;
}

// One piece's lines, numbered from 1, each as the views show it, handed to `take` one by one
// so the caller keeps only what it needs.
void piece_lines(const std::string& folder, const std::string& generation, int piece,
                 std::string& error, const std::function<void(EventLine&&)>& take) {
    const StatusRead read = read_status_bytes(piece_name(folder, piece), kStatusPieceLimit);
    if (!read.ok()) {
        if (read.outcome != StatusReadOutcome::missing) {
            error = read.error;
        }
        return;
    }
    std::string_view text = read.text;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (raw.ends_with('\r')) {
            raw.remove_suffix(1);
        }
        ++number;
        const std::string cut = cut_display_line(raw);
        const LinhaEvento parsed = f_AnalisaLinha(cut);
        EventLine line;
        line.piece = piece;
        line.line = number;
        line.id = generation + "." + std::to_string(piece) + "." + std::to_string(number);
        line.continuation = !parsed.estruturada;
        line.progress = parsed.progresso;
        line.time = std::string(parsed.data);
        line.task = f_TrocaControles(parsed.tarefa, "|");
        line.message = f_TrocaControles(parsed.mensagem, "|");
        line.error = !line.progress && agent::status_text_is_error(line.message);
        take(std::move(line));
    }
}

// Whether a line belongs to the task's view (continuations go with the line they continue);
// every line when the task is empty.
bool in_view(const EventLine& line, const std::string& task, bool& previous_kept) {
    if (task.empty()) {
        return true;
    }
    previous_kept = line.continuation ? previous_kept : line.task == task;
    return previous_kept;
}

} // namespace

std::optional<LineCursor> parse_line_id(const std::string& id) {
    const auto first = id.find('.');
    const auto second = first == std::string::npos ? first : id.find('.', first + 1);
    if (second == std::string::npos || first == 0) {
        return std::nullopt;
    }
    const auto piece = parse_int64(std::string_view(id).substr(first + 1, second - first - 1));
    const auto line = parse_int64(std::string_view(id).substr(second + 1));
    if (!piece || !line || *piece < 0 || *line < 0 || *piece > 1'000'000'000 ||
        (*line > 1'000'000'000 && *line != kWholePiece)) {
        return std::nullopt;
    }
    return LineCursor{id.substr(0, first), static_cast<int>(*piece), static_cast<int>(*line)};
}

std::string session_generation(const std::string& session_folder) {
    platform::FileIdentity identity;
    if (platform::file_identity(piece_name(session_folder, 1), identity) != 0) {
        return "0";
    }
    // Inode and time together: a new first piece may get the inode of the deleted one.
    return std::to_string(identity.inode) + "x" + std::to_string(identity.modified_ns);
}

int piece_count(const std::string& session_folder) {
    // Pieces are numbered without gaps: gallop up, then halve the gap.
    if (!piece_exists(session_folder, 1)) {
        return 0;
    }
    int low = 1;
    int high = 2;
    while (piece_exists(session_folder, high)) {
        low = high;
        if (high > 500'000'000) {
            return high;
        }
        high *= 2;
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (piece_exists(session_folder, middle) ? low : high) = middle;
    }
    return low;
}

EventPage read_last_lines(const std::string& session_folder, const std::string& task,
                          const std::optional<LineCursor>& before, int limit) {
    EventPage page;
    page.generation = session_generation(session_folder);
    int piece = piece_count(session_folder);
    int before_line = 0; // in the first piece read: only the lines above it
    if (before && before->generation == page.generation && before->piece <= piece) {
        piece = before->piece;
        before_line = before->line;
    }
    const auto want = static_cast<std::size_t>(limit);
    // From the newest piece back; of each only its last lines that can still make the page,
    // so a piece of a hundred thousand lines costs a page, not its lines.
    std::deque<EventLine> collected;
    for (; piece >= 1 && collected.size() < want; --piece) {
        std::deque<EventLine> own;
        const std::size_t room = want - collected.size();
        bool kept = false;
        piece_lines(session_folder, page.generation, piece, page.error, [&](EventLine&& line) {
            if ((before_line > 0 && line.line >= before_line) || !in_view(line, task, kept)) {
                return;
            }
            own.push_back(std::move(line));
            if (own.size() > room) {
                own.pop_front();
                page.more_before = true;
            }
        });
        before_line = 0;
        for (auto it = own.rbegin(); it != own.rend(); ++it) {
            collected.push_front(std::move(*it));
        }
    }
    page.more_before = page.more_before || piece >= 1;
    page.lines.assign(std::make_move_iterator(collected.begin()),
                      std::make_move_iterator(collected.end()));
    return page;
}

EventPage read_lines_after(const std::string& session_folder, const std::string& task,
                           const LineCursor& after, int limit) {
    EventPage page;
    page.generation = session_generation(session_folder);
    LineCursor from = after;
    if (after.generation != page.generation) {
        page.restarted = true;
        from = {page.generation, 0, 0};
    }
    const auto want = static_cast<std::size_t>(limit);
    bool kept = false;
    const int first = from.line == kWholePiece ? from.piece + 1 : std::max(from.piece, 1);
    for (int piece = first; page.lines.size() < want; ++piece) {
        if (!piece_exists(session_folder, piece)) {
            break;
        }
        piece_lines(session_folder, page.generation, piece, page.error, [&](EventLine&& line) {
            if ((piece == from.piece && line.line <= from.line) || !in_view(line, task, kept) ||
                page.lines.size() >= want) {
                return;
            }
            page.lines.push_back(std::move(line));
        });
    }
    return page;
}

} // namespace qorvex::web
