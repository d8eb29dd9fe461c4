// TTratSessao: the network-service control of one unit of work. Creation and release go under
// the controller's v_CsAX, like every logon; failures are counted, and when they keep coming the
// process ends so that the service manager starts a fresh one.

#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

#include "agent/core/agent_controller.h"
#include "agent/core/session/process_end.h"
#include "agent/core/session/trat_sessao.h"
#include "shared/paths.h"
#include "shared/system_info.h"

namespace qorvex::agent {

namespace {

// Logged-on controls kept at once by a session: one per slot of a few tasks.
constexpr std::size_t kControlesGuardados = 16;

} // namespace

std::unique_ptr<quorvanel::TCustomQuorvanelApi> TTratSessao::f_CriaControle() {
    return std::make_unique<quorvanel::TCustomQuorvanelApi>();
}

// An open session is closed before the control is destroyed. If f_FechaSessao throws, the reset
// here is not reached and the caller has to drop the control.
void TTratSessao::p_DestroiControle(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& api) {
    if (api && api->SessaoAberta) {
        api->f_FechaSessao();
    }
    api.reset();
}

std::unique_ptr<quorvanel::TCustomQuorvanelApi>
TTratSessao::f_InstanciaQorvApiX(const std::string& v_IdTarefa) {
    {
        std::lock_guard lock(controles_mutex_);
        if (auto it = controles_guardados_.find(v_IdTarefa); it != controles_guardados_.end()) {
            auto api = std::move(it->second);
            controles_guardados_.erase(it);
            api->p_NovoUso();
            return api;
        }
    }
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> api;
    std::string erro;
    int falhas = 0;
    {
        std::lock_guard lock(controller_.v_CsAX);
        try {
            api = f_CriaControle();
            if (!api) {
                throw std::runtime_error("controle não criado");
            }
            v_QtdErrosExcecaoCriaQorvApiX = 0;
            v_NomeModulo = f_NomeSemExtensao(f_NomeExe());
            v_VersaoModuloCliente = f_VersaoPrograma();
            api->NomeModulo = v_NomeModulo;
            api->VersaoModuloCliente = v_VersaoModuloCliente;
            api->v_IdTarefa = v_IdTarefa;
            api->OnProgressMessage = [this](quorvanel::TQuorvanelAPIX&,
                                            const std::string& progresso) {
                p_OnProgressTransferencias(progresso);
            };
        } catch (const std::exception& error) {
            api.reset();
            erro = error.what();
            falhas = ++v_QtdErrosExcecaoCriaQorvApiX;
        }
    }
    if (falhas == 0) {
        return api;
    }
    p_LinhaEvento(true, "!!! Ao instanciar objeto QuorvanelApix1:" + erro, v_IdTarefa, false,
                  false);
    if (falhas > controller_.v_CfgMonGenerico()->v_QtdMaxErrosExcecao) {
        p_LinhaEvento(true,
                      "*** Sinalizado encerramento aplicação encerrada por causa de "
                      "impossibilidade de instanciar objeto QuorvanelApix1 (em "
                      "f_InstanciaQorvApiX, Qtd:" +
                          std::to_string(falhas) + ")",
                      v_IdTarefa, false, false);
        p_EncerraProcesso(kSaidaFalhaControleQuorvanel);
    }
    return nullptr;
}

void TTratSessao::p_LiberaQorvApiX(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& v_QorvApiX) {
    if (v_QorvApiX && v_QorvApiX->SessaoAberta && !f_Interromper()) {
        std::lock_guard lock(controles_mutex_);
        if (controles_guardados_.size() < kControlesGuardados) {
            const std::string tarefa = v_QorvApiX->v_IdTarefa;
            controles_guardados_.emplace(tarefa, std::move(v_QorvApiX));
            return;
        }
    }
    p_DescartaQorvApiX(v_QorvApiX);
}

void TTratSessao::p_LiberaControlesGuardados(const std::string& v_IdTarefa) {
    std::vector<std::unique_ptr<quorvanel::TCustomQuorvanelApi>> guardados;
    {
        std::lock_guard lock(controles_mutex_);
        auto [inicio, fim] = controles_guardados_.equal_range(v_IdTarefa);
        for (auto it = inicio; it != fim; ++it) {
            guardados.push_back(std::move(it->second));
        }
        controles_guardados_.erase(inicio, fim);
    }
    for (auto& api : guardados) {
        p_DescartaQorvApiX(api);
    }
}

void TTratSessao::p_DescartaQorvApiX(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& v_QorvApiX) {
    std::string erro;
    int falhas = 0;
    {
        std::lock_guard lock(controller_.v_CsAX);
        try {
            p_DestroiControle(v_QorvApiX);
            v_QtdErrosExcecaoLiberaQorvApiX = 0;
        } catch (const std::exception& error) {
            erro = error.what();
            falhas = ++v_QtdErrosExcecaoLiberaQorvApiX;
        }
        v_QorvApiX.reset();
    }
    if (falhas > 0 && falhas > controller_.v_CfgMonGenerico()->v_QtdMaxErrosExcecao) {
        p_LinhaEvento(true,
                      "*** Sinalizado encerramento aplicação por causa de impossibilidade de "
                      "liberar componente QorvApiX (p_LiberaQorvApiX, Qtd:" +
                          std::to_string(falhas) + "):" + erro,
                      "", false, false);
        p_EncerraProcesso(kSaidaFalhaControleQuorvanel);
    }
}

} // namespace qorvex::agent
