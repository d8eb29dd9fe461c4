#pragma once

// The general configuration record: one per installation, in the general file (data folder +
// "Qorvex.ini"). Arrays of 8 are indexed by the session kind (0 network downloads ... 7 FTP
// uploads).

#include <array>
#include <cstdint>
#include <string>

#include "agent/core/config/task_types.h"

namespace qorvex::agent {

constexpr int kSessionKinds = 8;
constexpr int kWeekdays = 7; // 0 = Sunday
constexpr int kHours = 24;

// One hour of one weekday of an activation window.
struct t_JanHora {
    bool v_Ativa = false;
    std::uint16_t v_MinutoInicio = 0;
    std::uint16_t v_MinutoFinal = 0;
    int v_Intervalo = 0; // minutes between activations; 0 = the kind's own interval

    bool operator==(const t_JanHora&) const = default;
};

// First index the weekday, second the hour.
using t_JanelasAtivacao = std::array<std::array<t_JanHora, kHours>, kWeekdays>;

template <typename T>
using PerKind = std::array<T, kSessionKinds>;

struct t_CfgMonGenerico {
    bool v_MigrouCfgTarefasIniSeparado = false; // has no key
    std::string v_ContextoQuorvanelLogon;
    std::string v_UsuarioQuorvanelLogon;
    std::string v_SenhaQuorvanelLogon; // plain in memory, coded in the file
    std::string v_NomeCfgQuorvanel;
    PerKind<int> v_QtdMaxSimult{};
    bool v_TarefasParaleloEmail = false;
    PerKind<int> v_TarefasParalelo{};
    bool v_ContinuaCiclosAposErroComm = false;
    bool v_SincronizarThreads = false;
    bool v_UsarSubPastasTarefas = false;
    bool v_VisualizarStatus = false;
    bool v_VisualizarProgresso = false;
    bool v_HabilitaVisualizar = false;
    std::string v_ArqLogErros;
    // The metrics file for the node exporter; "NAO": none.
    std::string v_ArqMetricas;
    int v_FormaGeracaoLog = 0;
    // Upkeep limits, 0 or less for none: the transfer history's age (days) and size (MB), and
    // the age and total size of the logs set aside (earlier days' copies and files set aside at
    // their size limit).
    std::int64_t v_HistoricoDiasMaximo = 90;
    std::int64_t v_HistoricoTamanhoMaximoMB = 256;
    std::int64_t v_LogsAfastadosDiasMaximo = 30;
    std::int64_t v_LogsAfastadosTamanhoMaximoMB = 8192;
    bool v_SupMsgPrev = false;
    bool v_GeraLogErros = false;
    bool v_GeraLogErrosParcial = false;
    bool v_GeraLogEventos = false;
    bool v_DescartaDnFtpZero = false;
    T_CfgFtp v_CfgFtp;
    std::string v_DataBaseNameUploads;
    std::string v_NomeTabUploads;
    std::string v_UsuarioBDUploads;
    std::string v_SenhaBDUploads; // plain in memory, coded in the file
    bool v_ManterConexaoBD = false;
    bool v_ReinstanciaOcx = false;
    PerKind<std::string> v_ArqRelat{};
    PerKind<std::int64_t> v_TempoDormeConsulta{};
    PerKind<bool> v_Ativar{};
    PerKind<t_JanelasAtivacao> v_JanelasAtivacao{};
    bool v_EnvMailErros = false;
    bool v_SGeralMailErros = false;
    bool v_SUpGenErros = false;
    bool v_SUpQuorvanelMailErros = false;
    bool v_SDnQuorvanelMailErros = false;
    bool v_SUpAvulsosQuorvanelMailErros = false;
    bool v_SDnAvulsosQuorvanelMailErros = false;
    bool v_SComandosMailErros = false;
    bool v_SUpFtpMailErros = false;
    bool v_SDnFtpMailErros = false;
    std::string v_MailOrigemErros;
    std::string v_MailDestErros;
    std::string v_ServSmtp;
    int v_PeriodMailErros = 0;
    std::string v_CorpoMailErros;
    std::string v_AssuntoMailErros;
    int v_ModoExibicaoTarefasCfg = 0;
    int v_QtdMaxErrosExcecao = 0;
    // A local file is sent only once it has not been written for this long (seconds); 0 leaves
    // only the open-for-writing test and the check after the send.
    int v_SegundosArquivoEstavel = 0;
    // The sending kinds start as soon as one of their folders gets a complete file, besides
    // their intervals.
    bool v_DespertarComArquivos = true;

    bool operator==(const t_CfgMonGenerico&) const = default;
};

} // namespace qorvex::agent
