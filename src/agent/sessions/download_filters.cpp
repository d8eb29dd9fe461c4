/*
 * Works out the dates and texts of one listing request and decides whether a listed file has to
 * wait. f_PreparaFiltros changes only its own copy of the task record, and f_LinhaFiltro prints
 * from that copy, so the log shows the destination and dates actually asked for, not the stored
 * ones. f_RegraCompanheiro stands apart: it takes the task record directly and looks at the folder
 * on disk at each call, keeping no state.
 */
#include "agent/sessions/download_filters.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "shared/datetime_text.h"
#include "shared/paths.h"
#include "shared/text.h"
#include "shared/text_case.h"

namespace qorvex::agent {
namespace {

// These two are positions in kModosData (6 is "Qualquer", 7 is "Entre"), so the table cannot be
// reordered without changing them.
constexpr int kDataQualquer = 6;
constexpr int kDataEntre = 7;

constexpr std::array<const char*, 8> kModosData = {"Igual", "Menor",     "MenorIgual", "MaiorIgual",
                                                   "Maior", "Diferente", "Qualquer",   "Entre"};
// Indexed by both the destination status and the logon status.
constexpr std::array<const char*, 3> kStatus = {"Qualquer", "JaRecebido", "NaoRecebido"};

// A number outside the table is shown as digits, so a mode of 9 appears in the log as "9" instead
// of reading past the end.
template <std::size_t N>
std::string texto_de(const std::array<const char*, N>& textos, int valor) {
    if (valor >= 0 && static_cast<std::size_t>(valor) < N) {
        return textos[static_cast<std::size_t>(valor)];
    }
    return std::to_string(valor);
}

// Whole days are the integer part of the value and the time of day is the fraction: 45000.75 gives
// 45000.
TDateTime parte_data(TDateTime valor) {
    return std::floor(valor);
}

// The time of day in a date-time value, cut to whole seconds.
TDateTime parte_hora_segundos(TDateTime valor) {
    const double fracao = valor - std::floor(valor);
    // The small addition keeps a product that rounding left just under a whole second, such as
    // 43199.9999999, from losing that second.
    return std::floor(fracao * 86400.0 + 1e-6) / 86400.0;
}

// A date text plus a time of day; the text empty means today at the current time (both are
// written back), a text that does not read gives nothing.
std::optional<TDateTime> data_com_hora(std::string& texto, TDateTime& hora, TDateTime agora) {
    if (texto.empty()) {
        texto = format_date_time(agora, "dd/mm/yyyy");
        // The stored time keeps its fraction of a second; only the returned value is cut to whole
        // seconds.
        hora = agora - std::floor(agora);
    }
    const auto data = parse_date_time(texto);
    if (!data) {
        return std::nullopt;
    }
    return parte_data(*data) + parte_hora_segundos(hora);
}

// Blanks go first, then every leading dot, so " ..txt" and "txt" compare as the same extension.
std::string sem_ponto(const std::string& extensao) {
    std::string e = f_TiraBrancos(extensao);
    while (!e.empty() && e.front() == '.') {
        e.erase(0, 1);
    }
    return e;
}

// The folder holds nome, in exactly that spelling or in another letter case.
bool pasta_tem(const std::string& pasta, const std::string& nome) {
    namespace fs = std::filesystem;
    // With an error code a missing or unreadable folder counts as not holding the file, instead of
    // throwing.
    std::error_code ec;
    if (fs::exists(fs::path(pasta) / nome, ec)) {
        return true;
    }
    // The scan is needed where file names are case-sensitive, and it looks at this folder only,
    // not below it.
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
        if (equals_ignore_case(it->path().filename().string(), nome)) {
            return true;
        }
    }
    return false;
}

} // namespace

