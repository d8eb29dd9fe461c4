#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "shared/ini.h"
#include "support/file_text.h"
#include "support/run_on_threads.h"
#include "support/temp_dir.h"

extern char** environ;

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

unsigned permissions(const std::string& path) {
    return static_cast<unsigned>(fs::status(path).permissions()) & 0777u;
}

// The mask can be read only by replacing it. It is 0 for the whole process between the two calls,
// so use this only while no other thread is creating files.
unsigned current_umask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Starts this test binary again, running only `test_name`, with extra environment variables.
// The child's standard output (gtest's report) goes to /dev/null.
pid_t start_self(const std::string& test_name, const std::vector<std::string>& extra_env) {
    // The link in /proc leads to the running binary whatever the current folder or the name it was
    // started by.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--gtest_filter=" + test_name};
    // The extra variables come before the inherited ones, so that getenv in the child finds them
    // first if a name appears twice.
    std::vector<std::string> env(extra_env);
    for (char** e = environ; *e != nullptr; ++e) {
        env.emplace_back(*e);
    }
    std::vector<char*> argv;
    std::vector<char*> envp;
    // The pointers lead into the strings of args and env, so both vectors must be complete by now;
    // adding to them later could move the strings.
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    for (auto& e : env) {
        envp.push_back(e.data());
    }
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. Callers must check for -1 before they wait
    // for the child or signal it.
    return error == 0 ? pid : -1;
}

