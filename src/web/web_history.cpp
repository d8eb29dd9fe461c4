// The transfer history of a data folder, as pages of JSON and as one CSV file, from the
// history library's read-only reader.

#include <algorithm>

#include "shared/history/history_reader.h"
#include "shared/history/history_time.h"
#include "shared/text_numbers.h"
#include "web/web_console.h"

namespace qorvex::web {
namespace {

// Used when the query names no limit.
constexpr std::int64_t kDefaultHistoryLimit = 100;
// A larger limit is refused with 400, not silently lowered.
constexpr std::int64_t kMaxHistoryLimit = 1000;
// Rows fetched at a time for the CSV: a page stays a few MiB whatever the history holds.
constexpr std::int64_t kCsvPage = 5000;

std::string query(const WebRequest& request, const char* name) {
    const auto it = request.http.query.find(name);
    return it == request.http.query.end() ? std::string() : it->second;
}

// A moment as the history command takes it, or ms since the epoch.
std::optional<std::int64_t> moment(const std::string& text, std::int64_t now_ms) {
    // Digits alone are always milliseconds, so "2024" is about two seconds after the epoch and not
    // a year. The test for empty is needed because all_of is true for an empty text.
    if (!text.empty() &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return parse_int64(text);
    }
    return history::parse_when(text, now_ms);
}

// The filter the query asks for; the name of the parameter that is wrong, or empty.
std::string filter_of(const WebRequest& request, history::HistoryFilter& filter) {
    // Read once, so that relative moments in since and until are measured from the same instant.
    const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
    filter.task = query(request, "task");
    filter.kind = query(request, "kind");
    filter.file_pattern = query(request, "file");
    for (const char* name : {"since", "until"}) {
        const std::string text = query(request, name);
        // A missing bound leaves the filter's own default in place.
        if (text.empty()) {
            continue;
        }
        const auto when = moment(text, now_ms);
        if (!when) {
            return name;
        }
        (std::string(name) == "since" ? filter.since_ms : filter.until_ms) = *when;
    }
    const std::string errors = query(request, "errors");
    // Empty and "0" mean all records and "1" only the errors; anything else, such as "true", is
    // reported as a wrong parameter.
    if (!errors.empty() && errors != "0" && errors != "1") {
        return "errors";
    }
    filter.errors_only = errors == "1";
    return {};
}

// Carries the time twice: as local text for display and as milliseconds for exact comparison.
// Numbers go out as stored, negative ones too, whereas the CSV leaves most of those blank.
Json record_json(const history::HistoryRecord& r) {
    return Json{{"id", r.id},
                {"time", history::local_time_text(r.time_ms)},
                {"time_ms", r.time_ms},
                {"task", r.task},
                {"kind", r.kind},
                {"op", r.op},
                {"file", r.file},
                {"name", r.name},
                {"isn", r.isn},
                {"control", r.control},
                {"context", r.context},
                {"sender", r.sender},
                {"recipient", r.recipient},
                {"size", r.size},
                {"sha256", r.sha256},
                {"duration_ms", r.duration_ms},
                {"code", r.code},
                {"reason", r.reason},
                {"after", r.after},
                {"peer", r.peer},
                {"remote", r.remote}};
}

// One CSV field: quoted when it holds the separator, a quote or a line end; a leading "=",
// "+", "-" or "@" gets a "'" so a spreadsheet shows a file name instead of running it.
std::string csv_field(const std::string& text) {
    std::string value = text;
    if (!value.empty() && (value.front() == '=' || value.front() == '+' || value.front() == '-' ||
                           value.front() == '@')) {
        // Done before the test for quoting, so the added mark ends up inside the quotes: =a;b
        // becomes "'=a;b".
        value.insert(0, 1, '\'');
    }
    if (value.find_first_of(";\"\r\n") == std::string::npos) {
        return value;
    }
    std::string quoted = "\"";
    // A quote within the field is doubled, as CSV readers expect: a"b becomes "a""b".
    for (const char c : value) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

// A negative number becomes an empty field, while 0 is written as 0.
std::string number_field(std::int64_t n) {
    return n < 0 ? std::string() : std::to_string(n);
}

// The order of these 20 fields must match kCsvHeader name by name; a field added to one has to be
// added to the other at the same place. The code goes through to_string instead of number_field,
// so a negative code stays visible.
std::string csv_line(const history::HistoryRecord& r) {
    const std::string fields[] = {std::to_string(r.id),
                                  history::local_time_text(r.time_ms),
                                  csv_field(r.task),
                                  csv_field(r.kind),
                                  csv_field(r.op),
                                  csv_field(r.file),
                                  csv_field(r.name),
                                  number_field(r.isn),
                                  number_field(r.control),
                                  csv_field(r.context),
                                  csv_field(r.sender),
                                  csv_field(r.recipient),
                                  number_field(r.size),
                                  csv_field(r.sha256),
                                  number_field(r.duration_ms),
                                  std::to_string(r.code),
                                  csv_field(r.reason),
                                  csv_field(r.after),
                                  csv_field(r.peer),
                                  csv_field(r.remote)};
    std::string line;
    for (const std::string& f : fields) {
        // The separator goes before each field except the first. Empty fields still get theirs, so
        // each row has 19 separators and the columns stay aligned.
        line += (line.empty() && &f == &fields[0] ? "" : ";") + f;
    }
    return line + "\r\n";
}

constexpr const char* kCsvHeader = "id;horario;tarefa;tipo;operacao;arquivo;nome;isn;controle;"
                                   "contexto;remetente;destinatario;tamanho;sha256;duracao_ms;"
                                   "codigo;motivo;destino_local;servidor;caminho_remoto\r\n";

} // namespace

// Shared by the JSON page and the CSV. A returned response is the refusal to send; nullopt means
// go on, but the reader may be queried only if empty is false.
std::optional<WebResponse> WebConsole::open_history(const WebRequest& request,
                                                    history::HistoryReader& reader,
                                                    history::HistoryFilter& filter,
                                                    bool& empty) const {
    int index = 0;
    const WebFolder* folder = folder_of(query(request, "agent"), index);
    if (folder == nullptr) {
        return error_response(404, "Pasta de dados desconhecida.");
    }
    if (const std::string wrong = filter_of(request, filter); !wrong.empty()) {
        return error_response(400, "Parâmetro inválido: " + wrong);
    }
    const history::HistoryOpen opened = reader.open(history::history_path(folder->data_folder));
    // A history file that does not exist yet is a normal state for a new agent, so it is passed on
    // as empty and not as a failure.
    empty = opened == history::HistoryOpen::missing;
    if (opened != history::HistoryOpen::ok && !empty) {
        return error_response(503, "O histórico não pode ser lido: " + reader.error());
    }
    return std::nullopt;
}

WebResponse WebConsole::history_page(const WebRequest& request) const {
    history::HistoryReader reader;
    history::HistoryFilter filter;
    bool empty = false;
    if (auto refusal = open_history(request, reader, filter, empty)) {
        return *refusal;
    }
    std::int64_t limit = kDefaultHistoryLimit;
    std::int64_t offset = 0;
    if (const std::string text = query(request, "limit"); !text.empty()) {
        const auto n = parse_int64(text);
        // Checked before the empty case below, so a wrong limit or offset gets the same 400
        // whether or not there is a history.
        if (!n || *n < 1 || *n > kMaxHistoryLimit) {
            return error_response(400, "Parâmetro inválido: limit");
        }
        limit = *n;
    }
    if (const std::string text = query(request, "offset"); !text.empty()) {
        const auto n = parse_int64(text);
        if (!n || *n < 0) {
            return error_response(400, "Parâmetro inválido: offset");
        }
        offset = *n;
    }
    // Must come before the first query, because no history was opened in this case.
    if (empty) {
        return json_response(Json{{"total", 0}, {"rows", Json::array()}});
    }
    // The total is counted over the whole filter, not over this page, so a client can tell how
    // many pages there are.
    const auto total = reader.count(filter);
    const auto rows = reader.query(filter, limit, offset);
    if (!total || !rows) {
        return error_response(503, "O histórico não pode ser lido: " + reader.error());
    }
    Json list = Json::array();
    for (const history::HistoryRecord& r : *rows) {
        list.push_back(record_json(r));
    }
    return json_response(Json{{"total", *total}, {"rows", std::move(list)}});
}

void WebConsole::history_csv(const WebRequest& request, server::Channel& channel) const {
    history::HistoryReader reader;
    history::HistoryFilter filter;
    bool empty = false;
    // Nothing has been written yet, so a refusal can still go out as an ordinary answer with its
    // own status and length.
    if (auto refusal = open_history(request, reader, filter, empty)) {
        const std::string head = response_head(*refusal, request.tls,
                                               static_cast<long long>(refusal->body.size()), false);
        if (channel.write_all(head.data(), head.size())) {
            channel.write_all(refusal->body.data(), refusal->body.size());
        }
        return;
    }
    WebResponse head_only;
    head_only.content_type = "text/csv; charset=utf-8";
    head_only.headers.emplace_back("Content-Disposition", "attachment; filename=\"historico.csv\"");
    // The length is known only at the end: the file ends where the connection does.
    std::string out = response_head(head_only, request.tls, -1, false) + kCsvHeader;
    // Fetches page after page until one comes back short: 12000 rows arrive as 5000, 5000 and
    // 2000. With exactly 10000, a third, empty page ends the loop. Without a history the loop is
    // skipped and the file holds just the header.
    for (std::int64_t offset = 0; !empty; offset += kCsvPage) {
        const auto rows = reader.query(filter, kCsvPage, offset);
        // The status line is already sent or waiting in out, so an error can only be told inside
        // the file.
        if (!rows) {
            // Cut short on purpose: a file without its last line end is seen as incomplete.
            out += "erro: " + reader.error();
            break;
        }
        for (const history::HistoryRecord& r : *rows) {
            out += csv_line(r);
        }
        // A failed write means the connection is gone, so no more rows are read for it.
        if (!channel.write_all(out.data(), out.size())) {
            return;
        }
        // Emptied after each write, so the write after the loop does not send the last page again.
        out.clear();
        if (static_cast<std::int64_t>(rows->size()) < kCsvPage) {
            break;
        }
    }
    // Sends what the loop left behind: the error text, or the head and column names when there is
    // no history. After a normal end, out is empty here.
    channel.write_all(out.data(), out.size());
}

} // namespace qorvex::web
