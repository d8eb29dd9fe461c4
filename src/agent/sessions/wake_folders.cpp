#include "agent/sessions/wake_folders.h"

#include "agent/sessions/ftp_uploads.h"
#include "agent/sessions/loose_uploads.h"
#include "agent/sessions/network_uploads.h"
#include "shared/paths.h"

namespace qorvex::agent {
namespace {

constexpr int kUploads = 1;
constexpr int kUploadsFtp = 7;

} // namespace

std::vector<PastaDespertar> f_PastasDespertar(const std::string& v_IdTarefa,
                                              const t_CfgTarefaEspecifica& c) {
    std::vector<PastaDespertar> pastas;
    if (!c.v_DiretorioUploads.empty()) {
        pastas.push_back({f_PastaUpload(v_IdTarefa, c), c.v_RefArq, kUploads});
    }
    if (c.v_TratParciais && !c.v_RefParciais.empty()) {
        pastas.push_back(
            {f_ComBarra(f_Pasta(c.v_RefParciais)), f_NomeArquivo(c.v_RefParciais), kUploads});
    }
    const std::string& origem_ftp =
        c.v_VincRxQuorvanel ? c.v_DiretorioDecifrados : c.v_DirOrigemFtpNaoVinc;
    if (!origem_ftp.empty()) {
        pastas.push_back(
            {f_PastaOrigemUploadFtp(v_IdTarefa, c), c.v_CfgFtp.v_RefArqUpFtp, kUploadsFtp});
    }
    return pastas;
}

std::vector<PastaDespertar> f_PastasDespertarGerais(const std::string& data_folder) {
    return {f_PastaDespertarUploadsAvulsos(data_folder)};
}

} // namespace qorvex::agent
