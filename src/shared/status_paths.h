#pragma once

// Where the agent publishes what its sessions are doing and where the panels look for it: one
// status root with a monitoring file, one folder per session kind holding a status file, the list
// being filled and its numbered published pieces. Agent, Orbel and Lumic share these names.

#include <array>
#include <string>

namespace qorvex {

// Status root names under the data folder: the panels' default and the agent's.
inline constexpr const char* kRaizFmsPaineis = "Lumic.fms";
inline constexpr const char* kRaizFmsAgente = "Qorvex.fms";

// Monitoring file of the status root: section "Monitor", keys "GetTickCount" (activity tick) and
// "Sessao" (tick at which the last session started).
inline constexpr const char* kArqMonitor = "Monitor.ini";
inline constexpr const char* kSecaoMonitor = "Monitor";
inline constexpr const char* kChaveMonitorTick = "GetTickCount";
inline constexpr const char* kChaveMonitorSessao = "Sessao";

// Status file of a session folder, section "Status".
inline constexpr const char* kArqStatus = "Status.ini";
inline constexpr const char* kSecaoStatus = "Status";
inline constexpr const char* kChaveStatusSessao = "Sessao";
inline constexpr const char* kChaveStatusCaption = "Caption";
inline constexpr const char* kChaveStatusSinalizacao = "Sinalizacao";
inline constexpr const char* kChaveStatusBar = "StatusBar";
inline constexpr const char* kChaveStatusAtivo = "Ativo";

// "Sinalizacao" values.
inline constexpr int kSinalizacaoOcioso = 0;
inline constexpr int kSinalizacaoPreparando = 1;
inline constexpr int kSinalizacaoProcessando = 2;

inline constexpr const char* kArqIcone = "Icone.ico";
inline constexpr const char* kExtensaoPeca = ".tty";
// Marker appended to the message of a progress event line.
inline constexpr const char* kMarcaProgresso = "<<progresso>>";

// The session kinds' list files and window captions, indexed by the session kind.
struct StatusSessao {
    const char* lista;
    const char* caption;
};
extern const std::array<StatusSessao, 8> kStatusSessoes;

class TPathTray {
public:
    // The root starts as data folder + "Lumic.fms"; data_folder ends with "/".
    explicit TPathTray(const std::string& data_folder);

    // Replaces the root (the agent uses data folder + "Qorvex.fms", the panels their "/F" switch).
    // Called at start-up, before any other thread reads the paths. A trailing "/" is dropped.
    void p_DefineRaiz(const std::string& raiz);

    std::string f_DirFms() const { return v_RaizFms; }
    // The session folder: root + "/" + list file name without extension + ".tty".
    std::string f_DirTty(const std::string& v_NomeArqLst) const;
    // The list being filled, inside the session folder.
    std::string f_PathTempLst(const std::string& v_NomeArqLst) const;
    std::string f_ArqMonFms() const;
    std::string f_ArqStatTty(const std::string& v_NomeArqLst) const;
    // Published piece number v_OrdTty + 1.
    std::string f_NomeTty(const std::string& v_NomeArqLst, int v_OrdTty) const;
    std::string f_IconePrincipal() const;
    std::string f_IconeTela(const std::string& v_NomeArqLst) const;
    // Folder of the transfer-progress files: "Upload" or "Download"; empty for anything else.
    std::string f_DirProgresso(const std::string& v_Tr) const;

private:
    std::string v_RaizFms; // without trailing "/"
};

} // namespace qorvex
