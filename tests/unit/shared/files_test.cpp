/*
 * Runs the file helpers against real entries in temporary folders: existence and emptiness checks,
 * free names, copying, deleting, creating folders, appending log lines, and sizes and dates. Tests
 * build a small tree in a TempDir, call a helper and look at the disk again through
 * std::filesystem or read_text. Helpers that return an int are checked against 0 or an errno
 * value, the others against a flag, a name or a number.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_info.h"
#include "shared/files.h"
#include "shared/packed_date_time.h"
#include "support/file_text.h"
#include "support/run_on_threads.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;
using test::write_text;

std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
    // lists and use positions in them.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Files, ExistenceAndEmptyFolders) {
    TempDir dir;
    write_text(dir.file("a.txt"), "x");
    fs::create_directory(dir.file("sub"));
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));

    EXPECT_TRUE(f_ArquivoExiste(dir.file("a.txt")));
    EXPECT_TRUE(f_ArquivoExiste(dir.file("sub")));
    // A link to nowhere still counts as existing, so the check looks at the link and not at its
    // target.
    EXPECT_TRUE(f_ArquivoExiste(dir.file("dangling")));
    EXPECT_FALSE(f_ArquivoExiste(dir.file("missing")));
    // Wildcards are plain characters here: "a.tx?" does not find a.txt. f_PastaVazia below does
    // take its last part as a mask.
    EXPECT_FALSE(f_ArquivoExiste(dir.file("a.tx?")));
    EXPECT_FALSE(f_ArquivoExiste(dir.file("*")));
    EXPECT_FALSE(f_ArquivoExiste(""));

    EXPECT_TRUE(f_PastaVazia(dir.file("sub/*.*")));
    // A folder that does not exist counts as empty.
    EXPECT_TRUE(f_PastaVazia(dir.file("missing/*.*")));
    EXPECT_TRUE(f_PastaVazia(dir.file("*.log")));
    // The mask ignores letter case, so "*.TXT" finds a.txt.
    EXPECT_FALSE(f_PastaVazia(dir.file("*.TXT")));
    write_text(dir.file("sub/.hidden"), "");
    // Names that start with a dot count as contents too.
    EXPECT_FALSE(f_PastaVazia(dir.file("sub/*.*")));
}

TEST(Files, FreeNamesAndMovingFilesAside) {
    TempDir dir;
    const std::string plain = dir.file("report");
    const std::string dotted = dir.file("data.csv");
    EXPECT_EQ(f_NomeLivre(plain), plain);

    write_text(plain, "old");
    // The number goes before the extension. A name without one still gets the dot, so "report"
    // becomes "report(1)." while data.csv becomes data(1).csv.
    EXPECT_EQ(f_NomeLivre(plain), plain + "(1).");
    write_text(plain + "(1).", "");
    // With both "report" and "report(1)." taken, the count moves on to 2.
    EXPECT_EQ(f_NomeLivre(plain), plain + "(2).");

    write_text(dotted, "first");
    EXPECT_TRUE(f_AfastaArquivo(dotted));
    EXPECT_FALSE(f_ArquivoExiste(dotted));
    EXPECT_EQ(read_text(dir.file("data(1).csv")), "first");
    write_text(dotted, "second");
    EXPECT_TRUE(f_AfastaArquivo(dotted));
    EXPECT_EQ(read_text(dir.file("data(2).csv")), "second");
    EXPECT_TRUE(f_AfastaArquivo(dotted)); // nothing to move
}

TEST(Files, CopyOverwritesWholeAndKeepsTheModificationTime) {
    TempDir dir;
    const std::string source = dir.file("source.bin");
    const std::string target = dir.file("target.bin");
    std::string contents(300000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) {
        // The pattern runs through all 256 byte values, zero and line ends included, so a copy
        // that treats the data as text would show up.
        contents[i] = static_cast<char>(i * 7);
    }
    write_text(source, contents);
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(50);
    fs::last_write_time(source, stamp);
    // The old target is longer than the source, so a copy that did not cut it would leave 100000
    // bytes of "x" at the end.
    write_text(target, std::string(400000, 'x'));

    EXPECT_EQ(f_CopiaArquivo(source, target), 0);
    EXPECT_EQ(read_text(target), contents);
    // The times must be exactly equal, so the copy has to carry over the fraction of a second as
    // well.
    EXPECT_EQ(fs::last_write_time(target), stamp);
    // The folder holds just the two files, so no temporary file is left behind.
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"source.bin", "target.bin"}));

    EXPECT_EQ(f_CopiaArquivo(dir.file("missing"), target), ENOENT);
    EXPECT_EQ(f_CopiaArquivo(source, dir.file("no/such/folder.bin")), ENOENT);
    // The failed copy from a missing source must not have emptied or changed the existing target.
    EXPECT_EQ(read_text(target), contents);
}

TEST(Files, DeletesTreesWithoutFollowingLinks) {
    TempDir dir;
    const fs::path tree = dir.path() / "tree";
    fs::create_directories(tree / "sub" / "deeper");
    fs::create_directories(dir.path() / "outside");
    write_text(dir.file("outside/keep.txt"), "keep");
    write_text((tree / "a.txt").string(), "a");
    write_text((tree / "sub" / ".hidden").string(), "h");
    write_text((tree / "sub" / "deeper" / "c").string(), "c");
    // The link sits inside the tree and leads out of it. Deleting through it would take keep.txt
    // as well.
    fs::create_directory_symlink(dir.path() / "outside", tree / "sub" / "link");

    EXPECT_EQ(f_ApagaArvore(tree.string()), 0);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(read_text(dir.file("outside/keep.txt")), "keep");

    // A link given as the argument is removed itself, its target kept.
    fs::create_directory_symlink(dir.path() / "outside", dir.path() / "alias");
    // The system follows a link when its path ends in a slash, so this form checks that the link
    // is still the thing removed.
    EXPECT_EQ(f_ApagaArvore(dir.file("alias/")), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "alias")));
    EXPECT_EQ(read_text(dir.file("outside/keep.txt")), "keep");

    // Deleting something that is not there counts as success.
    EXPECT_EQ(f_ApagaArvore(dir.file("missing")), 0);
}

TEST(Files, DeletesWhatAMaskMatchesAndKeepsTheFolder) {
    TempDir dir;
    write_text(dir.file("x.tmp"), "");
    write_text(dir.file("Y.TMP"), "");
    write_text(dir.file("keep.txt"), "");
    fs::create_directories(dir.path() / "old.tmp" / "inner");
    write_text(dir.file("old.tmp/inner/z"), "");

    // The mask applies to names directly in the folder and ignores case. A matching folder goes
    // with its contents, so inner/z is deleted although its own name does not match.
    EXPECT_EQ(f_ApagaArvore(dir.file("*.tmp")), 0);
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"keep.txt"});
}

// The folder part of the path is "/", and the refusal is reported as EPERM, unlike the 0 that a
// missing path gives.
TEST(Files, NeverEmptiesTheRootFolder) {
    // Nothing matches this mask, so even a faulty guard would delete nothing.
    EXPECT_EQ(f_ApagaArvore("/qorvex-test-no-such-entry-*"), EPERM);
}

TEST(Files, CreatesMissingParents) {
    TempDir dir;
    EXPECT_TRUE(f_CriaPastas(dir.file("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(dir.path() / "a" / "b" / "c"));
    // A folder that already exists is a success; a plain file at that path or in the middle of it
    // is a failure.
    EXPECT_TRUE(f_CriaPastas(dir.file("a/b")));
    write_text(dir.file("file"), "");
    EXPECT_FALSE(f_CriaPastas(dir.file("file")));
    EXPECT_FALSE(f_CriaPastas(dir.file("file/sub")));
    EXPECT_FALSE(f_CriaPastas(""));
}

TEST(Files, AppendsLinesWithCrLf) {
    TempDir dir;
    const std::string log = dir.file("sub/missing.log");
    // Appending creates a missing file but not a missing folder.
    EXPECT_EQ(f_GravaLinha(log, "x"), ENOENT);
    const std::string events = dir.file("events.log");
    EXPECT_EQ(f_GravaLinha(events, "primeira"), 0);
    // An empty text still writes its line end, which gives the blank line in the expected
    // contents.
    EXPECT_EQ(f_GravaLinha(events, ""), 0);
    EXPECT_EQ(f_GravaLinha(events, "ação"), 0);
    EXPECT_EQ(read_text(events), "primeira\r\n\r\nação\r\n");
}

TEST(Files, ConcurrentAppendersNeverMixTheirLines) {
    TempDir dir;
    const std::string log = dir.file("shared.log");
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    // The letter is tied to the thread number, so a line made of pieces from two threads can be
    // recognised.
    test::run_on_threads(kThreads, kLines, [&](int t, int i) {
        f_GravaLinha(log, "thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                              std::string(200, static_cast<char>('a' + t)));
    });
    std::istringstream in(read_text(log));
    std::set<std::string> seen;
    // One captured letter and 199 repeats of it make the 200 filler characters. The final \r is
    // part of the pattern because getline removes only the \n.
    const std::regex shape(R"(thread (\d) line \d+ ([a-d])\2{199}\r)");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line.substr(0, 40);
        // Thread 2, for example, must have written the letter "c".
        EXPECT_EQ(m[2].str()[0], 'a' + (m[1].str()[0] - '0'));
        seen.insert(line);
    }
    // The lines differ in thread or line number, so 4 x 300 appends must give 1200 entries; a lost
    // line makes the set smaller.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

TEST(Files, SetsAsideOnlyFilesLargerThanOneGibibyte) {
    struct Case {
        std::int64_t size;
        bool set_aside;
    };
    // The limit itself is still allowed: a file of exactly that size is appended to, and one byte
    // more moves it away.
    for (const Case c : {Case{kLimiteGravaLinha, false}, Case{kLimiteGravaLinha + 1, true}}) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const std::string log = dir.file("big.log");
        write_text(log, "");
        fs::resize_file(log, static_cast<std::uintmax_t>(c.size)); // sparse: no real gibibyte

        EXPECT_EQ(f_GravaLinha(log, "next"), 0);

        const auto names = names_in(dir.path());
        if (c.set_aside) {
            ASSERT_EQ(names.size(), 2u);
            // Sorting puts "big.log" before the longer name that begins with it.
            EXPECT_EQ(names[0], "big.log");
            EXPECT_TRUE(std::regex_match(names[1], std::regex(R"(big\.log\.#GB#\d{8}_\d{6})")))
                << names[1];
            EXPECT_EQ(read_text(log), "next\r\n");
            EXPECT_EQ(f_TamanhoArquivo(dir.file(names[1])), c.size);
        } else {
            EXPECT_EQ(names, std::vector<std::string>{"big.log"});
            // "next" and its CR LF add 6 bytes to the file.
            EXPECT_EQ(f_TamanhoArquivo(log), c.size + 6);
        }
    }
}

TEST(Files, SizesAndDates) {
    TempDir dir;
    const std::string file = dir.file("dated.txt");
    write_text(file, "12345");
    const TDateTime created_about = now();
    EXPECT_EQ(f_TamanhoArquivo(file), 5);
    // Sizes and modification dates report a missing file as -1, creation dates as 0.0.
    EXPECT_EQ(f_TamanhoArquivo(dir.file("missing")), -1);
    EXPECT_EQ(f_DataArquivo(dir.file("missing")), -1);
    EXPECT_EQ(f_DataCriacaoArquivo(dir.file("missing")), 0.0);

    // 2051 sets the top bit of the packed stamp: still a valid, positive value.
    for (const std::time_t moment : {std::time_t{1262347201}, std::time_t{2556189000}}) {
        const auto stamp =
            fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(moment));
        fs::last_write_time(file, stamp);
        const auto expected = packed_from_time_t(moment);
        ASSERT_TRUE(expected.has_value());
        // The comparison is made in 64 bits, so a stamp with its top bit set stays positive and
        // cannot be taken for the -1 of a missing file.
        EXPECT_EQ(f_DataArquivo(file), static_cast<std::int64_t>(*expected));
    }

    platform::FileInfo info;
    ASSERT_EQ(platform::query_file(file, info), 0);
    const TDateTime creation = f_DataCriacaoArquivo(file);
    if (info.has_birth) {
        // TDateTime counts in days, so 60 / 86400 is one minute.
        EXPECT_LT(std::abs(creation - created_about), 60.0 / 86400.0);
    } else {
        // Where the file system gives no birth time, the modification time is used, which is the
        // last one set by the loop above.
        EXPECT_EQ(creation, to_date_time(std::time_t{2556189000}));
    }
}

} // namespace
} // namespace qorvex
