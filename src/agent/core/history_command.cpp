/*
 * Answers one history query from the command line: the words become a filter, a row limit and a
 * folder, and each record the reader hands over goes out as a JSON line or a table row. Rows go to
 * out and failures to err, the latter with a non-zero status. JSON is written record by record,
 * while the table holds its first rows back to find the column widths, so it has to be ended after
 * the last record.
 */
#include "agent/core/history_command.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <optional>

#include "agent/core/command_arguments.h"
#include "agent/core/config/config_check.h"
#include "quorvanel/audit_text.h"
#include "shared/datetime.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_time.h"
#include "shared/paths.h"
#include "shared/status_paths.h"
#include "shared/text_case.h"
#include "shared/utf8.h"

namespace qorvex::agent {
namespace {

constexpr std::int64_t kDefaultLimit = 50;

// While the words are read, an empty folder means none was given; parse() resolves it before
// returning. A limit of 0 stands for all records.
struct HistoryArguments {
    history::HistoryFilter filter;
    bool json = false;
    bool help = false;
    std::int64_t limit = kDefaultLimit;
    std::string folder;
};

// Built from kStatusSessoes, so a session added to that table is accepted by --kind and listed in
// its error message with no change here.
std::vector<std::string> kind_names() {
    std::vector<std::string> names;
    for (const StatusSessao& sessao : kStatusSessoes) {
        names.push_back(f_NomeSemExtensao(sessao.lista));
    }
    return names;
}

// The kind as the history writes it, given in any case; empty when there is none of that name.
std::string kind_named(const std::string& given) {
    for (const std::string& name : kind_names()) {
        // Only the comparison ignores case; the table's own spelling is returned, and that is what
        // goes into the filter.
        if (to_upper_ascii(name) == to_upper_ascii(given)) {
            return name;
        }
    }
    return {};
}

// Stops at the first bad word, with the reason on err and nullopt as the result. An option given
// twice keeps its last value, but a second folder is an error.
std::optional<HistoryArguments> parse(const std::vector<std::string>& arguments,
                                      std::int64_t now_ms, std::ostream& err) {
    HistoryArguments parsed;
    const auto fail = [&err](const std::string& message) {
        err << "qorvex: history: " << message << "\n";
        return std::nullopt;
    };
    // Word 0 is the command name itself.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string word = arguments[i];
        std::optional<std::string> value;
        // Splits at the first "=" only: "--file=a=b" gives the word "--file" and the value "a=b".
        // A word without the leading dashes stays whole, so a folder may have "=" in its name.
        if (const auto eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
            value = word.substr(eq + 1);
            word.resize(eq);
        }
        // The value after "=" wins; otherwise the next word is consumed, and moving i keeps the
        // loop from reading it again as an argument. That word is taken whatever it begins with.
        const auto take = [&]() -> std::optional<std::string> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                return arguments[++i];
            }
            return std::nullopt;
        };
        if (word == "--json" || word == "--errors" || word == "--help") {
            // Even "--json=" is refused, since its value is present though empty.
            if (value) {
                return fail(word + " não leva valor");
            }
            (word == "--json"     ? parsed.json
             : word == "--errors" ? parsed.filter.errors_only
                                  : parsed.help) = true;
        } else if (word == "--task" || word == "--kind" || word == "--file" || word == "--since" ||
                   word == "--until" || word == "--limit") {
            const auto given = take();
            if (!given) {
                return fail(word + " sem valor");
            }
            if (word == "--task") {
                parsed.filter.task = *given;
            } else if (word == "--kind") {
                parsed.filter.kind = kind_named(*given);
                if (parsed.filter.kind.empty()) {
                    std::string names;
                    for (const std::string& name : kind_names()) {
                        names += (names.empty() ? "" : ", ") + name;
                    }
                    return fail("tipo de sessão desconhecido: " + *given + " (tipos: " + names +
                                ")");
                }
            } else if (word == "--file") {
                // "--file=" gets past the missing-value test, because take() returns an empty
                // string rather than nothing.
                if (given->empty()) {
                    return fail("--file vazio");
                }
                parsed.filter.file_pattern = *given;
            } else if (word == "--limit") {
                std::int64_t n = -1;
                const auto [end, ec] =
                    std::from_chars(given->data(), given->data() + given->size(), n);
                // from_chars stops quietly at the first character that is no digit, so "20x" is
                // caught only by the end test. The error code catches an empty text and numbers
                // too large for 64 bits, and the sign test catches "-5".
                if (ec != std::errc() || end != given->data() + given->size() || n < 0) {
                    return fail("--limit espera um número de registros (0: todos): " + *given);
                }
                parsed.limit = n;
            } else {
                const auto when = history::parse_when(*given, now_ms);
                if (!when) {
                    return fail(word + ": momento não reconhecido: " + *given +
                                " (aaaa-mm-dd, dd/mm/aaaa, com hh:mm[:ss], today, yesterday, "
                                "30m, 2h, 3d)");
                }
                (word == "--since" ? parsed.filter.since_ms : parsed.filter.until_ms) = *when;
            }
        } else if (parsed.folder.empty() && !word.empty() && word[0] != '-' && !value) {
            parsed.folder = word;
        } else {
            return fail("argumento não reconhecido: " + arguments[i]);
        }
    }
    // Checked after the loop so that the two options may come in either order. The start is
    // included and the end is not, so equal moments could match nothing and are refused too.
    if (parsed.filter.since_ms && parsed.filter.until_ms &&
        *parsed.filter.until_ms <= *parsed.filter.since_ms) {
        return fail("--until não é posterior a --since");
    }
    parsed.folder = command_data_folder(parsed.folder);
    return parsed;
}

