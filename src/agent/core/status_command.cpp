/*
 * Answers the `status` command: parses the arguments, takes one snapshot of the data folder, asks
 * systemd about the agent's service, prints everything as JSON or as Portuguese text, and turns
 * the findings into an exit code. Bad arguments, a help request, a missing folder and an
 * unreadable activity file each return early, before anything is printed as a report. Both output
 * forms draw on the same snapshot, and the exit code is worked out apart from them, so `--json`
 * changes the layout but not the result. Messages for early failures go to `err`, the report to
 * `out`.
 */
#include "agent/core/status_command.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "agent/core/command_arguments.h"
#include "agent/core/config/config_check.h"
#include "agent/core/status_snapshot.h"
#include "platform/tick.h"
#include "quorvanel/audit_text.h"
#include "shared/service_control.h"
#include "shared/service_names.h"
#include "shared/status_paths.h"
#include "shared/transfer_progress.h"

namespace qorvex::agent {
namespace {

std::string service_text(const ServiceStatus& status) {
    switch (status.state) {
    case kServiceMissing:
        return "não instalado";
    case kServiceStopped:
        return "parado";
    case kServiceStartPending:
        return "iniciando";
    case kServiceStopPending:
        return "parando";
    case kServiceRunning:
        return "em execução";
    case kServiceContinuePending:
        return "continuando";
    case kServicePausePending:
        return "pausando";
    case kServicePaused:
        return "pausado";
    // Takes in whatever state the cases above do not name, so the report still has a service line
    // when the query yields no usable state.
    default:
        return "sem gerenciador de serviços";
    }
}

// Serves both the list of all transfers and each kind's own list. A transfer that could be tied to
// a kind therefore appears twice in the JSON: under "transferencias" and under that kind's
// "em_andamento".
std::string transfers_json(const std::vector<TransferProgress>& transfers) {
    std::string out = "[";
    for (const TransferProgress& t : transfers) {
        // A size of 1 means that only the opening bracket has been written, so the first element
        // gets no comma. An empty list comes out as "[]".
        out += (out.size() == 1 ? "" : ", ");
        out += "{\"direcao\": " + json_text(t.direction) +
               ", \"arquivo\": " + json_outside_text(t.file) +
               ", \"isn\": " + std::to_string(t.isn) + ", \"tamanho\": " + std::to_string(t.size) +
               ", \"transferido\": " + std::to_string(t.done) +
               ", \"sem_progresso_ms\": " + std::to_string(t.age_ms) + "}";
    }
    return out + "]";
}

// Any signal other than the idle one counts as running, the same test that "executando" uses in
// the JSON. It looks at the signal alone and not at the agent's liveness, which has its own line
// in the report.
std::string activity_text(int signal) {
    return signal == kSinalizacaoOcioso ? "ocioso" : "em execução";
}

} // namespace

// The emptiness test must come first, because front() on an empty vector is undefined. Only the
// first argument decides; "status" further along does not select this command.
bool wants_status(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "status";
}

int run_status_command(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err) {
    const std::optional<CommandArguments> parsed =
        parse_command_arguments(arguments, "status", err);
    if (!parsed) {
        return kStatusBadArguments;
    }
    // Handled before the folder is touched, so help works on a machine with no data folder and
    // ends with code 0.
    if (parsed->help) {
        out << "usage: qorvex status [--json] [DATA_FOLDER]\n"
               "\n"
               "The agent's liveness, its service, and for each session kind its switch, window,\n"
               "activity, last activation and status, the transfers under way and today's\n"
               "figures, from the files the monitoring window reads; it changes nothing.\n"
               "\n"
               "  --json  the same as one JSON object\n"
               "\n"
               "Exit status: 0 everything running, 1 agent dead, 2 a kind failing, 3 the data\n"
               "folder cannot be read, 4 bad arguments.\n";
        return kStatusAllRunning;
    }
    const bool json = parsed->json;
    const std::string& folder = parsed->folder;
    std::error_code ec;
    // The error_code overload does not throw: a folder that cannot be examined gives false, just
    // like one that is missing, and both end with code 3.
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "qorvex: status: pasta de dados não encontrada: " << folder << "\n";
        return kStatusCannotRead;
    }
    // The empty second argument selects the status root under the data folder.
    StatusSnapshot snapshot = read_status_snapshot(folder, {}, platform::tick_ms());
    const AgentLiveness& liveness = snapshot.liveness;
    // A missing activity file is not a bad outcome and lets the report go on; only one that exists
    // but could not be read stops here.
    if (bad_outcome(liveness.outcome)) {
        err << "qorvex: status: " << liveness.error << "\n";
        return kStatusCannotRead;
    }
    // Comes after the liveness check, so the progress files and the history are not read for a
    // report that will not be printed. It fills the per-kind transfers and today's figures used
    // below.
    add_transfers_and_today(snapshot);
    const std::string& config_error = snapshot.config_error;
    const auto& kinds = snapshot.kinds;
    bool failing = false;
    // A kind is failing only while it is enabled, so an old error text of a switched-off kind does
    // not affect the exit code.
    for (const KindStatus& kind : kinds) {
        failing = failing || kind.failing;
    }
    SystemdServiceControl services;
    // The service state is for display only. A stopped service beside a fresh activity tick still
    // gives code 0 when no kind is failing.
    const ServiceStatus service = services.query(kAgentServiceName);

