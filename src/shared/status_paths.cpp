/*
 * Derives the locations of status, list, piece, icon and progress files by joining text onto one
 * root folder, without touching the disk. The root is stored without its trailing slash, so each
 * method can add "/" and a name. Session paths go through f_DirTty, which turns a list file name
 * into that session's folder. Nothing is cached, so a new root changes the paths built afterwards,
 * while strings already handed out keep the old one.
 */
#include "shared/status_paths.h"

#include "shared/activity_constants.h"

namespace qorvex {

// A row's position is its session kind, so reordering rows would give a session another one's
// folder and caption.
const std::array<StatusSessao, 8> kStatusSessoes = {{
    {"TrEntrad.lst", "RECEBIMENTO de arquivos do Quorvanel, conforme Tarefas"},
    {"TrUplEsp.lst", "ENVIO de arquivos para Quorvanel (e ou recepção de FTP), conforme Tarefas"},
    {"TrUplGen.lst", "ENVIO de arquivos para Quorvanel, conforme Tabela de Uploads (genérico)"},
    {"TrComand.lst", "Processa arquivos de COMANDOS"},
    {"TrEntradAvulsas.lst", "RECEBIMENTO de arquivos avulsos do Quorvanel"},
    {"TrUplAvulsos.lst", "ENVIO de arquivos avulsos para Quorvanel"},
    {"TrDownloadsFTP.lst", "RECEPÇÃO de arquivos via FTP, conforme Tarefas"},
    {"TrUploadsFTP.lst", "TRANSMISSÃO de arquivos via FTP, conforme Tarefas"},
}};

namespace {

std::string without_trailing_slash(std::string path) {
    // The size test keeps a root of "/" from becoming empty. One slash at most is removed.
    if (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The list file name without its folder and extension.
std::string base_name(const std::string& name) {
    // Without a "/" the search gives npos, and adding 1 wraps to 0, so the whole name is kept.
    std::string base = name.substr(name.find_last_of('/') + 1);
    const auto dot = base.find_last_of('.');
    // Just the last extension goes: "a.b.lst" becomes "a.b".
    if (dot != std::string::npos) {
        base.erase(dot);
    }
    return base;
}

} // namespace

TPathTray::TPathTray(const std::string& data_folder)
    : v_RaizFms(without_trailing_slash(data_folder + kRaizFmsPaineis)) {}

void TPathTray::p_DefineRaiz(const std::string& raiz) {
    v_RaizFms = without_trailing_slash(raiz);
}

std::string TPathTray::f_DirTty(const std::string& v_NomeArqLst) const {
    return f_DirFms() + "/" + base_name(v_NomeArqLst) + kExtensaoPeca;
}

std::string TPathTray::f_PathTempLst(const std::string& v_NomeArqLst) const {
    // The file keeps its extension while the folder loses it: "TrEntrad.lst" lies in
    // "TrEntrad.tty/TrEntrad.lst" under the root.
    return f_DirTty(v_NomeArqLst) + "/" + v_NomeArqLst.substr(v_NomeArqLst.find_last_of('/') + 1);
}

std::string TPathTray::f_ArqMonFms() const {
    return f_DirFms() + "/" + kArqMonitor;
}

std::string TPathTray::f_ArqStatTty(const std::string& v_NomeArqLst) const {
    return f_DirTty(v_NomeArqLst) + "/" + kArqStatus;
}

std::string TPathTray::f_NomeTty(const std::string& v_NomeArqLst, int v_OrdTty) const {
    // The ordinal counts from 0 and the file names from 1, so 0 gives "1.tty".
    return f_DirTty(v_NomeArqLst) + "/" + std::to_string(v_OrdTty + 1) + kExtensaoPeca;
}

std::string TPathTray::f_IconePrincipal() const {
    return f_DirFms() + "/" + kArqIcone;
}

std::string TPathTray::f_IconeTela(const std::string& v_NomeArqLst) const {
    return f_DirTty(v_NomeArqLst) + "/" + kArqIcone;
}

std::string TPathTray::f_DirProgresso(const std::string& v_Tr) const {
    if (v_Tr == "Upload") {
        return f_DirFms() + "/" + kUploadProgressFolder;
    }
    if (v_Tr == "Download") {
        return f_DirFms() + "/" + kDownloadProgressFolder;
    }
    return {};
}

} // namespace qorvex
