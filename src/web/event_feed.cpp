#include "web/event_feed.h"

#include <cerrno>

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

// One piece's lines, numbered from 1, each as the views show it.
std::vector<EventLine> piece_lines(const std::string& folder, const std::string& generation,
                                   int piece, std::string& error) {
    std::vector<EventLine> lines;
    const StatusRead read = read_status_bytes(piece_name(folder, piece), kStatusPieceLimit);
    if (!read.ok()) {
        if (read.outcome != StatusReadOutcome::missing) {
            error = read.error;
        }
        return lines;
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
        lines.push_back(std::move(line));
    }
    return lines;
}

// Keeps the lines of `task` (continuations go with the line they continue).
void filter_task(std::vector<EventLine>& lines, const std::string& task, bool& previous_kept) {
    if (task.empty()) {
        return;
    }
    std::vector<EventLine> kept;
    for (EventLine& line : lines) {
        const bool keep = line.continuation ? previous_kept : line.task == task;
        previous_kept = keep;
        if (keep) {
            kept.push_back(std::move(line));
        }
    }
    lines = std::move(kept);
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
    int before_line = 0; // in the last piece read: only lines below it
    if (before && before->generation == page.generation && before->piece <= piece) {
        piece = before->piece;
        before_line = before->line;
    }
    std::vector<EventLine> collected; // newest piece first, each piece's lines in order
    std::vector<std::vector<EventLine>> pieces;
    std::size_t total = 0;
    for (; piece >= 1 && total < static_cast<std::size_t>(limit); --piece) {
        std::vector<EventLine> lines =
            piece_lines(session_folder, page.generation, piece, page.error);
        if (before_line > 0) {
            std::erase_if(lines, [&](const EventLine& l) { return l.line >= before_line; });
            before_line = 0;
        }
        // A continuation at a piece's start belongs to the task of the piece before; near the
        // edge of a page it is kept with the task view only when its own line is kept.
        bool kept = false;
        filter_task(lines, task, kept);
        total += lines.size();
        pieces.push_back(std::move(lines));
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        for (EventLine& line : *it) {
            collected.push_back(std::move(line));
        }
    }
    if (collected.size() > static_cast<std::size_t>(limit)) {
        collected.erase(
            collected.begin(),
            collected.begin() +
                static_cast<std::ptrdiff_t>(collected.size() - static_cast<std::size_t>(limit)));
        page.more_before = true;
    } else {
        page.more_before = piece >= 1;
    }
    page.lines = std::move(collected);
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
    bool kept = false;
    const int first = from.line == kWholePiece ? from.piece + 1 : std::max(from.piece, 1);
    for (int piece = first; page.lines.size() < static_cast<std::size_t>(limit); ++piece) {
        if (!piece_exists(session_folder, piece)) {
            break;
        }
        std::vector<EventLine> lines =
            piece_lines(session_folder, page.generation, piece, page.error);
        if (piece == from.piece) {
            std::erase_if(lines, [&](const EventLine& l) { return l.line <= from.line; });
        }
        filter_task(lines, task, kept);
        for (EventLine& line : lines) {
            if (page.lines.size() >= static_cast<std::size_t>(limit)) {
                break;
            }
            page.lines.push_back(std::move(line));
        }
    }
    return page;
}

} // namespace qorvex::web
