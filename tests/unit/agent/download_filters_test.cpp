// The filters of a download task as the listing receives them, the filter line of the log, and the
// companion rules that hold a listed file back.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "agent/sessions/download_filters.h"
#include "shared/datetime.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

// The result is dereferenced unchecked, so the parts have to form a real date.
TDateTime at(int y, int m, int d, int hh, int nn, int ss, int ms = 0) {
    return *try_encode_date_time({y, m, d, hh, nn, ss, ms});
}

// A TDateTime counts days, so the difference times 86400000 is in milliseconds. Fractions of a day
// are rarely exact in a double, hence the tolerance of under one millisecond.
void expect_same_moment(TDateTime got, TDateTime want) {
    EXPECT_LT(std::abs(got - want) * 86400000.0, 1.0) << got << " vs " << want;
}

// The 600 milliseconds show whether a time was cut to the second.
const TDateTime kAgora = at(2026, 12, 14, 15, 30, 45, 600);

TEST(DownloadFilters, EntryDatesFromTextsTimesAndToday) {
    t_CfgTarefaEspecifica t;
    t.v_FiltroFlagData = 3;
    // Empty: today, from the current time cut to the second.
    t_FiltrosConsulta f = f_PreparaFiltros(t, "T1", kAgora);
    EXPECT_EQ(f.v_Cfg.v_filtroDataRef, "14/12/2026");
    expect_same_moment(f.v_DataEntradaI, at(2026, 12, 14, 15, 30, 45));
    expect_same_moment(f.v_DataEntradaFinalI, at(2026, 12, 14, 15, 30, 45));
    EXPECT_EQ(f.v_Cfg.v_FiltroFlagData, 3);

    // A date with its own time of day.
    t.v_filtroDataRef = "05/03/2026";
    // 30/12/1899 is day zero, so the value is a time of day alone. Its 700 milliseconds are
    // dropped from the result, and the 0.5 below is half a day, 12:00.
    t.v_FiltroHorarioEntrada = at(1899, 12, 30, 10, 20, 30, 700);
    t.v_FiltroDataRefFinal = "06/03/2026";
    t.v_FiltroHorarioEntradaFinal = 0.5;
    f = f_PreparaFiltros(t, "T1", kAgora);
    expect_same_moment(f.v_DataEntradaI, at(2026, 3, 5, 10, 20, 30));
    expect_same_moment(f.v_DataEntradaFinalI, at(2026, 3, 6, 12, 0, 0));

    // Unreadable: now, and any date unless the task counts back from today.
    t.v_filtroDataRef = "31/02/2026";
    t.v_FiltroDataRefFinal = "x";
    f = f_PreparaFiltros(t, "T1", kAgora);
    expect_same_moment(f.v_DataEntradaI, kAgora);
    expect_same_moment(f.v_DataEntradaFinalI, kAgora);
    // The flag changes from 3 to 6, which the filter line prints as "Data Qualquer"; otherwise the
    // listing would be limited by the current moment.
    EXPECT_EQ(f.v_Cfg.v_FiltroFlagData, 6);
    t.v_FiltroDataHoje = true;
    // Two days back from 14/12/2026 is 12/12/2026. The start is then known without the text, so
    // the flag keeps its 3.
    t.v_FiltroDiasDifData = 2;
    f = f_PreparaFiltros(t, "T1", kAgora);
    EXPECT_EQ(f.v_Cfg.v_FiltroFlagData, 3);
    expect_same_moment(f.v_DataEntradaI, kAgora - 2);
    // The filter line names the day asked, not the one the stored text was written on.
    t.v_filtroDataRef = "01/06/2026";
    f = f_PreparaFiltros(t, "T1", kAgora);
    EXPECT_EQ(f.v_Cfg.v_filtroDataRef, "12/12/2026");
    EXPECT_NE(f_LinhaFiltro(f).find("Data MaiorIgual 12/12/2026,"), std::string::npos)
        << f_LinhaFiltro(f);
}

TEST(DownloadFilters, DestinationPurgeOriginAndPurgeDates) {
    t_CfgTarefaEspecifica t;
    // Blanks alone count as no destination, and the task's name takes its place.
    t.v_FiltroDestino = "  ";
    t.v_FiltroDataExclusao = at(2026, 1, 2, 8, 0, 0);
    t.v_FiltroHoraExclusao = at(1899, 12, 30, 13, 15, 0);
    t_FiltrosConsulta f = f_PreparaFiltros(t, "TAREFA", kAgora);
    EXPECT_EQ(f.v_Cfg.v_FiltroDestino, "TAREFA");
    // Without the hour filter the purge range starts at midnight of its date and ends at that
    // date's own time, 08:00. With the filter on, the start takes the time from
    // v_FiltroHoraExclusao, 13:15.
    expect_same_moment(f.v_DataExclusaoInicio, at(2026, 1, 2, 0, 0, 0));
    expect_same_moment(f.v_DataExclusaoFinal, at(2026, 1, 2, 8, 0, 0));
    t.v_FiltroHabConsHorExclusao = true;
    t.v_FiltroDestino = "BETA";
    f = f_PreparaFiltros(t, "TAREFA", kAgora);
    EXPECT_EQ(f.v_Cfg.v_FiltroDestino, "BETA");
    expect_same_moment(f.v_DataExclusaoInicio, at(2026, 1, 2, 13, 15, 0));

    // An asterisk, with or without blanks around it, and "(QUALQUER)" mean any origin and are
    // turned into an empty filter. "(QUAL" shows that a partial match is kept as a name.
    for (const auto& [origem, fica] : {std::pair<std::string, std::string>{"*", ""},
                                       {" * ", ""},
                                       {"(QUALQUER)", ""},
                                       {"ANA", "ANA"},
                                       {"(QUAL", "(QUAL"}}) {
        t.v_FiltroOrigemExclusao = origem;
        EXPECT_EQ(f_PreparaFiltros(t, "T", kAgora).v_Cfg.v_FiltroOrigemExclusao, fica) << origem;
    }
}

