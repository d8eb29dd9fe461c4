/*
 * Exercises small helpers around the running program and its system: command line, folders,
 * versions, error texts, unit conversion and event log. Several read process-wide state, so the
 * tests first set it through record_arguments or the environment.
 */
#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/program_identity.h"
#include "shared/event_log.h"
#include "shared/system_info.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

TEST(SystemInfo, CommandLineParametersAreQuotedOneByOne) {
    const char* none[] = {"prog"};
    // The first argument is the program name and is left out of the result, so a lone name gives
    // an empty string.
    platform::record_arguments(1, none);
    EXPECT_EQ(f_ParametrosLinhaComando(), "");
    const char* some[] = {"prog", "/A2", "/RCtl de teste.ini", ""};
    platform::record_arguments(4, some);
    EXPECT_EQ(f_ParametrosLinhaComando(), "\"/A2\" \"/RCtl de teste.ini\" \"\"");
}

TEST(SystemInfo, ProgramAndTempFoldersEndWithASlash) {
    EXPECT_EQ(f_PastaExe() + std::filesystem::path(f_NomeExe()).filename().string(), f_NomeExe());
    test::TempDir dir;
    test::ScopedEnv env;
    env.set("TMPDIR", dir.path().string());
    EXPECT_EQ(f_PastaTemp(), dir.path().string() + "/");
    // Without TMPDIR the folder falls back to /tmp, again with the final slash.
    env.unset("TMPDIR");
    EXPECT_EQ(f_PastaTemp(), "/tmp/");
}

TEST(SystemInfo, VersionsOfOurOwnProgramsAndOfOtherFiles) {
    EXPECT_EQ(f_VersaoPrograma(), platform::program_version());
    EXPECT_EQ(f_VersaoArquivo(f_NomeExe()), f_VersaoPrograma());
    // A file without a known version and a file that does not exist give the same answer, so
    // callers cannot tell them apart by it.
    EXPECT_EQ(f_VersaoArquivo("/bin/sh"), "0.0.0.0");
    EXPECT_EQ(f_VersaoArquivo("/no/such/program"), "0.0.0.0");
}

TEST(SystemInfo, SmallConversions) {
    EXPECT_EQ(f_CaminhoCurto("/opt/Qorvex Agente/bin/qorvex"), "/opt/Qorvex Agente/bin/qorvex");
    EXPECT_FALSE(f_MensagemErroSistema(EACCES).empty());
    EXPECT_NE(f_MensagemErroSistema(EACCES), f_MensagemErroSistema(ENOENT));
    const struct {
        double pixels;
        int points;
    } cases[] = {{0, 0}, {96, 72}, {4, 3}, {1, 1}, {-96, -72}, {2, 2}, {1e30, 2147483647}};
    // The scale is 72 points to 96 pixels, rounded to the nearest: 1 pixel is 0.75 and gives 1, 2
    // pixels are 1.5 and give 2. Values too large for an int stop at 2147483647.
    for (const auto& c : cases) {
        EXPECT_EQ(f_PixelsParaPontos(c.pixels), c.points) << c.pixels;
    }
}

TEST(SystemInfo, EventLogText) {
    EXPECT_EQ(event_log_text(999, "Excecao em p_SinalizaAtividade: falha", "Quorvanel"),
              "Quorvanel: Codigo do erro=999. Excecao em p_SinalizaAtividade: falha");
    // Reaches syslog without a listening daemon and without raising.
    p_LogEventoWindows("qorvex-test", 999, "teste", "Quorvanel");
}

} // namespace
} // namespace qorvex
