/*
 * Checks the file and folder names that the tray object builds below its root folder. One object
 * is used throughout: it starts with the root from its constructor, then p_DefineRaiz replaces
 * that root and the table compares the names built from the new one.
 */
#include <gtest/gtest.h>

#include "shared/status_paths.h"

namespace qorvex {
namespace {

TEST(StatusPaths, NamesUnderTheRoot) {
    TPathTray tray("/dados/");
    EXPECT_EQ(tray.f_DirFms(), "/dados/Lumic.fms");
    // The constructor added "Lumic.fms" to the folder it was given, while this call takes the
    // folder itself as the root and drops its final slash.
    tray.p_DefineRaiz("/dados/Qorvex.fms/");
    const std::string lst = kStatusSessoes[0].lista;
    struct Case {
        std::string got;
        const char* expected;
    };
    // Session indexes start at 0 but file names at 1, so index 11 gives "12.tty". The progress
    // kinds are matched with exact case, and "upload" gives an empty path.
    for (const Case& c : {
             Case{tray.f_DirFms(), "/dados/Qorvex.fms"},
             Case{tray.f_DirTty(lst), "/dados/Qorvex.fms/TrEntrad.tty"},
             Case{tray.f_PathTempLst(lst), "/dados/Qorvex.fms/TrEntrad.tty/TrEntrad.lst"},
             Case{tray.f_ArqMonFms(), "/dados/Qorvex.fms/Monitor.ini"},
             Case{tray.f_ArqStatTty(lst), "/dados/Qorvex.fms/TrEntrad.tty/Status.ini"},
             Case{tray.f_NomeTty(lst, 0), "/dados/Qorvex.fms/TrEntrad.tty/1.tty"},
             Case{tray.f_NomeTty(kStatusSessoes[7].lista, 11),
                  "/dados/Qorvex.fms/TrUploadsFTP.tty/12.tty"},
             Case{tray.f_IconePrincipal(), "/dados/Qorvex.fms/Icone.ico"},
             Case{tray.f_IconeTela(lst), "/dados/Qorvex.fms/TrEntrad.tty/Icone.ico"},
             Case{tray.f_DirProgresso("Upload"), "/dados/Qorvex.fms/Progresso/Uploads"},
             Case{tray.f_DirProgresso("Download"), "/dados/Qorvex.fms/Progresso/Downloads"},
             Case{tray.f_DirProgresso("upload"), ""},
         }) {
        EXPECT_EQ(c.got, c.expected);
    }
}

} // namespace
} // namespace qorvex
