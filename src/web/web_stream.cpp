// The live stream: server-sent events of each followed kind's new lines, restarts and the
// agent's state, resumable with Last-Event-ID.

#include <thread>

#include "platform/tick.h"
#include "shared/paths.h"
#include "shared/status_paths.h"
#include "web/event_feed.h"
#include "web/web_console.h"

namespace qorvex::web {
namespace {

// Sets the pace of the whole loop: new lines, a stop request and a departed client are noticed
// only once per pass, so each may wait about this long.
constexpr std::chrono::milliseconds kLook{250};
// Checked only once per pass, so a status falls due about every fourth look. The caller's session
// is checked again at the same pace.
constexpr std::chrono::milliseconds kStatusEvery{1000};
// Counted from the last write of any sort, so a busy stream sends no pings.
constexpr std::chrono::seconds kPingEvery{15};
// Lines sent per kind and look: a client far behind catches up over several looks.
constexpr int kLinesPerLook = 2000;

struct Followed {
    std::string name;
    std::string folder;
    // Everything up to this position has been queued for the client; each look reads on from here.
    LineCursor cursor;
};

// Builds one server-sent event, which the blank line ends. Data must hold no line break, because
// only its first line gets the "data: " prefix. With an empty id the id line is left out, and the
// client keeps the last id it saw as its resume point.
std::string event_text(const std::string& event, const std::string& id, const std::string& data) {
    std::string text = "event: " + event + "\n";
    if (!id.empty()) {
        text += "id: " + id + "\n";
    }
    return text + "data: " + data + "\n\n";
}

// Where a follower starts: after the line the client saw last, or after what is there now.
LineCursor start_cursor(const std::string& folder, const std::string& resume) {
    if (const auto cursor = parse_line_id(resume)) {
        return *cursor;
    }
    return {session_generation(folder), piece_count(folder), kWholePiece};
}

} // namespace

// Holds the calling thread for as long as the stream lives. Everything that can be refused is
// settled first, while a normal response with a status can still be sent; after that the loop
// polls the folders, gathers events in one buffer and writes it once per pass.
void WebConsole::stream(const WebRequest& request, server::Channel& channel,
                        const std::atomic<bool>& stopping,
                        const std::function<bool()>& client_gone) {
    WebResponse refusal;
    const std::optional<Caller> who = caller(request, refusal);
    // Answered before the stream count is touched, so a history download takes no stream slot.
    if (who && request.http.path == "/api/history.csv") {
        history_csv(request, channel);
        return;
    }
    int index = 0;
    const WebFolder* folder = folder_of(
        request.http.query.count("agent") != 0 ? request.http.query.at("agent") : std::string(),
        index);
    // Tests who as well, so that the refusal already filled in by caller() is not replaced by a
    // 404.
    if (who && folder == nullptr) {
        refusal = error_response(404, "Pasta de dados desconhecida.");
    }
    const std::string only_kind =
        request.http.query.count("kind") != 0 ? request.http.query.at("kind") : std::string();
    const std::string resume = request.http.header("last-event-id");
    std::vector<Followed> followed;
    if (who && folder != nullptr) {
        TPathTray paths(folder->data_folder);
        paths.p_DefineRaiz(status_root_of(*folder));
        for (const StatusSessao& s : kStatusSessoes) {
            const std::string name = f_NomeSemExtensao(s.lista);
            if (!only_kind.empty() && name != only_kind) {
                continue;
            }
            const std::string dir = paths.f_DirTty(s.lista);
            // Without a kind the id names the kind too: "TrEntrad:GEN.PIECE.LINE".
            std::string own_resume;
            // With "TrEntrad:5.2.10" and no kind asked for, TrEntrad resumes from "5.2.10" and the
            // other kinds get an empty resume text.
            if (!only_kind.empty()) {
                own_resume = resume;
            } else if (resume.starts_with(name + ":")) {
                own_resume = resume.substr(name.size() + 1);
            }
            followed.push_back({name, dir, start_cursor(dir, own_resume)});
        }
        if (followed.empty()) {
            refusal = error_response(404, "Tipo de sessão desconhecido: " + only_kind);
        }
    }
    const bool refused = !who || folder == nullptr || followed.empty();
    // The short circuit keeps refused requests out of the count. With a limit of 8, the ninth
    // stream raises it to 9, is turned away and gives its place back.
    if (!refused && ++streams_ > config_.max_streams) {
        --streams_;
        refusal = error_response(503, "Muitos acompanhamentos abertos: tente mais tarde.");
    } else if (!refused) {
        // Zero means there is nothing to refuse; the test below goes by the status alone.
        refusal.status = 0;
    }
    if (refusal.status != 0) {
        const std::string head =
            response_head(refusal, request.tls, static_cast<long long>(refusal.body.size()), false);
        if (channel.write_all(head.data(), head.size())) {
            channel.write_all(refusal.body.data(), refusal.body.size());
        }
        return;
    }
    WebResponse head_only;
    head_only.content_type = "text/event-stream; charset=utf-8";
    // Asks a reverse proxy that honours this header to pass events on at once instead of
    // collecting them.
    head_only.headers.emplace_back("X-Accel-Buffering", "no");
    // The head waits in the buffer and leaves with the first pass's events. The retry field tells
    // the client to wait 2000 ms before reconnecting.
    std::string out = response_head(head_only, request.tls, -1, false) + "retry: 2000\n\n";
    std::string last_status;
    auto status_due = std::chrono::steady_clock::now();
    auto ping_due = std::chrono::steady_clock::now() + kPingEvery;
    bool open = true;
    while (open && !stopping && !client_gone()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= status_due) {
            status_due = now + kStatusEvery;
            // Logged off, expired or the account removed: the page learns it from
            // /api/session once the stream ends.
            WebResponse gone;
            if (!caller(request, gone)) {
                break;
            }
            const std::string status = dump_json(agent_json(
                index, *folder, service_cache_.get(), config_, kind_memory_, platform::tick_ms()));
            // Sent only when changed, and without an id, so it never moves the client's resume
            // point.
            if (status != last_status) {
                out += event_text("status", {}, status);
                last_status = status;
            }
        }
        for (Followed& f : followed) {
            const EventPage page = read_lines_after(f.folder, {}, f.cursor, kLinesPerLook);
            // The restart event must precede the page's lines, which belong to the new generation.
            // The zeroed cursor stays only if the page is empty; otherwise it is moved on below.
            if (page.restarted) {
                out +=
                    event_text("restart", {},
                               dump_json(Json{{"kind", f.name}, {"generation", page.generation}}));
                f.cursor = {page.generation, 0, 0};
            }
            for (const EventLine& line : page.lines) {
                Json data{{"kind", f.name},          {"id", line.id},
                          {"time", line.time},       {"task", line.task},
                          {"message", line.message}, {"progress", line.progress},
                          {"error", line.error}};
                if (line.continuation) {
                    data["continuation"] = true;
                }
                out += event_text("line", only_kind.empty() ? f.name + ":" + line.id : line.id,
                                  dump_json(data));
            }
            if (!page.lines.empty()) {
                const EventLine& last = page.lines.back();
                const bool whole = static_cast<int>(page.lines.size()) < kLinesPerLook;
                f.cursor = {page.generation, last.piece, whole ? kWholePiece : last.line};
            }
        }
        // A line starting with a colon is a comment that clients ignore. Writing it after a quiet
        // spell keeps the connection in use and lets a broken one show up as a failed write.
        if (out.empty() && now >= ping_due) {
            out = ": ping\n\n";
        }
        if (!out.empty()) {
            open = channel.write_all(out.data(), out.size());
            out.clear();
            ping_due = now + kPingEvery;
        }
        std::this_thread::sleep_for(kLook);
    }
    // Gives back the slot taken above. The loop is left by break or by its condition, since a
    // return inside it would keep the slot taken.
    --streams_;
}

} // namespace qorvex::web
