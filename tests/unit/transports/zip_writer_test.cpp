/*
 * Checks write_zip by building archives from small files in a temporary folder. An empty return
 * value means success and other text describes the failure. The good case reads the archive back,
 * and the failure cases check the returned text and, where the target folder exists, that no
 * archive remains.
 */
#include <filesystem>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "support/file_text.h"
#include "support/temp_dir.h"
#include "support/zip_contents.h"
#include "transports/zip/zip_writer.h"

namespace qorvex::transports {
namespace {

TEST(ZipWriter, StoresEachFileUnderItsNameOnly) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "a" / "b");
    test::write_text(dir.file("a/b/Erros_20250305_Downloads_T1.txt"), "linha 1\r\nlinha 2\r\n");
    test::write_text(dir.file("a/Erros_20250304.txt"), std::string(100000, 'x'));
    // The target already exists with content that is not an archive, so the writer must replace it
    // instead of adding to it.
    test::write_text(dir.file("old.zip"), "not a zip: replaced");

    const std::string archive = dir.file("old.zip");
    ASSERT_EQ(write_zip(archive, {dir.file("a/b/Erros_20250305_Downloads_T1.txt"),
                                  dir.file("a/Erros_20250304.txt")}),
              "");
    // The keys carry no folder part, although the sources lie in a/b and a.
    const std::map<std::string, std::string> expected = {
        {"Erros_20250305_Downloads_T1.txt", "linha 1\r\nlinha 2\r\n"},
        {"Erros_20250304.txt", std::string(100000, 'x')}};
    EXPECT_EQ(test::zip_contents(archive), expected);
}

TEST(ZipWriter, AFileThatCannotBeReadOrAClashingNameLeavesNoArchive) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "x");
    test::write_text(dir.file("one.txt"), "1");
    test::write_text(dir.file("x/one.txt"), "2");
    const std::string archive = dir.file("out.zip");

    // The first file is readable and the failure comes with the second, so an archive already
    // begun must not remain.
    const std::string missing = write_zip(archive, {dir.file("one.txt"), dir.file("gone.txt")});
    EXPECT_NE(missing.find("gone.txt"), std::string::npos) << missing;
    EXPECT_FALSE(std::filesystem::exists(archive));

    // Entries keep only the file name, so these two would both be stored as one.txt.
    EXPECT_NE(write_zip(archive, {dir.file("one.txt"), dir.file("x/one.txt")}), "");
    EXPECT_FALSE(std::filesystem::exists(archive));

    // The writer reports a missing target folder as an error.
    EXPECT_NE(write_zip(dir.file("no/such/folder/out.zip"), {dir.file("one.txt")}), "");
}

} // namespace
} // namespace qorvex::transports