    if (json) {
        // The configuration and history errors are fields that are always present, with an empty
        // string when there is none, so a script can rely on the keys. In the text form such lines
        // appear only when there is something to say.
        out << "{\n  \"pasta_dados\": " << json_text(folder)
            << ",\n  \"agente_ativo\": " << (liveness.alive ? "true" : "false")
            << ",\n  \"ultimo_tick\": " << liveness.last_tick
            << ",\n  \"servico\": " << json_text(service_text(service))
            << ",\n  \"erro_configuracao\": " << json_text(config_error)
            << ",\n  \"erro_historico\": " << json_text(snapshot.history_error)
            << ",\n  \"transferencias\": " << transfers_json(snapshot.transfers)
            << ",\n  \"tipos\": [";
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const KindStatus& kind = kinds[k];
            // The separator goes before each element: a bare line break for the first, a comma and
            // line break for the rest, which leaves no trailing comma.
            out << (k == 0 ? "\n" : ",\n") << "    {\"tipo\": " << json_text(kind.name)
                << ", \"ligado\": " << (kind.enabled ? "true" : "false")
                << ", \"na_janela\": " << (kind.in_window ? "true" : "false")
                << ", \"executando\": " << (kind.signal != kSinalizacaoOcioso ? "true" : "false")
                << ", \"ultima_ativacao\": " << json_text(kind.last_activation)
                << ", \"status\": " << json_text(kind.text)
                << ", \"falhando\": " << (kind.failing ? "true" : "false")
                << ", \"erro_leitura\": " << json_text(kind.read_error)
                << ", \"hoje\": {\"arquivos\": " << kind.today.files
                << ", \"bytes\": " << kind.today.bytes << ", \"erros\": " << kind.today.errors
                << "}, \"em_andamento\": " << transfers_json(kind.transfers) << "}";
        }
        out << "\n  ]\n}\n";
    } else {
        out << "Agente: " << (liveness.alive ? "ativo" : "inativo (sem sinal de atividade recente)")
            << "\n";
        out << "Serviço " << kAgentServiceName << ": " << service_text(service) << "\n";
        if (!config_error.empty()) {
            out << "Configuração: " << config_error << "\n";
        }
        for (const KindStatus& kind : kinds) {
            out << kind.name << ": " << (kind.enabled ? "ligado" : "desligado") << ", "
                << (kind.in_window ? "na janela de ativação" : "fora da janela de ativação") << ", "
                << activity_text(kind.signal) << ", última ativação "
                << (kind.last_activation.empty() ? "nenhuma" : kind.last_activation);
            if (!kind.text.empty()) {
                // The "erro: " prefix follows the failing flag rather than the text itself, so an
                // error text left by a switched-off kind is shown as "status: ".
                out << ", " << (kind.failing ? "erro: " : "status: ") << kind.text;
            }
            if (!kind.read_error.empty()) {
                out << ", " << kind.read_error;
            }
            out << ", hoje " << kind.today.files << " arquivo(s), " << kind.today.bytes
                << " bytes, " << kind.today.errors << " erro(s)";
            for (const TransferProgress& t : kind.transfers) {
                out << ", arquivo atual " << quorvanel::audit_value(t.file) << " "
                    << transfer_progress_text(t);
            }
            out << "\n";
        }
        // Lists all transfers, including those already shown on a kind's line, because some cannot
        // be tied to one kind.
        for (const TransferProgress& t : snapshot.transfers) {
            out << "Em andamento (" << t.direction << "): " << quorvanel::audit_value(t.file)
                << " ISN " << t.isn << " " << transfer_progress_text(t) << ", último progresso há "
                << t.age_ms / 1000 << " s\n";
        }
        if (!snapshot.history_error.empty()) {
            out << "Histórico: " << snapshot.history_error << "\n";
        }
    }
    out.flush();
    // Liveness is tested before the failing flag, so a dead agent with a failing kind gives 1, not
    // 2. Read errors of single kinds, of the configuration and of the history are printed but do
    // not change the code by themselves.
    if (!liveness.alive) {
        return kStatusAgentDead;
    }
    return failing ? kStatusKindFailing : kStatusAllRunning;
}

} // namespace qorvex::agent
