// The file identity moves with every kind of change a writer can make, and a file open for
// writing is seen as such until its writer closes it.

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file_identity.h"
#include "platform/open_for_writing.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

namespace fs = std::filesystem;

// Rewrites an existing file in place instead of replacing it, and closes it before returning.
void write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(FileIdentity, MovesWithEveryChangeOfTheContent) {
    qorvex::test::TempDir dir;
    const std::string path = dir.file("f.txt");
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"append", [&] { std::ofstream(path, std::ios::app) << "mais"; }},
        {"rewrite in place, same size, old times restored",
         [&] {
             // The times are read before the change so that they can be put back after it.
             struct stat st {};
             ASSERT_EQ(::stat(path.c_str(), &st), 0);
             {
                 // Opening for both input and output does not truncate, so only the first byte
                 // changes and the size stays 8. The inner scope closes the stream before the
                 // times are restored; a later flush would move them again.
                 std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                 f << "X";
             }
             const struct timespec times[2] = {st.st_atim, st.st_mtim};
             // Size, name and modification time now match the old file. The change time still
             // moves, as utimensat cannot set it.
             ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         }},
        {"replaced under the same name",
         [&] {
             // The rename puts a different file with the same content and size under the old name.
             write(dir.file("novo"), "conteudo");
             fs::rename(dir.file("novo"), path);
         }},
    };
    for (const Case& c : cases) {
        write(path, "conteudo");
        FileIdentity before;
        ASSERT_EQ(file_identity(path, before), 0) << c.name;
        EXPECT_EQ(before.size, 8) << c.name;
        // Two readings without a change between them must agree, or the difference checked below
        // would prove nothing.
        FileIdentity same;
        ASSERT_EQ(file_identity(path, same), 0);
        EXPECT_EQ(same, before) << c.name;
        c.change();
        FileIdentity after;
        ASSERT_EQ(file_identity(path, after), 0) << c.name;
        EXPECT_NE(after, before) << c.name;
    }
    // Failures come back as errno values, and a folder is refused rather than given an identity.
    FileIdentity none;
    EXPECT_EQ(file_identity(dir.file("nada"), none), ENOENT);
    EXPECT_EQ(file_identity(dir.path().string(), none), EISDIR);
}

TEST(OpenForWriting, SeenUntilTheWriterClosesAndNeverForReaders) {
    qorvex::test::TempDir dir;
    const std::string path = dir.file("f.bin");
    write(path, "abc");
    EXPECT_FALSE(open_for_writing(path));

    // The reader stays open to the end, so the check after the writer closes also runs with a
    // reader present.
    const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_FALSE(open_for_writing(path));

    const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The writer belongs to this same process, so the caller's own descriptors count too.
    EXPECT_TRUE(open_for_writing(path));
    // A write after the check still works: the test let go of whatever it took on the file.
    EXPECT_EQ(::write(writer, "d", 1), 1);
    ::close(writer);
    EXPECT_FALSE(open_for_writing(path));
    ::close(reader);

    // A missing file gives a plain false.
    EXPECT_FALSE(open_for_writing(dir.file("nada")));
}

} // namespace
} // namespace qorvex::platform
