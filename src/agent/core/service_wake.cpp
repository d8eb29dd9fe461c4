#include "agent/core/service_wake.h"

#include <algorithm>

#include "quorvanel/result_codes.h"

namespace qorvex::agent {

namespace {

namespace rc = quorvanel::rc;
using std::chrono::milliseconds;

// While the kind may not wait, or after a failure, the watch looks again this much later.
constexpr milliseconds kPausaSemEspera{1000};
constexpr milliseconds kPausaAposFalha{10000};
// A service that offers no waiting is asked again (a new logon) this much later: it may have
// been updated.
constexpr milliseconds kPausaSemOferta{300000};

// Every file of the logon not yet received by it, of any date, after isn; the greatest ISN of
// the listing in isn. The listing's code: 0 when it found files.
int f_ListaNovos(quorvanel::TCustomQuorvanelApi& api, std::int64_t& isn) {
    api.IdConsulta = 0;
    api.ConsultaAposIsn = isn;
    int codigo = rc::ok;
    bool achou = false;
    for (;;) {
        codigo = api.f_ConsultaArquivos("", "", "", 0, 2, 6, 0, 0, false, 0, false, 0, "", 0, 0, 6,
                                        false, 0, false, 0, 0);
        if (codigo != rc::ok) {
            break;
        }
        achou = true;
        isn = std::max(isn, api.IsnArquivo);
        if (!api.Continua) {
            break;
        }
    }
    return achou ? rc::ok : codigo;
}

} // namespace

TDespertadorServico::TDespertadorServico(Despertar despertar, Espera espera, Logon logon)
    : despertar_(std::move(despertar)), espera_(std::move(espera)), logon_(std::move(logon)) {}

TDespertadorServico::~TDespertadorServico() {
    for (auto& [chave, vigia] : vigias_) {
        vigia->ativo.store(false);
        vigia->acorda.notify_all();
    }
    for (auto& [chave, vigia] : vigias_) {
        p_Para(*vigia);
    }
}

std::string TDespertadorServico::f_Chave(const QuorvanelLogon& l) {
    return l.v_NomeCfgQuorvanel + '\n' + l.v_ContextoQuorvanelLogon + '\n' +
           l.v_UsuarioQuorvanelLogon + '\n' + l.v_SenhaQuorvanelLogon;
}

void TDespertadorServico::p_Para(Vigia& vigia) {
    vigia.ativo.store(false);
    vigia.acorda.notify_all();
    if (vigia.thread.joinable()) {
        vigia.thread.join();
    }
}

void TDespertadorServico::p_Vigia(const std::vector<QuorvanelLogon>& logons) {
    std::map<std::string, const QuorvanelLogon*> desejadas;
    for (const QuorvanelLogon& l : logons) {
        desejadas.emplace(f_Chave(l), &l);
    }
    for (auto it = vigias_.begin(); it != vigias_.end();) {
        if (desejadas.contains(it->first)) {
            ++it;
            continue;
        }
        p_Para(*it->second);
        it = vigias_.erase(it);
    }
    for (const auto& [chave, logon] : desejadas) {
        if (vigias_.contains(chave)) {
            continue;
        }
        auto vigia = std::make_unique<Vigia>();
        vigia->logon = *logon;
        Vigia& v = *vigia;
        vigias_.emplace(chave, std::move(vigia));
        v.thread = std::thread([this, &v] { corpo(v); });
    }
}

bool TDespertadorServico::pausa(Vigia& vigia, milliseconds tempo) {
    std::unique_lock lock(vigia.mutex);
    return !vigia.acorda.wait_for(lock, tempo, [&] { return !vigia.ativo.load(); });
}

void TDespertadorServico::corpo(Vigia& vigia) {
    quorvanel::TCustomQuorvanelApi api;
    api.DesisteDaEspera = [this, &vigia] { return !vigia.ativo.load() || espera_() <= 0; };
    // The greatest ISN seen; below 0 until a first listing (that waits for nothing) has told it,
    // so the files already waiting do not wake the kind.
    std::int64_t visto = -1;
    while (vigia.ativo.load()) {
        const std::int64_t espera = espera_();
        if (espera <= 0) {
            if (!pausa(vigia, kPausaSemEspera)) {
                break;
            }
            continue;
        }
        if (!api.SessaoAberta && logon_(api, vigia.logon) != rc::ok) {
            if (!pausa(vigia, kPausaAposFalha)) {
                break;
            }
            continue;
        }
        if (api.EsperaOferecidaMs <= 0) {
            api.f_FechaSessao();
            if (!pausa(vigia, kPausaSemOferta)) {
                break;
            }
            continue;
        }
        std::int64_t isn = std::max<std::int64_t>(visto, 0);
        api.EsperaConsultaMs = visto < 0 ? 0 : espera;
        const int codigo = f_ListaNovos(api, isn);
        if (codigo == rc::ok) {
            if (visto >= 0 && vigia.ativo.load()) {
                despertar_();
            }
            visto = isn;
        } else if (codigo == rc::no_data) {
            visto = std::max<std::int64_t>(visto, 0);
        } else {
            // An expired session, a draining or stopped service: a new logon, a little later.
            api.f_FechaSessao();
            if (!pausa(vigia, kPausaAposFalha)) {
                break;
            }
        }
    }
}

} // namespace qorvex::agent