t_FiltrosConsulta f_PreparaFiltros(const t_CfgTarefaEspecifica& v_CfgTarefaEspecifica,
                                   const std::string& v_IdTarefa, TDateTime agora) {
    t_FiltrosConsulta f;
    f.v_Cfg = v_CfgTarefaEspecifica;
    t_CfgTarefaEspecifica& c = f.v_Cfg;

    if (const auto de = data_com_hora(c.v_filtroDataRef, c.v_FiltroHorarioEntrada, agora)) {
        f.v_DataEntradaI = *de;
    } else {
        f.v_DataEntradaI = agora;
        // When counting back from today the mode is left alone, because the start date is replaced
        // further down anyway.
        if (!c.v_FiltroDataHoje) {
            c.v_FiltroFlagData = kDataQualquer;
        }
    }
    const auto ate = data_com_hora(c.v_FiltroDataRefFinal, c.v_FiltroHorarioEntradaFinal, agora);
    f.v_DataEntradaFinalI = ate.value_or(agora);
    if (c.v_FiltroDataHoje) {
        // The time of day is kept: 3 days back from 45000.5 is 44997.5.
        f.v_DataEntradaI = agora - c.v_FiltroDiasDifData;
        // The stored text is the day the filter was edited; the filter line names the day asked.
        c.v_filtroDataRef = format_date_time(f.v_DataEntradaI, "dd/mm/yyyy");
    }

    if (f_TiraBrancos(c.v_FiltroDestino).empty()) {
        c.v_FiltroDestino = v_IdTarefa;
    }

    // The purge range starts at midnight of the day unless the hour is enabled; an hour of 0.25
    // then moves 45000 to 45000.25.
    f.v_DataExclusaoInicio = parte_data(c.v_FiltroDataExclusao);
    if (c.v_FiltroHabConsHorExclusao) {
        f.v_DataExclusaoInicio += c.v_FiltroHoraExclusao - std::floor(c.v_FiltroHoraExclusao);
    }
    f.v_DataExclusaoFinal = c.v_FiltroDataExclusao;

    const std::string origem = f_TiraBrancos(c.v_FiltroOrigemExclusao);
    // Only the first eight characters are compared, so a longer text with that beginning also
    // means any origin; a shorter one simply does not match.
    if (origem == "*" || c.v_FiltroOrigemExclusao.compare(0, 8, "(QUALQUE") == 0) {
        c.v_FiltroOrigemExclusao.clear();
    }
    return f;
}

std::string f_LinhaFiltro(const t_FiltrosConsulta& v_Filtros) {
    const t_CfgTarefaEspecifica& c = v_Filtros.v_Cfg;
    std::string linha = "** Consulta Quorvanel (Filtro: ";
    // An ISN of 1 or more replaces all the other filters in the line except the purge mark.
    if (c.v_FiltroIsn < 1) {
        linha += "Data " + texto_de(kModosData, c.v_FiltroFlagData);
        if (c.v_FiltroFlagData != kDataQualquer) {
            linha += " " + c.v_filtroDataRef;
        }
        if (c.v_FiltroFlagData == kDataEntre) {
            linha += " e " + c.v_FiltroDataRefFinal;
        }
        linha += ", Destino=" + c.v_FiltroDestino + ", Origem=" + c.v_FiltroOrigem +
                 " Ref.Arq=" + c.v_FiltroRefArq +
                 ", StatusDest=" + texto_de(kStatus, c.v_FiltroStatusDest) +
                 ", StatusLogon=" + texto_de(kStatus, c.v_FiltroStatusLogon) +
                 ", NumControle=" + std::to_string(c.v_FiltroNumControle);
    } else {
        linha += "ISN=" + std::to_string(c.v_FiltroIsn);
    }
    linha += c.v_FiltroPesquisaExpurgo ? ", Arquivos em Expurgo)" : ")";
    return linha;
}

// With the extensions set to xml and ok, the first rule holds nota.xml until nota.ok is in the
// folder, while the second refuses nota.xml once nota.ok is there. Both can apply to one file, and
// the first that holds it gives the text.
std::string f_RegraCompanheiro(const t_CfgTarefaEspecifica& c, const std::string& v_NomeArquivo,
                               const std::string& v_Pasta) {
    const std::string nome = f_NomeArquivo(v_NomeArquivo);
    const std::string extensao = f_Extensao(nome);
    const std::string base = f_NomeSemExtensao(nome);
    if (c.v_NaoReceberSe && equals_ignore_case(extensao, sem_ponto(c.v_Ext1NaoRecSe))) {
        const std::string companheiro = base + "." + sem_ponto(c.v_Ext2NaoRecSe);
        if (!pasta_tem(v_Pasta, companheiro)) {
            return "Arquivo " + v_NomeArquivo + " não será recebido antes do " + companheiro +
                   "...";
        }
    }
    if (c.v_ReceberSe && equals_ignore_case(extensao, sem_ponto(c.v_Ext1RecSe))) {
        const std::string companheiro = base + "." + sem_ponto(c.v_Ext2RecSe);
        if (pasta_tem(v_Pasta, companheiro)) {
            return "Arquivo " + v_NomeArquivo + " não será recebido pois já existe o " +
                   companheiro + " na pasta de entrada...";
        }
    }
    return {};
}

} // namespace qorvex::agent
