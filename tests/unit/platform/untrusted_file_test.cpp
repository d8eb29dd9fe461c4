// A file on a folder that others may write is read and written only as the regular file it
// claims to be: a symbolic link, a pipe, a folder or a swapped file are refused, and whatever a
// link points at is left as it was.

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/untrusted_file.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::platform {
namespace {

namespace fs = std::filesystem;
using qorvex::test::read_text;
using qorvex::test::write_text;

// The 7-byte buffer is smaller than the texts, so they come in over several reads: the 15 bytes of
// "conteúdo comum" need at least three. A read error ends the loop like the end of the file and
// shows as a text cut short.
std::string read_all(ReadOnlyFile& file) {
    std::string text;
    char buffer[7];
    for (std::int64_t got; (got = file.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// The planted entries of a hostile user, each under the name the agent opens.
struct Planted {
    // Names the case in the trace and is also part of the planted file's name.
    const char* what;
    std::function<void(const std::string& name, const std::string& secret)> plant;
    UntrustedStatus status;
};

const Planted kPlanted[] = {
    {"link to a readable file",
     [](const std::string& name, const std::string& secret) { fs::create_symlink(secret, name); },
     UntrustedStatus::link},
    {"link leading nowhere",
     [](const std::string& name, const std::string& secret) {
         // A link without a target must still be reported as a link; an open that followed it
         // would say missing.
         fs::create_symlink(secret + ".none", name);
     },
     UntrustedStatus::link},
    {"link to a folder",
     [](const std::string& name, const std::string& secret) {
         fs::create_symlink(fs::path(secret).parent_path(), name);
     },
     UntrustedStatus::link},
    {"folder", [](const std::string& name, const std::string&) { fs::create_directory(name); },
     UntrustedStatus::not_regular},
    {"pipe nobody writes",
     [](const std::string& name, const std::string&) {
         // Opening a pipe for reading normally waits for a writer, and here none comes: a plain
         // open would hang the test instead of failing it.
         ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
     },
     UntrustedStatus::not_regular},
};

TEST(UntrustedFile, ReadsARegularFileAndRefusesWhatWasPlantedInstead) {
    qorvex::test::TempDir dir;
    const std::string secret = dir.file("secret");
    write_text(secret, "segredo");

    write_text(dir.file("plain.txt"), "conteúdo comum");
    ReadOnlyFile file;
    ASSERT_EQ(open_untrusted(dir.file("plain.txt"), file), UntrustedStatus::ok);
    EXPECT_EQ(read_all(file), "conteúdo comum");
    ASSERT_TRUE(file.rewind());
    EXPECT_EQ(read_all(file), "conteúdo comum");
    // The size counts bytes, not characters: "ú" takes two in UTF-8, so 14 characters give 15.
    EXPECT_EQ(file.identity().size,
              static_cast<std::int64_t>(std::string("conteúdo comum").size()));
    // The object still holds plain.txt at this point; a failed open must leave it closed and not
    // on the earlier file.
    EXPECT_EQ(open_untrusted(dir.file("none.txt"), file), UntrustedStatus::missing);
    EXPECT_FALSE(file.is_open());

    for (const Planted& c : kPlanted) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.file(std::string("planted-") + c.what);
        c.plant(name, secret);
        EXPECT_EQ(open_untrusted(name, file), c.status);
        EXPECT_FALSE(file.is_open());
        FileIdentity identity;
        // Looking at the entry without opening it must give the same verdict as opening it, since
        // a listing relies on the one and the later read on the other.
        EXPECT_EQ(entry_identity(name, identity), c.status);
    }
    EXPECT_EQ(read_text(secret), "segredo");
}

TEST(UntrustedFile, RefusesAFileSwappedAfterItWasListed) {
    qorvex::test::TempDir dir;
    const std::string name = dir.file("a.txt");
    write_text(name, "listado");
    FileIdentity listed;
    ASSERT_EQ(entry_identity(name, listed), UntrustedStatus::ok);

    ReadOnlyFile file;
    // The identity from the listing is passed along, and the untouched file still matches it.
    EXPECT_EQ(open_untrusted(name, file, &listed), UntrustedStatus::ok);
    file.close();

    // Another file under the same name, then a link to the listed one: neither is what was seen.
    fs::rename(name, dir.file("moved.txt"));
    // The listed file lives on as moved.txt, so its inode number cannot be given to the new file;
    // the two are sure to differ in identity.
    write_text(name, "outro");
    EXPECT_EQ(open_untrusted(name, file, &listed), UntrustedStatus::replaced);
    EXPECT_FALSE(file.is_open());
    fs::remove(name);
    fs::create_symlink(dir.file("moved.txt"), name);
    // The link leads to the very file that was listed, so comparing identities after following it
    // would find a match. The answer must be link, not ok.
    EXPECT_EQ(open_untrusted(name, file, &listed), UntrustedStatus::link);
}

TEST(UntrustedFile, NeverWritesThroughALinkPlantedUnderTheNameOfAFileBeingReceived) {
    qorvex::test::TempDir dir;
    const std::string secret = dir.file("secret");
    write_text(secret, "segredo");
    const WriteMode modes[] = {WriteMode::create_new, WriteMode::replace, WriteMode::keep_contents};
    for (const WriteMode mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode));
        for (const Planted& c : kPlanted) {
            SCOPED_TRACE(c.what);
            const std::string name =
                dir.file("recv-" + std::to_string(static_cast<int>(mode)) + "-" + c.what);
            c.plant(name, secret);
            // Starts as ok, so the check below also shows that the call set it.
            UntrustedStatus status = UntrustedStatus::ok;
            std::FILE* stream = open_for_writing_no_follow(name, mode, status);
            EXPECT_EQ(stream, nullptr);
            // The exact reason is left open, as it may differ by mode: create_new can already fail
            // because the name exists.
            EXPECT_NE(status, UntrustedStatus::ok);
            if (stream != nullptr) {
                std::fclose(stream);
            }
        }
        // A second name of the secret file is no place to write either.
        const std::string hard = dir.file("hard-" + std::to_string(static_cast<int>(mode)));
        // A hard link is a regular file and passes a check for links by type; what gives it away
        // is a link count above one.
        fs::create_hard_link(secret, hard);
        UntrustedStatus status = UntrustedStatus::ok;
        EXPECT_EQ(open_for_writing_no_follow(hard, mode, status), nullptr);
        EXPECT_NE(status, UntrustedStatus::ok);
    }
    EXPECT_EQ(read_text(secret), "segredo");
    // The file's own name and one hard link for each of the three modes make four. A lower count
    // would mean that a refused open had removed or replaced a name; symbolic links do not count.
    EXPECT_EQ(fs::hard_link_count(secret), 4u);
}

TEST(UntrustedFile, WritesNewReplacedAndResumedFiles) {
    qorvex::test::TempDir dir;
    UntrustedStatus status = UntrustedStatus::failed;
    int error = 0;
    std::FILE* stream = open_for_writing_no_follow(dir.file("n"), WriteMode::create_new, status);
    ASSERT_NE(stream, nullptr);
    std::fputs("novo", stream);
    std::fclose(stream);
    EXPECT_EQ(read_text(dir.file("n")), "novo");
    // The name was taken by the step before, so create_new must fail, and the optional last
    // argument receives the system's error number.
    EXPECT_EQ(open_for_writing_no_follow(dir.file("n"), WriteMode::create_new, status, &error),
              nullptr);
    EXPECT_EQ(error, EEXIST);

    stream = open_for_writing_no_follow(dir.file("n"), WriteMode::keep_contents, status);
    ASSERT_NE(stream, nullptr);
    // Moves behind the four bytes already there, as a resumed transfer does, so the new text
    // follows "novo".
    std::fseek(stream, 0, SEEK_END);
    std::fputs("+mais", stream);
    std::fclose(stream);
    EXPECT_EQ(read_text(dir.file("n")), "novo+mais");

    // The new text is shorter than the old on purpose: if the file were not emptied, "r" over
    // "novo+mais" would leave "rovo+mais".
    stream = open_for_writing_no_follow(dir.file("n"), WriteMode::replace, status);
    ASSERT_NE(stream, nullptr);
    std::fputs("r", stream);
    std::fclose(stream);
    EXPECT_EQ(read_text(dir.file("n")), "r");
}

} // namespace
} // namespace qorvex::platform