int wait_exit_code(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait, which is then simply repeated.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit code and gives -1, which cannot be confused with the 0
    // of a passed test.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// prefix + n, the names of the generated keys.
std::string numbered(std::string prefix, int n) {
    prefix += std::to_string(n);
    return prefix;
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

TEST(Ini, MissingOrUnreadableFilesReadAsEmpty) {
    TempDir dir;
    EXPECT_EQ(f_LerIni(dir.file("missing.ini"), "S", "k", "padrão"), "padrão");
    EXPECT_EQ(f_LerIni(dir.file("missing.ini"), "S", "k", ""), "");
    // A folder exists but cannot be read as a file, and the reader falls back to the default
    // without an error.
    fs::create_directory(dir.file("folder.ini"));
    EXPECT_EQ(f_LerIni(dir.file("folder.ini"), "S", "k", "d"), "d");
    EXPECT_TRUE(ini_snapshot(dir.file("folder.ini")).section_names().empty());
}

TEST(Ini, WritesReadBackAndKeepTheRestOfTheFile) {
    TempDir dir;
    const std::string file = dir.file("Qorvex.ini");
    write_text(file, "; mantido\n[Geral]\nPasta = /velha\nlinha estranha\n\n[Outra]\nx=1\n");
    EXPECT_TRUE(f_GravaIni(file, "GERAL", "pasta", "/nova"));
    EXPECT_TRUE(f_GravaIni(file, "Geral", "Ativo", "Sim"));
    // Pasta is replaced in its place, and Ativo goes after the section's last line that is not
    // blank. The file's LF ends are kept, whereas the new file below gets CR LF.
    EXPECT_EQ(read_text(file),
              "; mantido\n[Geral]\nPasta=/nova\nlinha estranha\nAtivo=Sim\n\n[Outra]\nx=1\n");
    EXPECT_EQ(f_LerIni(file, "geral", "PASTA", ""), "/nova");

    const std::string fresh = dir.file("new.ini");
    EXPECT_TRUE(f_GravaIni(fresh, "S", "k", "v"));
    EXPECT_EQ(read_text(fresh), "[S]\r\nk=v\r\n");
}

TEST(Ini, NewFilesTakeTheAskedModeAndOldOnesKeepTheirs) {
    TempDir dir;
    const unsigned mask = current_umask();
    EXPECT_TRUE(f_GravaIni(dir.file("public.ini"), "S", "k", "v"));
    // The usual umask applies to new shared files: 022 gives 0644, and 077 would give 0600.
    EXPECT_EQ(permissions(dir.file("public.ini")), 0644u & ~mask);
    EXPECT_TRUE(f_GravaIni(dir.file("secret.ini"), "S", "k", "v", IniAccess::owner_only));
    EXPECT_EQ(permissions(dir.file("secret.ini")), 0600u);

    write_text(dir.file("kept.ini"), "[S]\nk=1\n");
    fs::permissions(dir.file("kept.ini"), static_cast<fs::perms>(0640));
    // The file exists, so its 0640 stays although the shared mode would ask for 0644.
    EXPECT_TRUE(f_GravaIni(dir.file("kept.ini"), "S", "k", "2", IniAccess::shared));
    EXPECT_EQ(permissions(dir.file("kept.ini")), 0640u);

    // A link keeps being a link to the file it names.
    fs::create_symlink(dir.file("kept.ini"), dir.file("link.ini"));
    // Putting a new file at the link's own path would turn the link into a plain file and leave
    // kept.ini with the old value 2.
    EXPECT_TRUE(f_GravaIni(dir.file("link.ini"), "S", "k", "3"));
    EXPECT_TRUE(fs::is_symlink(dir.file("link.ini")));
    EXPECT_EQ(f_LerIni(dir.file("kept.ini"), "S", "k", ""), "3");
}

TEST(Ini, DeletesKeysAndSectionsAndSkipsUselessRewrites) {
    TempDir dir;
    const std::string file = dir.file("t.ini");
    write_text(file, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n");
    // The last two arguments choose the action: a key without a value deletes the key, no key at
    // all deletes the section, and a key with a value stores it.
    EXPECT_TRUE(f_ApagaIni(file, "a", std::string_view("K"), std::nullopt));
    EXPECT_EQ(read_text(file), "[A]\r\nj=2\r\n[B]\r\nk=3\r\n");
    EXPECT_TRUE(f_ApagaIni(file, "B", std::nullopt, std::nullopt));
    EXPECT_EQ(read_text(file), "[A]\r\nj=2\r\n");
    EXPECT_TRUE(f_ApagaIni(file, "A", std::string_view("j"), std::string_view("set")));
    EXPECT_EQ(f_LerIni(file, "A", "j", ""), "set");

    // A rewrite that puts a new file in place changes the inode number, so an equal number shows
    // that no such swap took place.
    const auto inode = [&] {
        struct stat st {};
        ::stat(file.c_str(), &st);
        return st.st_ino;
    };
    const auto before = inode();
    // Deleting what is not there and storing the value already present both succeed and leave the
    // file alone.
    EXPECT_TRUE(f_ApagaIni(file, "Missing", std::nullopt, std::nullopt));
    EXPECT_TRUE(f_GravaIni(file, "A", "j", "set"));
    EXPECT_EQ(inode(), before);
    // Deleting from a missing file also succeeds, and must not create the file.
    EXPECT_TRUE(f_ApagaIni(dir.file("none.ini"), "S", std::string_view("k"), std::nullopt));
    EXPECT_FALSE(fs::exists(dir.file("none.ini")));
}

TEST(Ini, FailedWritesAreCountedWithTheirErrno) {
    TempDir dir;
    write_text(dir.file("plain"), "");
    fs::create_directory(dir.file("folder.ini"));
    write_text(dir.file("ok.ini"), "[S]\r\nk=1\r\n");
    // The counters belong to the process and may hold failures from earlier tests, so they start
    // from zero here.
    p_ZeraErrosIni();

    struct Case {
        std::string file;
        int error;
    };
    // A missing parent folder is not created, which gives ENOENT; "plain" is a file where a folder
    // is needed, which gives ENOTDIR.
    const Case cases[] = {
        {dir.file("missing/x.ini"), ENOENT},
        {dir.file("plain/x.ini"), ENOTDIR},
        {dir.file("folder.ini"), EISDIR}, // exists but cannot be read: never overwritten
    };
    int expected_count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(f_GravaIni(c.file, "S", "k", "v"));
        EXPECT_EQ(v_QtdErrosIni.load(), ++expected_count);
        EXPECT_EQ(v_UltimoErroIni.load(), c.error);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    EXPECT_TRUE(fs::is_directory(dir.file("folder.ini")));

    // A batch stores what it can and counts each refusal.
    EXPECT_FALSE(ini_update(dir.file("ok.ini"), [](IniDocument& doc) {
        doc.set("S", "k", "2");
        doc.set("S", "bad=key", "x");
        doc.set("S", "line", "two\nlines");
    }));
    EXPECT_EQ(v_QtdErrosIni.load(), expected_count + 2);
    EXPECT_EQ(v_UltimoErroIni.load(), EINVAL);
    EXPECT_EQ(read_text(dir.file("ok.ini")), "[S]\r\nk=2\r\n");

    // A change that throws is a failed write, and nothing is written.
    EXPECT_FALSE(ini_update(dir.file("ok.ini"), [](IniDocument& doc) {
        doc.set("S", "k", "3");
        throw std::runtime_error("stop");
    }));
    EXPECT_EQ(v_QtdErrosIni.load(), expected_count + 3);
    EXPECT_EQ(f_LerIni(dir.file("ok.ini"), "S", "k", ""), "2");

    p_ZeraErrosIni();
    EXPECT_EQ(v_QtdErrosIni.load(), 0);
    EXPECT_EQ(v_UltimoErroIni.load(), 0);
}

TEST(Ini, ThreadsWritingOneFileKeepEveryKey) {
    TempDir dir;
    const std::string file = dir.file("threads.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 100;
    // The threads use separate keys such as t2_17, so none has a reason to replace another's
    // entry. A key missing at the end means that one write was lost under another.
    test::run_on_threads(kThreads, kKeys, [&](int t, int i) {
        f_GravaIni(file, "S", numbered(numbered("t", t) + "_", i), "v");
    });
    // Results are not checked inside the threads; the count of 400 keys reveals a failed write as
    // well as a lost one.
    EXPECT_EQ(ini_snapshot(file).key_names("S").size(), static_cast<std::size_t>(kThreads * kKeys));
}

constexpr int kChildKeys = 500;

// Run alone, writes its keys into a file of its own. Started by the process test below, writes
// them into the shared file given in the environment, next to a second process doing the same.
TEST(IniChild, WritesItsKeysOneByOne) {
    TempDir dir;
    const std::string file = env_or("QORVEX_INI_CHILD_FILE", dir.file("solo.ini"));
    const std::string prefix = env_or("QORVEX_INI_CHILD_PREFIX", "solo");
    for (int i = 0; i < kChildKeys; ++i) {
        // Each call has to keep the keys already in the file, so two processes that did not take
        // turns would drop each other's.
        ASSERT_TRUE(f_GravaIni(file, "Chaves", numbered(prefix, i), std::to_string(i)));
    }
    const IniDocument doc = ini_snapshot(file);
    for (int i = 0; i < kChildKeys; ++i) {
        // A failure here makes the child exit with a code other than 0, which is how the parent
        // learns of it.
        ASSERT_EQ(doc.get("Chaves", numbered(prefix, i)), std::to_string(i));
    }
}

TEST(Ini, TwoProcessesWritingOneFileKeepEveryKey) {
    TempDir dir;
    const std::string file = dir.file("shared.ini");
    const pid_t first = start_self("IniChild.WritesItsKeysOneByOne",
                                   {"QORVEX_INI_CHILD_FILE=" + file, "QORVEX_INI_CHILD_PREFIX=a"});
    // The second child starts without waiting for the first, so that their writes overlap.
    const pid_t second = start_self("IniChild.WritesItsKeysOneByOne",
                                    {"QORVEX_INI_CHILD_FILE=" + file, "QORVEX_INI_CHILD_PREFIX=b"});
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(wait_exit_code(first), 0);
    EXPECT_EQ(wait_exit_code(second), 0);

    const IniDocument doc = ini_snapshot(file);
    // Both prefixes must be complete: 500 keys each, 1000 in total, with a17 and b17 both holding
    // "17".
    EXPECT_EQ(doc.key_names("Chaves").size(), static_cast<std::size_t>(2 * kChildKeys));
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kChildKeys; ++i) {
            ASSERT_EQ(doc.get("Chaves", numbered(prefix, i)), std::to_string(i));
        }
    }
}

constexpr int kRoundKeys = 200;

// Every key of a consistent file holds the same round number; -1 when the file is torn.
int round_of(const IniDocument& doc) {
    const auto keys = doc.key_names("Dados");
    // A missing or empty file counts as round 0, so the first rewrite writes round 1.
    if (keys.empty()) {
        return 0;
    }
    // A file cut between two lines has fewer keys and is reported as torn.
    if (keys.size() != static_cast<std::size_t>(kRoundKeys)) {
        return -1;
    }
    const std::string first = doc.get("Dados", "k0").value_or("");
    for (int k = 0; k < kRoundKeys; ++k) {
        // The whole value is compared, padding included, so a value cut short is noticed even if
        // its number is right.
        if (doc.get("Dados", numbered("k", k)) != first) {
            return -1;
        }
    }
    // The values look like "7 ====", and atoi stops at the blank.
    return std::atoi(first.c_str());
}

// Rewrites a whole section per round, each round one more than the file holds. Run alone, does a
// few rounds; started by the crash test below, runs until it is killed.
TEST(IniChild, RewritesWholeSections) {
    TempDir dir;
    const std::string file = env_or("QORVEX_INI_CHILD_FILE", dir.file("rounds.ini"));
    const int rounds = std::atoi(env_or("QORVEX_INI_CHILD_ROUNDS", "5").c_str());
    const IniFlush flush = env_or("QORVEX_INI_CHILD_FLUSH", "") == "rename_only"
                               ? IniFlush::rename_only
                               : IniFlush::to_disk;
    const std::string padding(100, '=');
    for (int r = 0; rounds == 0 || r < rounds; ++r) {
        ASSERT_TRUE(ini_update(
            file,
            [&](IniDocument& doc) {
                const std::string next = std::to_string(round_of(doc) + 1);
                for (int k = 0; k < kRoundKeys; ++k) {
                    doc.set("Dados", numbered("k", k), next + " " + padding);
                }
            },
            IniAccess::shared, flush));
    }
    if (rounds != 0) {
        EXPECT_EQ(round_of(ini_snapshot(file)), rounds);
    }
}

// Writes without the disk flushes give up only what a crash of the machine would keep, never the
// whole file for a reader or after a killed writer.
TEST(Ini, AKilledWriterLeavesTheOldOrTheNewFile) {
    TempDir dir;
    for (const std::string flush : {"to_disk", "rename_only"}) {
        const std::string file = dir.file("crash-" + flush + ".ini");
        std::mt19937 random(12345);
        int last_round = 0;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const pid_t child =
                start_self("IniChild.RewritesWholeSections",
                           {"QORVEX_INI_CHILD_FILE=" + file, "QORVEX_INI_CHILD_ROUNDS=0",
                            "QORVEX_INI_CHILD_FLUSH=" + flush});
            ASSERT_GT(child, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 400));
            ::kill(child, SIGKILL);
            wait_exit_code(child);

            const int round = round_of(ini_snapshot(file));
            ASSERT_NE(round, -1) << flush << ": torn file after attempt " << attempt;
            EXPECT_GE(round, last_round) << flush;
            last_round = round;
        }
        // The kills landed while the children were writing.
        EXPECT_GT(last_round, 12) << flush;
    }
}

} // namespace
} // namespace qorvex
