// Moves across file systems (a copy, then the original removed): the copy and its name reach the
// disk before the original goes. The tmpfs under /dev/shm is the other file system; the order of
// the calls comes from a run of the move in a child of this binary under strace.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "agent/sessions/command_move.h"
#include "agent/sessions/local_move.h"
#include "support/file_text.h"
#include "support/syscall_trace.h"
#include "support/temp_dir.h"

namespace qorvex::agent::test {
namespace {

namespace fs = std::filesystem;
using qorvex::test::find_line;
using qorvex::test::read_text;
using qorvex::test::TempDir;
using qorvex::test::write_text;

// Environment variables that carry the move's paths and routine from the tracing test to its
// child.
constexpr const char* kOrigem = "QORVEX_TRACED_MOVE_ORIGIN";
constexpr const char* kDestino = "QORVEX_TRACED_MOVE_TARGET";
constexpr const char* kRotina = "QORVEX_TRACED_MOVE_ROUTINE";

// Runs only inside the traced child.
TEST(CrossDeviceMove, TracedMove) {
    // The variable is unset in an ordinary run, which skips the test. The parent sets all three
    // together, so the other two are read without a check.
    const char* origem = std::getenv(kOrigem);
    if (origem == nullptr) {
        GTEST_SKIP() << "runs inside TheCopyIsOnTheDiskBeforeTheOriginalGoes";
    }
    const std::string destino = std::getenv(kDestino);
    ASSERT_TRUE(std::string(std::getenv(kRotina)) == "comando"
                    ? f_MoveArquivoComando(origem, destino)
                    : f_MoveSemSubstituir(origem, destino));
}

// Gives 0 when the path cannot be read.
dev_t device_of(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A folder of its own under /dev/shm, removed afterwards.
class ShmFolder {
public:
    // If the folder cannot be made, path_ stays empty and the test that uses it skips itself.
    ShmFolder() {
        char pattern[] = "/dev/shm/qorvex-move-XXXXXX";
        if (::mkdtemp(pattern) != nullptr) {
            path_ = pattern;
        }
    }
    ~ShmFolder() {
        // The error code keeps remove_all from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) {
            fs::remove_all(path_, ec);
        }
    }
    ShmFolder(const ShmFolder&) = delete;
    ShmFolder& operator=(const ShmFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(CrossDeviceMove, TheCopyIsOnTheDiskBeforeTheOriginalGoes) {
    if (!qorvex::test::strace_installed()) {
        GTEST_SKIP() << "strace is not installed";
    }
    const ShmFolder shm;
    const TempDir dir;
    // Resolved, because the folder is searched for in the paths strace prints for open
    // descriptors.
    const std::string pasta = fs::canonical(dir.path()).string();
    // On a single file system a plain rename would do, and there would be no copy to follow.
    if (shm.path().empty() || device_of(shm.path()) == device_of(pasta)) {
        GTEST_SKIP() << "no second file system under /dev/shm";
    }
    for (const char* rotina : {"sem-substituir", "comando"}) {
        SCOPED_TRACE(rotina);
        const std::string origem = (shm.path() / rotina).string();
        const std::string destino = pasta + "/" + rotina + ".bin";
        write_text(origem, std::string(200000, 'q'));

        const auto run =
            qorvex::test::run_traced("CrossDeviceMove.TracedMove",
                                     "fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat",
                                     {{kOrigem, origem}, {kDestino, destino}, {kRotina, rotina}});
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(read_text(destino), std::string(200000, 'q'));
        EXPECT_FALSE(fs::exists(origem));

        // The slash after the folder matches a file inside it, whatever name the copy has at this
        // point; the folder itself shows as pasta followed by ">".
        const std::size_t copia = find_line(run.lines, 0, {"fsync(", pasta + "/"});
        ASSERT_NE(copia, std::string::npos) << "the copy is flushed";
        // The search starts at the flush just found, so a rename made before it does not count.
        // The closing quote makes destino the end of a path.
        const std::size_t nomeado = find_line(run.lines, copia, {"rename", destino + "\""});
        ASSERT_NE(nomeado, std::string::npos) << "and only then takes its name";
        const std::size_t pasta_gravada = find_line(run.lines, nomeado, {"fsync(", pasta + ">"});
        ASSERT_NE(pasta_gravada, std::string::npos) << "and the name is flushed with its folder";
        // Searched from the first line, not from the folder's flush: a removal that came too early
        // is then found and fails the comparison below.
        const std::size_t apagado = find_line(run.lines, 0, {"unlink", origem + "\""});
        ASSERT_NE(apagado, std::string::npos) << "the original is removed";
        EXPECT_GT(apagado, pasta_gravada) << "only after both flushes";
    }
}

} // namespace
} // namespace qorvex::agent::test
