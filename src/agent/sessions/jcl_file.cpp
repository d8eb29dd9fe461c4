/*
 * Makes a JCL file by filling the macros of a template with the names of one transfer. A nonzero
 * code from reading or saving is logged and gives false.
 */
#include "agent/sessions/jcl_file.h"

#include "agent/sessions/local_move.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "transports/template/alt_file.h"

namespace qorvex::agent {

// A bare name is looked up in the data folder, which must end in a separator because the two are
// simply joined: "C:\dados\" and "envio.jcl" give "C:\dados\envio.jcl".
std::string f_CaminhoModeloJcl(const std::string& v_Modelo, const std::string& v_PastaDados) {
    const std::string modelo = f_TiraBrancos(v_Modelo);
    return f_Pasta(modelo).empty() ? v_PastaDados + modelo : modelo;
}

bool f_GeraJcl(const t_DadosJcl& d, const t_MetodoLinhaEvento& p_LinhaEvento) {
    auto erro = [&](const std::string& texto) {
        if (p_LinhaEvento) {
            p_LinhaEvento(true, texto, d.v_IdTarefa, false, false);
        }
        return false;
    };
    const std::string modelo = f_CaminhoModeloJcl(d.v_Modelo, d.v_PastaDados);
    transports::t_AltFile v_AltFile;
    const int lido = v_AltFile.f_LerModelo(modelo);
    if (lido != 0) {
        return erro("!!! Erro ao ler modelo do JCL \"" + modelo + "\": " + std::to_string(lido));
    }
    // The JCL receives file names without their local folder.
    const std::string dados = f_NomeArquivo(d.v_ArquivoDados);
    v_AltFile.f_SubstituiMacroEx("[ArquivoDados]", dados);
    v_AltFile.f_SubstituiMacroEx("[ArquivoDados]", dados);
    v_AltFile.f_SubstituiMacroEx("[ArquivoJcl]", f_NomeArquivo(d.v_ArquivoJcl));
    v_AltFile.f_SubstituiMacroEx("[PrefixoArquivo]", d.v_PrefixoArquivo);
    v_AltFile.f_SubstituiMacroEx("[Sistema]", d.v_IdTarefa);
    v_AltFile.f_SubstituiMacroEx("[Tarefa]", d.v_IdTarefa);
    // Deleted only once the template was read, so a failed read leaves an earlier JCL in place.
    f_ApagaArquivo(d.v_ArquivoJcl);
    const int gravado = v_AltFile.f_SalvaArquivo(d.v_ArquivoJcl);
    if (gravado != 0) {
        return erro("!!! Erro ao gravar arquivo de JCL \"" + d.v_ArquivoJcl +
                    "\": " + std::to_string(gravado) + " !!!");
    }
    return true;
}

} // namespace qorvex::agent