// Negative means there is no value: -1 becomes null, while 0 stays 0, so a script can tell a
// missing size from an empty file.
std::string json_number(std::int64_t value) {
    return value < 0 ? "null" : std::to_string(value);
}

// The id, time_ms and code skip json_number(), so a negative code stays a number. The only line
// break written here is the last one, which keeps one object to a line.
void print_json(const history::HistoryRecord& r, std::ostream& out) {
    out << "{\"id\": " << r.id << ", \"time\": " << json_text(history::local_time_iso(r.time_ms))
        << ", \"time_ms\": " << r.time_ms << ", \"task\": " << json_outside_text(r.task)
        << ", \"kind\": " << json_outside_text(r.kind) << ", \"op\": " << json_outside_text(r.op)
        << ", \"file\": " << json_outside_text(r.file) << ", \"isn\": " << json_number(r.isn)
        << ", \"control\": " << json_number(r.control)
        << ", \"context\": " << json_outside_text(r.context)
        << ", \"sender\": " << json_outside_text(r.sender)
        << ", \"recipient\": " << json_outside_text(r.recipient)
        << ", \"size\": " << json_number(r.size) << ", \"sha256\": " << json_outside_text(r.sha256)
        << ", \"duration_ms\": " << json_number(r.duration_ms) << ", \"code\": " << r.code
        << ", \"reason\": " << json_outside_text(r.reason)
        << ", \"after\": " << json_outside_text(r.after)
        << ", \"peer\": " << json_outside_text(r.peer)
        << ", \"remote\": " << json_outside_text(r.remote) << "}\n";
}

// A value in the table: as the audit line writes it when it holds blanks or control
// characters, so that a name can neither shift the columns nor split a row.
std::string cell(const std::string& text) {
    // The dash keeps an empty value visible, so the columns after it can still be told apart.
    return text.empty() ? "-" : quorvanel::audit_value(text);
}

// Chosen by argument type for the size and ISN columns. The code column uses std::to_string
// instead, because a negative code must not turn into a dash.
std::string cell(std::int64_t number) {
    return number < 0 ? "-" : std::to_string(number);
}

// The table: rows are held until kSizingRows have come (or the last), the columns sized to
// them, and later rows take the same widths (a longer value only pushes the rest of its row), so
// an output of any length holds no more than that many rows in memory.
class Table {
public:
    // The headings are simply the first held row, so they take part in the sizing and no column
    // gets narrower than its title.
    explicit Table(std::ostream& out) : out_(out) {
        rows_.push_back({"Data/hora", "Tipo", "Tarefa", "Operação", "Código", "Bytes", "ISN",
                         "Arquivo", "Detalhe"});
    }

    void add(const history::HistoryRecord& r) {
        Row row = row_of(r);
        if (sized_) {
            print(row);
            return;
        }
        rows_.push_back(std::move(row));
        // The heading row counts as well: the 1000th record makes 1001 rows and triggers the
        // printing.
        if (rows_.size() > kSizingRows) {
            size_and_print();
        }
    }

    // Without this call a table of fewer than 1000 records would never be printed. Once the widths
    // are fixed it does nothing.
    void end() {
        if (!sized_) {
            size_and_print();
        }
    }

private:
    static constexpr std::size_t kColumns = 9;
    static constexpr std::size_t kSizingRows = 1000;
    using Row = std::array<std::string, kColumns>;

    // The order has to match the headings in the constructor. The optional values share the last
    // column as label=value pairs, and empty ones are left out.
    static Row row_of(const history::HistoryRecord& r) {
        std::string detail;
        const auto add = [&detail](const std::string& label, const std::string& value) {
            if (!value.empty()) {
                detail += (detail.empty() ? "" : " ") + label + "=" + quorvanel::audit_value(value);
            }
        };
        // The table gives the reason only for a failure; the JSON output carries it for every
        // record.
        add("reason", r.code != 0 ? r.reason : "");
        add("after", r.after);
        add("peer", r.peer);
        add("remote", r.remote);
        add("recipient", r.recipient);
        return {history::local_time_text(r.time_ms),
                cell(r.kind),
                cell(r.task),
                cell(r.op),
                std::to_string(r.code),
                cell(r.size),
                cell(r.isn),
                cell(r.file),
                detail};
    }

