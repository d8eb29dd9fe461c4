/*
 * Builds names as plain text, without touching a disk or a server. f_AcaoAposReceber turns a
 * configured action into flags, a new remote name and a log line, and leaves it to the caller to
 * carry them out. The numbered local name goes through f_Delimitado, so the quoting rule lives in
 * one place.
 */
#include "agent/sessions/ftp_names.h"

#include <array>
#include <cmath>

#include "shared/datetime_text.h"
#include "shared/paths.h"
#include "shared/text.h"

namespace qorvex::agent {

std::string f_Delimitado(int v_Delim, const std::string& v_Nome) {
    switch (v_Delim) {
    case 1:
        return "'" + v_Nome + "'";
    case 2:
        return "\"" + v_Nome + "\"";
    default:
        return v_Nome;
    }
}

std::string f_NomeLocalNumerado(const std::string& v_Pasta, int v_Delim,
                                const std::string& v_NomeListado, int n) {
    // The delimiters enclose the file name only, not the folder: "/in/", delimiter 1, "rel.txt"
    // and 2 give /in/'rel(2).txt'.
    return v_Pasta + f_Delimitado(v_Delim, f_SemExtensao(v_NomeListado) + "(" + std::to_string(n) +
                                               ")." + f_Extensao(v_NomeListado));
}

t_AcaoServidor f_AcaoAposReceber(const t_CfgMovAposOp& v_CfgMovAposOp, const std::string& v_Remoto,
                                 TDateTime v_Agora) {
    // The listed name as it stands: blanks at its ends are part of it.
    const std::string& r = v_Remoto;
    const std::string s = f_TiraBrancos(v_CfgMovAposOp.v_StrAlt);
    const std::string p = f_TiraBrancos(v_CfgMovAposOp.v_Caminho);
    auto entre_aspas = [](const std::string& texto) { return "\"" + texto + "\""; };
    t_AcaoServidor a;
    // Most actions rename, so the flag starts out true; auExclui, auNada and unknown values must
    // set it back to false.
    a.v_Renomear = true;
    switch (v_CfgMovAposOp.v_Acao) {
    case auMove: {
        std::string sem_barra = r;
        // Slashes at the end go and inner ones stay: "sub/a.txt" moved to "/done" becomes
        // "/done/sub/a.txt".
        while (!sem_barra.empty() && sem_barra.back() == '/') {
            sem_barra.pop_back();
        }
        a.v_NovoNome = f_ComBarraUrl(p) + sem_barra;
        a.v_Texto = " Mover arquivo no servidor FTP para " + entre_aspas(a.v_NovoNome) + ". ";
        break;
    }
    case auExclui:
        a.v_Renomear = false;
        a.v_Excluir = true;
        a.v_Texto = " Excluir arquivo do servidor FTP. ";
        break;
    case auAltCaractere:
        // The whole of s takes the place of the first character: "XY" on "abc.txt" gives
        // "XYbc.txt". The test for an empty name is needed because substr(1) throws on one.
        a.v_NovoNome = s + (r.empty() ? std::string() : r.substr(1));
        a.v_Texto = " Alterar primeiro caractere do nome do arquivo no servidor FTP para " +
                    entre_aspas(a.v_NovoNome) + ". ";
        break;
    case auAltExtensao:
        a.v_NovoNome = f_SemExtensao(r) + "." + s;
        a.v_Texto = " Alterar extensão do arquivo no servidor FTP para " + entre_aspas(s) + ". ";
        break;
    case auInserePrefixo:
    case auInsereSufixo:
        a.v_NovoNome = v_CfgMovAposOp.v_Acao == auInserePrefixo ? s + r : r + s;
        a.v_Texto = " Renomear arquivo no servidor FTP para " + entre_aspas(a.v_NovoNome) + ". ";
        break;
    case auSequenciar: {
        // The stamp goes down to the second (nn being the minutes) and sits before the extension,
        // so the file keeps its type.
        const std::string tag = "(#" + format_date_time(v_Agora, "yyyymmddhhnnss") + ")";
        a.v_NovoNome = f_SemExtensao(r) + tag + "." + f_Extensao(r);
        a.v_Texto =
            " Sequenciar nome do arquivo " + r + " no servidor FTP para " + entre_aspas(tag) + ". ";
        break;
    }
    case auNada:
    default:
        a.v_Renomear = false;
        break;
    }
    if (!a.v_Texto.empty()) {
        a.v_Texto = "Ação após receber: " + a.v_Texto;
    }
    return a;
}

std::string f_NomeDiaSemana(TDateTime v_Data) {
    static constexpr std::array<const char*, 7> kDias = {
        "domingo",      "segunda-feira", "terça-feira", "quarta-feira",
        "quinta-feira", "sexta-feira",   "sábado"};
    // Day 0 of the date numbers (30/12/1899) was a Saturday.
    const auto dia = static_cast<long long>(std::floor(v_Data));
    // C++ keeps the sign in %, so 7 is added to bring dates before day 0 above zero, and 6 moves
    // day 0 to "sábado". Day 0 gives 13 % 7 = 6, day 1 gives 14 % 7 = 0 (domingo) and day -1 gives
    // 12 % 7 = 5 (sexta-feira).
    return kDias[static_cast<std::size_t>(((dia % 7) + 7 + 6) % 7)];
}

} // namespace qorvex::agent
