/*
 * Builds the picture of an agent data folder in two steps. The first reads the agent's liveness,
 * the configuration and one status file per session kind, and reduces these to a single display
 * state for each kind. The second, optional step adds the transfers under way and today's totals;
 * it must follow the first, since it relies on the folders, kind names and signals stored in the
 * snapshot. Read problems are kept as outcomes or texts inside the snapshot, so one unreadable
 * status file does not hide the other kinds.
 */
#include "agent/core/status_snapshot.h"

#include <chrono>

#include "agent/core/config/agent_config.h"
#include "agent/core/session/activation_window.h"
#include "platform/file_identity.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/history/history_time.h"
#include "shared/paths.h"
#include "shared/status_paths.h"
#include "shared/text.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

// Date-time values here count in days, so a span in milliseconds is divided by this before it is
// subtracted from now().
constexpr double kMsPerDay = 86400000.0;

// A session tick as the wall-clock time it stands for; empty for none or one from before boot.
std::string tick_as_time(const std::string& stored, std::uint64_t now_tick) {
    const auto tick = parse_int64(stored);
    // Text that is no number, zero and negatives give an empty result. A tick above now_tick
    // belongs to an earlier boot, and refusing it also keeps the unsigned subtraction below from
    // wrapping round.
    if (!tick || *tick <= 0 || static_cast<std::uint64_t>(*tick) > now_tick) {
        return {};
    }
    const double ago = static_cast<double>(now_tick - static_cast<std::uint64_t>(*tick));
    // With now_tick 10000000 and a stored 6400000, ago is 3600000 ms, or 1/24 of a day, so the
    // text shows the time one hour before now.
    return format_date_time(now() - ago / kMsPerDay, "dd/mm/yyyy hh:nn:ss");
}

KindState unreadable_state(StatusReadOutcome outcome) {
    return outcome == StatusReadOutcome::denied ? KindState::no_permission : KindState::cannot_read;
}

// The first test that holds wins, so the order is the rule. A switched-off kind without a status
// file is off, not missing, and a running signal left behind by a dead agent shows agent_dead. An
// unreadable activity file, passed as root, overrides all else for each kind. The kind's enabled,
// signal and in_window must already be filled in.
KindState state_of(const KindStatus& kind, StatusReadOutcome root, StatusReadOutcome own,
                   bool alive) {
    if (bad_outcome(root)) {
        return unreadable_state(root);
    }
    if (bad_outcome(own)) {
        return unreadable_state(own);
    }
    if (!kind.enabled) {
        return KindState::off;
    }
    if (own == StatusReadOutcome::missing) {
        return KindState::missing;
    }
    if (!alive) {
        return KindState::agent_dead;
    }
    if (kind.signal != kSinalizacaoOcioso) {
        return KindState::running;
    }
    return kind.in_window ? KindState::idle : KindState::outside_window;
}

// The progress folder a kind's transfers report into: receptions or sends of the service.
std::string direction_of(std::size_t kind) {
    switch (kind) {
    case 0:
    case 4:
        return "Download";
    case 1:
    case 2:
    case 5:
        return "Upload";
    default:
        return {};
    }
}

// Progress files do not name their kind: a direction's transfers go to a kind only when it is
// the one kind of that direction running now.
void attribute(std::array<KindStatus, kSessionKinds>& kinds,
               const std::vector<TransferProgress>& transfers) {
    for (const std::string direction : {"Upload", "Download"}) {
        KindStatus* only = nullptr;
        int running = 0;
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            if (direction_of(k) == direction && kinds[k].signal != kSinalizacaoOcioso) {
                // Ends up pointing at the last match, which is the sole match only when running is
                // 1; the check below must pass before it is used. With kinds 0 and 4 both running,
                // downloads stay in the general list alone.
                only = &kinds[k];
                ++running;
            }
        }
        if (running != 1) {
            continue;
        }
        for (const TransferProgress& t : transfers) {
            if (t.direction == direction) {
                // Appends a copy, so the snapshot's general list stays whole. A second call on the
                // same kinds would add the transfers again.
                only->transfers.push_back(t);
            }
        }
    }
}

// Files and bytes done today and failures, per kind, from the history; the error when it exists
// but cannot be read (no history yet counts as nothing done).
std::string read_today(std::array<KindStatus, kSessionKinds>& kinds, const std::string& folder) {
    history::HistoryReader reader;
    const history::HistoryOpen opened = reader.open(history::history_path(folder));
    if (opened == history::HistoryOpen::missing) {
        return {};
    }
    const std::int64_t now_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_now().time_since_epoch())
            .count();
    // The query runs only on a history that opened. Any other outcome becomes an empty optional
    // and takes the same error path as a failed query.
    const auto totals =
        opened == history::HistoryOpen::ok
            ? reader.totals_by_kind({.since_ms = history::parse_when("today", now_ms)})
            : std::nullopt;
    if (!totals) {
        return reader.error();
    }
    for (const history::HistoryTotals& t : *totals) {
        for (KindStatus& kind : kinds) {
            // Totals are matched by name, so the names must have been set before this runs. A kind
            // without a total keeps its initial figures, and a total whose name fits no kind is
            // dropped.
            if (kind.name == t.kind) {
                kind.today = t;
            }
        }
    }
    return {};
}

} // namespace