    void size_and_print() {
        for (const Row& row : rows_) {
            for (std::size_t c = 0; c < kColumns; ++c) {
                // Widths count characters, not bytes: "Operação" is 8 characters but 10 bytes in
                // UTF-8, and byte counts would misalign accented rows.
                width_[c] = std::max(width_[c], utf8_length(row[c]));
            }
        }
        for (const Row& row : rows_) {
            print(row);
        }
        rows_.clear();
        // From here on the widths no longer change, and add() prints straight away instead of
        // holding rows.
        sized_ = true;
    }

    void print(const Row& row) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            line += row[c];
            if (c + 1 < kColumns) {
                // The min keeps the unsigned subtraction from wrapping when a late row is wider
                // than its column. With width 6, a 4-character text gets 4 blanks and a
                // 9-character one gets the plain gap of 2.
                line += std::string(width_[c] - std::min(width_[c], utf8_length(row[c])) + 2, ' ');
            }
        }
        // When the detail is empty, the padding of the file column would otherwise end the line.
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out_ << line << "\n";
    }

    std::ostream& out_;
    std::vector<Row> rows_;
    std::array<std::size_t, kColumns> width_{};
    bool sized_ = false;
};

} // namespace

// The default limit and the exit statuses are written out as plain text here, so they have to be
// changed together with kDefaultLimit and the kHistory constants.
const char* history_usage() {
    return "usage: qorvex history [--task T] [--kind K] [--file PATTERN] [--since WHEN]\n"
           "                      [--until WHEN] [--errors] [--json] [--limit N] [DATA_FOLDER]\n"
           "\n"
           "Each file the agent sent, received, marked, removed or refused, newest first, from\n"
           "the transfer history Historico.db of the data folder.\n"
           "\n"
           "  --task T        only task T\n"
           "  --kind K        only session kind K (TrUplEsp, TrEntrad, TrDownloadsFTP, ...)\n"
           "  --file PATTERN  the file's name, * and ?, letter case ignored; with a / the whole\n"
           "                  path\n"
           "  --since WHEN    from WHEN on; --until WHEN: before WHEN\n"
           "                  WHEN: yyyy-mm-dd or dd/mm/yyyy [hh:mm[:ss]], today, yesterday,\n"
           "                  30m, 2h, 3d (minutes, hours, days ago), local time\n"
           "  --errors        only failures (code other than 0)\n"
           "  --json          one JSON object per line (JSON Lines) instead of the table\n"
           "  --limit N       at most N rows (default 50; 0: all)\n"
           "\n"
           "Exit status: 0 rows found, 1 none, 3 history unreadable (missing, a link, writable\n"
           "by others, damaged), 4 bad arguments.\n";
}

// The match is exact, letter case included, and an empty list is not a history command.
bool wants_history(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "history";
}

int run_history_command(const std::vector<std::string>& arguments, std::ostream& out,
                        std::ostream& err) {
    // Read once, so relative times share one starting point: "--since 2h --until 1h" spans exactly
    // one hour.
    const std::int64_t now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_now().time_since_epoch())
            .count();
    const auto parsed = parse(arguments, now_ms, err);
    if (!parsed) {
        err << "qorvex: history --help mostra o uso\n";
        return kHistoryBadArguments;
    }
    // Reached only when the whole line parsed, so "--help" beside a bad argument still ends with
    // status 4. It comes before the folder check, so help needs no data folder.
    if (parsed->help) {
        out << history_usage();
        return kHistoryFound;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(parsed->folder, ec)) {
        err << "qorvex: history: pasta de dados não encontrada: " << parsed->folder << "\n";
        return kHistoryCannotRead;
    }
    history::HistoryReader reader;
    if (reader.open(history::history_path(parsed->folder)) != history::HistoryOpen::ok) {
        err << "qorvex: history: " << reader.error() << "\n";
        return kHistoryCannotRead;
    }
    Table table(out);
    std::int64_t shown = 0;
    // The reader is given -1 where the command line says 0 for all.
    const bool read = reader.for_each(parsed->filter, parsed->limit == 0 ? -1 : parsed->limit, 0,
                                      [&](const history::HistoryRecord& r) {
                                          ++shown;
                                          if (parsed->json) {
                                              print_json(r, out);
                                          } else {
                                              table.add(r);
                                          }
                                          return true;
                                      });
    // Done before the read result is looked at, so rows that came before a failure are still
    // shown, followed by the error and status 3.
    if (shown > 0 && !parsed->json) {
        table.end();
    }
    out.flush();
    if (!read) {
        err << "qorvex: history: " << reader.error() << "\n";
        return kHistoryCannotRead;
    }
    if (shown == 0) {
        err << "qorvex: history: nenhum registro\n";
        return kHistoryNothingFound;
    }
    // Only a full page can hide further records, so the count runs just then. With the default
    // limit, 120 matches give "50 de 120", while exactly 50 add no line. A failed count is passed
    // over, and JSON output never gets this line.
    if (!parsed->json && parsed->limit != 0 && shown == parsed->limit) {
        if (const auto total = reader.count(parsed->filter); total && *total > parsed->limit) {
            out << shown << " de " << *total
                << " registros; --limit N mostra mais, --limit 0 todos.\n";
        }
    }
    return kHistoryFound;
}

} // namespace qorvex::agent