// Pins the whole text of the log line. Flag 7 prints both dates, and the status codes appear as
// words: 2 as NaoRecebido, 1 as JaRecebido.
TEST(DownloadFilters, FilterLine) {
    t_CfgTarefaEspecifica t;
    t.v_FiltroDestino = "CARLA";
    t.v_FiltroOrigem = "ANA";
    t.v_FiltroRefArq = "*.txt";
    t.v_FiltroStatusDest = 2;
    t.v_FiltroStatusLogon = 1;
    t.v_FiltroNumControle = 9;
    t.v_FiltroFlagData = 7;
    t.v_filtroDataRef = "01/12/2026";
    t.v_FiltroDataRefFinal = "10/12/2026";
    EXPECT_EQ(f_LinhaFiltro(f_PreparaFiltros(t, "T", kAgora)),
              "** Consulta Quorvanel (Filtro: Data Entre 01/12/2026 e 10/12/2026, Destino=CARLA, "
              "Origem=ANA Ref.Arq=*.txt, StatusDest=NaoRecebido, StatusLogon=JaRecebido, "
              "NumControle=9)");
    // Both dates are still set, but flag 6 leaves them out of the line.
    t.v_FiltroFlagData = 6;
    t.v_FiltroPesquisaExpurgo = true;
    EXPECT_EQ(f_LinhaFiltro(f_PreparaFiltros(t, "T", kAgora)),
              "** Consulta Quorvanel (Filtro: Data Qualquer, Destino=CARLA, Origem=ANA "
              "Ref.Arq=*.txt, StatusDest=NaoRecebido, StatusLogon=JaRecebido, NumControle=9, "
              "Arquivos em Expurgo)");
    // Once an ISN is given it stands alone in the line, although destination, origin and the other
    // filters are still filled in.
    t.v_FiltroIsn = 42;
    t.v_FiltroPesquisaExpurgo = false;
    EXPECT_EQ(f_LinhaFiltro(f_PreparaFiltros(t, "T", kAgora)),
              "** Consulta Quorvanel (Filtro: ISN=42)");
}

// Two opposite rules: a dat file is held back until its ok companion exists, a txt file as soon as
// its done companion exists. The extensions are set with and without a dot and in either case, and
// must work the same.
TEST(DownloadFilters, CompanionRules) {
    qorvex::test::TempDir dir;
    const std::string pasta = dir.path().string() + "/";
    qorvex::test::write_text(pasta + "A.OK", "");
    qorvex::test::write_text(pasta + "C.done", "");
    t_CfgTarefaEspecifica t;
    t.v_NaoReceberSe = true;
    t.v_Ext1NaoRecSe = "dat";
    t.v_Ext2NaoRecSe = "ok";
    t.v_ReceberSe = true;
    t.v_Ext1RecSe = ".TXT";
    t.v_Ext2RecSe = "done";
    struct Case {
        const char* nome;
        std::string linha;
    };
    // A.DAT passes because A.OK is there, B.dat waits for B.ok, B.txt has no B.done, and C.txt is
    // stopped by C.done. C.dat.gz passes because only the last extension counts. The message
    // spells the companion with the extension as configured.
    for (const Case& c : {
             Case{"A.DAT", ""},
             Case{"B.dat", "Arquivo B.dat não será recebido antes do B.ok..."},
             Case{"B.txt", ""},
             Case{"C.txt",
                  "Arquivo C.txt não será recebido pois já existe o C.done na pasta de entrada..."},
             Case{"C.dat.gz", ""},
         }) {
        EXPECT_EQ(f_RegraCompanheiro(t, c.nome, pasta), c.linha) << c.nome;
    }
    // The folder and extensions stay as they were, so the two names held back above now pass only
    // because the rules are off.
    t.v_NaoReceberSe = false;
    t.v_ReceberSe = false;
    EXPECT_EQ(f_RegraCompanheiro(t, "B.dat", pasta), "");
    EXPECT_EQ(f_RegraCompanheiro(t, "C.txt", pasta), "");
}

} // namespace
} // namespace qorvex::agent
