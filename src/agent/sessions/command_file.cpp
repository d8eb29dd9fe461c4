/*
 * Turns a command INI file into a t_RegComando, decides whether that command is due and records
 * its completion in the same file. The three steps meet in the "Status" key: it is read once as a
 * number and once as a date, and completion overwrites it.
 */
#include "agent/sessions/command_file.h"

#include <cmath>

#include "shared/datetime_text.h"
#include "shared/ini.h"
#include "shared/text_case.h"
#include "shared/text_numbers.h"

namespace qorvex::agent {
namespace {

constexpr const char* kSecao = "Comando";

int inteiro(const std::string& arquivo, const char* chave) {
    return f_StrParaInt(f_LerIni(arquivo, kSecao, chave, "0"));
}

bool sim(const std::string& arquivo, const char* chave, const char* padrao) {
    // Case does not matter, but any other text counts as no: "S" or "1" switches off even an
    // option whose default is yes.
    return to_upper(f_LerIni(arquivo, kSecao, chave, padrao)) == "SIM";
}

} // namespace

t_RegComando f_LerRegComando(const std::string& v_ArqComando) {
    t_RegComando c;
    c.v_Acao = static_cast<t_Acao>(inteiro(v_ArqComando, "Acao"));
    c.v_Origem = f_LerIni(v_ArqComando, kSecao, "Origem", "");
    c.v_Destino = f_LerIni(v_ArqComando, kSecao, "Destino", "");
    c.v_Status = static_cast<t_Status>(inteiro(v_ArqComando, "Status"));
    // Without the key, the current time is formatted and parsed back, so an aPartirDe command is
    // due at once.
    c.v_Data = f_TextoParaDataHora(
        f_LerIni(v_ArqComando, kSecao, "Status", format_date_time(now(), kFormatoDataHora)));
    c.v_Agenda = static_cast<t_Agenda>(inteiro(v_ArqComando, "Agenda"));
    c.v_ExecShow = inteiro(v_ArqComando, "ExecShow");
    c.v_ExecEspera = sim(v_ArqComando, "ExecEspera", "Não");
    c.v_ForcaDiretorioDestino = sim(v_ArqComando, "ForcaDiretorioDestino", "Sim");
    return c;
}

bool f_ComandoNoPrazo(const t_RegComando& v_Comando, TDateTime agora) {
    switch (v_Comando.v_Agenda) {
    case aPartirDe:
        return agora >= v_Comando.v_Data;
    case AntesDe:
        return agora < v_Comando.v_Data;
    case ExatamenteEm:
        // The whole part of a TDateTime is the day: 45000.25 and 45000.90 both give 45000, so they
        // match.
        return std::floor(agora) == std::floor(v_Comando.v_Data);
    default:
        return false;
    }
}

bool p_MarcaComandoConcluido(const std::string& v_ArqComando, TDateTime agora) {
    // Both keys in one write: a reader never sees the status without its time.
    return ini_update(v_ArqComando, [agora](IniDocument& ini) {
        // Replaces a scheduling date too; the next read then yields stConcluido.
        ini.set(kSecao, "Status", "1");
        ini.set(kSecao, "Finalizado", format_date_time(agora, kFormatoDataHora));
    });
}

} // namespace qorvex::agent
