// The folder watch on a real file system: a complete file (moved in, or closed after writing)
// whose name the kind takes wakes that kind and needs no settle time; a file still open, a name
// outside the mask and a folder reached through a link wake nobody; a folder that cannot be
// watched is named once in the error log and watched as soon as a later reload can.

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/folder_wake.h"
#include "agent/sessions/file_settle.h"
#include "support/temp_dir.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FolderWakeTest : public ::testing::Test {
protected:
    FolderWakeTest() { fs::create_directories(dir.file("saida")); }

    std::string folder(const std::string& name) const { return dir.file(name) + "/"; }
    // Pumps the loop for up to limit, or until a wake came; the kinds woken meanwhile.
    std::vector<int> pump(std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (woken.empty() && std::chrono::steady_clock::now() < end) {
            loop.run_once(50ms);
        }
        return std::exchange(woken, {});
    }
    std::vector<int> pump_briefly() { return pump(400ms); }
    void move_in(const std::string& name, const std::string& into) {
        std::ofstream(dir.file(name)) << "conteúdo";
        fs::rename(dir.file(name), into + name);
    }

    qorvex::test::TempDir dir;
    EventLoop loop;
    std::vector<int> woken;
    std::vector<std::string> errors;
    TDespertadorPastas watch{loop, [this](int kind) { woken.push_back(kind); },
                             [this](const std::string& line) { errors.push_back(line); }};
};

TEST_F(FolderWakeTest, OnlyACompleteFileTheKindTakesWakesIt) {
    const std::string saida = folder("saida");
    watch.p_Vigia({{saida, "*.xml", 1}, {saida, "*.txt", 7}});

    move_in("outro.dat", saida);
    EXPECT_EQ(pump_briefly(), std::vector<int>{}) << "outside both masks";

    const std::string held = saida + "crescendo.xml";
    const int writer = ::open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "metade", 6), 6);
    EXPECT_EQ(pump_briefly(), std::vector<int>{}) << "still open for writing";
    EXPECT_FALSE(f_ArquivoEstavel(held, 60));
    ::close(writer);
    EXPECT_EQ(pump(), std::vector<int>{1});
    EXPECT_TRUE(f_ArquivoEstavel(held, 60)) << "closed and unchanged: no settle time";
    // A change no close reports (its times set anew) brings the settle time back.
    fs::last_write_time(held, fs::file_time_type::clock::now());
    EXPECT_FALSE(f_ArquivoEstavel(held, 60)) << "changed since it was closed";

    move_in("pedido.txt", saida);
    EXPECT_EQ(pump(), std::vector<int>{7});
    EXPECT_TRUE(f_ArquivoEstavel(saida + "pedido.txt", 60));
    EXPECT_EQ(errors, std::vector<std::string>{});

    watch.p_Vigia({});
    move_in("depois.xml", saida);
    EXPECT_EQ(pump_briefly(), std::vector<int>{}) << "no longer watched";
}

TEST_F(FolderWakeTest, AFolderThatCannotBeWatchedIsNamedOnceAndTakenUpLater) {
    const std::string falta = folder("falta");
    fs::create_directories(dir.file("alvo"));
    fs::create_directory_symlink(dir.file("alvo"), dir.file("link"));
    const std::vector<PastaDespertar> pastas = {{falta, "*", 1}, {folder("link"), "*", 1}};
    watch.p_Vigia(pastas);
    watch.p_Vigia(pastas);
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_NE(errors[0].find("Pasta sem vigilância de arquivos"), std::string::npos);
    EXPECT_NE(errors[0].find(falta), std::string::npos);
    EXPECT_NE(errors[1].find(folder("link")), std::string::npos);

    move_in("pelo-link.dat", dir.file("alvo") + "/");
    EXPECT_EQ(pump_briefly(), std::vector<int>{}) << "a link is never followed";

    fs::create_directories(falta);
    watch.p_Vigia(pastas);
    EXPECT_EQ(errors.size(), 2U);
    move_in("chegou.dat", falta);
    EXPECT_EQ(pump(), std::vector<int>{1});

    // Removed and made again: the old watch ended with it, the next reload watches the new one.
    fs::remove_all(falta);
    fs::create_directories(falta);
    pump_briefly();
    watch.p_Vigia(pastas);
    move_in("de-novo.dat", falta);
    EXPECT_EQ(pump(), std::vector<int>{1});
}

// The loose requests' folder is made by the programs that drop requests: until then it is
// nobody's fault that it is missing, and it is watched from the first reload that finds it.
TEST_F(FolderWakeTest, AFolderThatMayBeMissingIsNotNamedAndIsWatchedOnceItExists) {
    const std::string pedidos = folder("pedidos");
    const std::vector<PastaDespertar> pastas = {{pedidos, "*", 5, true}};
    watch.p_Vigia(pastas);
    EXPECT_EQ(errors, std::vector<std::string>{});

    fs::create_directories(pedidos);
    watch.p_Vigia(pastas);
    move_in("UA1.ini", pedidos);
    EXPECT_EQ(pump(), std::vector<int>{5});
    EXPECT_EQ(errors, std::vector<std::string>{});
}

} // namespace
} // namespace qorvex::agent::test
