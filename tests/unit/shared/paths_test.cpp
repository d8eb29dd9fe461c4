/*
 * Two tables of inputs and expected results pin how the path helpers cut a path into folder, name
 * and extension, and how they add or drop a final slash. Local helpers are run beside their "Url"
 * counterparts on the same input, so the rows where the two families part stand out. SCOPED_TRACE
 * puts the input into a failure message, since the checks themselves sit in a loop.
 */
#include <string>

#include <gtest/gtest.h>

#include "shared/paths.h"

namespace qorvex {
namespace {

// The last two fields differ only where the folder ends in doubled slashes: cutting the extension
// off "rel/sub//f.ini" leaves "rel/sub//f", while the other result has a single slash,
// "rel/sub/f".
struct NameCase {
    const char* path;
    const char* pasta;
    const char* nome;
    const char* nome_sem_extensao;
    const char* extensao;
    const char* sem_extensao;
    const char* caminho_sem_extensao;
};

TEST(Paths, SplitsPathsIntoFolderNameAndExtension) {
    const NameCase cases[] = {
        {"/data/in/file.txt", "/data/in", "file.txt", "file", "txt", "/data/in/file",
         "/data/in/file"},
        {"/file.txt", "/", "file.txt", "file", "txt", "/file", "/file"},
        {"file.tar.gz", "", "file.tar.gz", "file.tar", "gz", "file.tar", "file.tar"},
        {"/a.dir/noext", "/a.dir", "noext", "noext", "", "/a.dir/noext", "/a.dir/noext"},
        {"/x/name.", "/x", "name.", "name", "", "/x/name", "/x/name"},
        {"/x/.profile", "/x", ".profile", "", "profile", "/x/", "/x/"},
        {"/data/in/", "/data/in", "", "", "", "/data/in/", "/data/in/"},
        {"/", "/", "", "", "", "/", "/"},
        {"", "", "", "", "", "", ""},
        {"rel/sub//f.ini", "rel/sub", "f.ini", "f", "ini", "rel/sub//f", "rel/sub/f"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(f_Pasta(c.path), c.pasta);
        EXPECT_EQ(f_NomeArquivo(c.path), c.nome);
        EXPECT_EQ(f_NomeSemExtensao(c.path), c.nome_sem_extensao);
        EXPECT_EQ(f_Extensao(c.path), c.extensao);
        EXPECT_EQ(f_SemExtensao(c.path), c.sem_extensao);
        EXPECT_EQ(f_CaminhoSemExtensao(c.path), c.caminho_sem_extensao);
    }
}

TEST(Paths, TrailingSlashesOfLocalAndRemoteFolders) {
    struct Case {
        const char* in;
        const char* com;
        const char* com_se_nao_vazio;
        const char* sem;
        const char* sem_url;
    };
    // At most one slash is removed, so "/data//" becomes "/data/". The root is the exception: "/"
    // stays whole as a local folder but becomes empty as a remote one.
    const Case cases[] = {
        {"/data", "/data/", "/data/", "/data", "/data"},
        {"/data/", "/data/", "/data/", "/data", "/data"},
        {"/data//", "/data//", "/data//", "/data/", "/data/"},
        {"", "/", "", "", ""},
        {"/", "/", "/", "/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(f_ComBarra(c.in), c.com);
        EXPECT_EQ(f_ComBarraUrl(c.in), c.com);
        EXPECT_EQ(f_ComBarraSeNaoVazio(c.in), c.com_se_nao_vazio);
        EXPECT_EQ(f_ComBarraUrlSeNaoVazio(c.in), c.com_se_nao_vazio);
        EXPECT_EQ(f_SemBarra(c.in), c.sem);
        EXPECT_EQ(f_SemBarraUrl(c.in), c.sem_url);
    }
}

// Whichever separator comes last wins, so the mixed name "dir\sub/c" gives "c".
TEST(Paths, RemoteNamesSplitAtEitherSeparator) {
    EXPECT_EQ(f_NomeArquivoUrl("/pub/in/a.txt"), "a.txt");
    EXPECT_EQ(f_NomeArquivoUrl("C:\\Quorvanel\\Data\\b.ini"), "b.ini");
    EXPECT_EQ(f_NomeArquivoUrl("dir\\sub/c"), "c");
    EXPECT_EQ(f_NomeArquivoUrl("plain"), "plain");
    // A local name may hold a "\": only "/" separates.
    EXPECT_EQ(f_NomeArquivo("/x/a\\b"), "a\\b");
}

} // namespace
} // namespace qorvex
