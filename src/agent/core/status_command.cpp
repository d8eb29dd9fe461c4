#include "agent/core/status_command.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "agent/core/command_arguments.h"
#include "agent/core/config/agent_config.h"
#include "agent/core/config/config_check.h"
#include "agent/core/session/activation_window.h"
#include "platform/file_identity.h"
#include "platform/tick.h"
#include "quorvanel/audit_text.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/history/history_reader.h"
#include "shared/history/history_time.h"
#include "shared/paths.h"
#include "shared/service_control.h"
#include "shared/service_names.h"
#include "shared/status_paths.h"
#include "shared/status_reading.h"
#include "shared/text.h"
#include "shared/text_numbers.h"
#include "shared/transfer_progress.h"

namespace qorvex::agent {
namespace {

constexpr double kMsPerDay = 86400000.0;

struct KindStatus {
    std::string name;
    bool enabled = false;
    bool in_window = false;
    int signal = 0;              // "Sinalizacao"
    std::string last_activation; // empty: none since the status root was made
    std::string text;            // "StatusBar"
    bool failing = false;
    std::string read_error;
    history::HistoryTotals today;
    std::vector<TransferProgress> transfers; // when they can only be this kind's
};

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
                only = &kinds[k];
                ++running;
            }
        }
        if (running != 1) {
            continue;
        }
        for (const TransferProgress& t : transfers) {
            if (t.direction == direction) {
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
    const auto totals =
        opened == history::HistoryOpen::ok
            ? reader.totals_by_kind({.since_ms = history::parse_when("today", now_ms)})
            : std::nullopt;
    if (!totals) {
        return reader.error();
    }
    for (const history::HistoryTotals& t : *totals) {
        for (KindStatus& kind : kinds) {
            if (kind.name == t.kind) {
                kind.today = t;
            }
        }
    }
    return {};
}

std::string transfers_json(const std::vector<TransferProgress>& transfers) {
    std::string out = "[";
    for (const TransferProgress& t : transfers) {
        out += (out.size() == 1 ? "" : ", ");
        out += "{\"direcao\": " + json_text(t.direction) +
               ", \"arquivo\": " + json_outside_text(t.file) +
               ", \"isn\": " + std::to_string(t.isn) + ", \"tamanho\": " + std::to_string(t.size) +
               ", \"transferido\": " + std::to_string(t.done) +
               ", \"sem_progresso_ms\": " + std::to_string(t.age_ms) + "}";
    }
    return out + "]";
}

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
    default:
        return "sem gerenciador de serviços";
    }
}

std::string activity_text(int signal) {
    return signal == kSinalizacaoOcioso ? "ocioso" : "em execução";
}

// A session tick as the wall-clock time it stands for; empty for none or one from before boot.
std::string tick_as_time(const std::string& stored, std::uint64_t now_tick) {
    const auto tick = parse_int64(stored);
    if (!tick || *tick <= 0 || static_cast<std::uint64_t>(*tick) > now_tick) {
        return {};
    }
    const double ago = static_cast<double>(now_tick - static_cast<std::uint64_t>(*tick));
    return format_date_time(now() - ago / kMsPerDay, "dd/mm/yyyy hh:nn:ss");
}

bool bad_outcome(StatusReadOutcome outcome) {
    return outcome != StatusReadOutcome::read && outcome != StatusReadOutcome::missing;
}

} // namespace

bool wants_status(const std::vector<std::string>& arguments) {
    return !arguments.empty() && arguments.front() == "status";
}

bool status_text_is_error(const std::string& text) {
    return text.starts_with("!!!") || text.find("Erro") != std::string::npos ||
           text.find("Exceção") != std::string::npos || text.find("Falha") != std::string::npos;
}

int run_status_command(const std::vector<std::string>& arguments, std::ostream& out,
                       std::ostream& err) {
    const std::optional<CommandArguments> parsed =
        parse_command_arguments(arguments, "status", err);
    if (!parsed) {
        return kStatusBadArguments;
    }
    const bool json = parsed->json;
    const std::string& folder = parsed->folder;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        err << "qorvex: status: pasta de dados não encontrada: " << folder << "\n";
        return kStatusCannotRead;
    }
    TPathTray paths(folder);
    paths.p_DefineRaiz(folder + kRaizFmsAgente);
    const std::uint64_t now_tick = platform::tick_ms();
    const AgentLiveness liveness = read_agent_liveness(paths.f_ArqMonFms(), now_tick);
    if (bad_outcome(liveness.outcome)) {
        err << "qorvex: status: " << liveness.error << "\n";
        return kStatusCannotRead;
    }

    AgentConfig config(folder);
    const std::string config_error = config.p_CarregaConfiguracaoInicial();
    const auto general = config.v_CfgMonGenerico();
    const TDateTime agora = now();

    std::array<KindStatus, kSessionKinds> kinds;
    bool failing = false;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        KindStatus& kind = kinds[k];
        kind.name = f_NomeSemExtensao(kStatusSessoes[k].lista);
        kind.enabled = general->v_Ativar.at(k);
        kind.in_window = f_CalculaProximaAtivacao(agora, general->v_JanelasAtivacao.at(k),
                                                  general->v_TempoDormeConsulta.at(k), agora)
                             .janela_ativa;
        const StatusIni status = read_status_ini(paths.f_ArqStatTty(kStatusSessoes[k].lista));
        if (bad_outcome(status.outcome)) {
            kind.read_error = status.error;
        }
        kind.signal = static_cast<int>(
            parse_int64(status.document.get(kSecaoStatus, kChaveStatusSinalizacao).value_or("0"))
                .value_or(0));
        kind.text = status.document.get(kSecaoStatus, kChaveStatusBar).value_or("");
        kind.last_activation = tick_as_time(
            status.document.get(kSecaoStatus, kChaveStatusSessao).value_or(""), now_tick);
        kind.failing = kind.enabled && status_text_is_error(kind.text);
        failing = failing || kind.failing;
    }
    const std::vector<TransferProgress> transfers =
        read_transfers_in_progress(paths, platform::file_clock_now_ns());
    attribute(kinds, transfers);
    const std::string history_error = read_today(kinds, folder);
    SystemdServiceControl services;
    const ServiceStatus service = services.query(kAgentServiceName);

    if (json) {
        out << "{\n  \"pasta_dados\": " << json_text(folder)
            << ",\n  \"agente_ativo\": " << (liveness.alive ? "true" : "false")
            << ",\n  \"ultimo_tick\": " << liveness.last_tick
            << ",\n  \"servico\": " << json_text(service_text(service))
            << ",\n  \"erro_configuracao\": " << json_text(config_error)
            << ",\n  \"erro_historico\": " << json_text(history_error)
            << ",\n  \"transferencias\": " << transfers_json(transfers) << ",\n  \"tipos\": [";
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            const KindStatus& kind = kinds[k];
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
        for (const TransferProgress& t : transfers) {
            out << "Em andamento (" << t.direction << "): " << quorvanel::audit_value(t.file)
                << " ISN " << t.isn << " " << transfer_progress_text(t) << ", último progresso há "
                << t.age_ms / 1000 << " s\n";
        }
        if (!history_error.empty()) {
            out << "Histórico: " << history_error << "\n";
        }
    }
    out.flush();
    if (!liveness.alive) {
        return kStatusAgentDead;
    }
    return failing ? kStatusKindFailing : kStatusAllRunning;
}

} // namespace qorvex::agent