// These names are for programs, so changing one changes what they read. The switch has no default,
// which lets a compiler that checks enum switches point out a new state; the return after it
// covers values outside the enumeration.
const char* kind_state_name(KindState state) {
    switch (state) {
    case KindState::cannot_read:
        return "cannot_read";
    case KindState::no_permission:
        return "no_permission";
    case KindState::off:
        return "off";
    case KindState::missing:
        return "missing";
    case KindState::agent_dead:
        return "agent_dead";
    case KindState::running:
        return "running";
    case KindState::outside_window:
        return "outside_window";
    case KindState::idle:
        return "idle";
    }
    return "idle";
}

const char* kind_state_text(KindState state) {
    switch (state) {
    case KindState::cannot_read:
        return "não foi possível ler";
    case KindState::no_permission:
        return "sem permissão";
    case KindState::off:
        return "desligado";
    case KindState::missing:
        return "ainda não visto";
    case KindState::agent_dead:
        return "agente inativo";
    case KindState::running:
        return "em execução";
    case KindState::outside_window:
        return "fora da janela de ativação";
    case KindState::idle:
        return "ocioso";
    }
    return "ocioso";
}

bool bad_outcome(StatusReadOutcome outcome) {
    return outcome != StatusReadOutcome::read && outcome != StatusReadOutcome::missing;
}

// "!!!" counts only at the start, the other words anywhere in the text. The comparison is
// case-sensitive: "Falha ao enviar" is an error line, "0 erros" is not.
bool status_text_is_error(const std::string& text) {
    return text.starts_with("!!!") || text.find("Erro") != std::string::npos ||
           text.find("Exceção") != std::string::npos || text.find("Falha") != std::string::npos;
}

StatusSnapshot read_status_snapshot(const std::string& data_folder, const std::string& status_root,
                                    std::uint64_t now_tick) {
    StatusSnapshot snapshot;
    snapshot.data_folder = data_folder;
    TPathTray paths(data_folder);
    // The root is set before any path is asked for. The default is joined without a separator,
    // which is why data_folder must end with "/".
    paths.p_DefineRaiz(status_root.empty() ? data_folder + kRaizFmsAgente : status_root);
    // Stored so that add_transfers_and_today can set up the same root again later.
    snapshot.status_root = paths.f_DirFms();
    snapshot.liveness = read_agent_liveness(paths.f_ArqMonFms(), now_tick);

    AgentConfig config(data_folder);
    // A configuration error is recorded and the loop still runs, with the switches and windows the
    // configuration object then holds.
    snapshot.config_error = config.p_CarregaConfiguracaoInicial();
    const auto general = config.v_CfgMonGenerico();
    // Taken once, so that the windows of all kinds are judged at the same moment.
    const TDateTime agora = now();
    for (std::size_t k = 0; k < snapshot.kinds.size(); ++k) {
        KindStatus& kind = snapshot.kinds[k];
        kind.name = f_NomeSemExtensao(kStatusSessoes[k].lista);
        kind.enabled = general->v_Ativar.at(k);
        kind.in_window = f_CalculaProximaAtivacao(agora, general->v_JanelasAtivacao.at(k),
                                                  general->v_TempoDormeConsulta.at(k), agora)
                             .janela_ativa;
        const StatusIni status = read_status_ini(paths.f_ArqStatTty(kStatusSessoes[k].lista));
        // A missing file leaves read_error empty; it shows up only as a state, through state_of.
        if (bad_outcome(status.outcome)) {
            kind.read_error = status.error;
        }
        kind.caption = status.document.get(kSecaoStatus, kChaveStatusCaption)
                           .value_or(kStatusSessoes[k].caption);
        // An absent key and a value that is no number both end as 0.
        kind.signal = static_cast<int>(
            parse_int64(status.document.get(kSecaoStatus, kChaveStatusSinalizacao).value_or("0"))
                .value_or(0));
        kind.text = status.document.get(kSecaoStatus, kChaveStatusBar).value_or("");
        kind.last_activation = tick_as_time(
            status.document.get(kSecaoStatus, kChaveStatusSessao).value_or(""), now_tick);
        kind.failing = kind.enabled && status_text_is_error(kind.text);
        // Must stay last in the loop, since it reads the enabled, in_window and signal values set
        // above.
        kind.state =
            state_of(kind, snapshot.liveness.outcome, status.outcome, snapshot.liveness.alive);
    }
    return snapshot;
}

// Meant to be called once for each snapshot: the general list is replaced, but the kinds' own
// lists are appended to.
void add_transfers_and_today(StatusSnapshot& snapshot) {
    TPathTray paths(snapshot.data_folder);
    paths.p_DefineRaiz(snapshot.status_root);
    snapshot.transfers = read_transfers_in_progress(paths, platform::file_clock_now_ns());
    attribute(snapshot.kinds, snapshot.transfers);
    // On a history error the kinds keep the figures they had, so a reader should look at this text
    // before trusting zeros.
    snapshot.history_error = read_today(snapshot.kinds, snapshot.data_folder);
}

} // namespace qorvex::agent
