/*
 * Checks how FTP directory listings become items and how remote paths are worked out, using fixed
 * strings instead of a server. A single line passes through parse_list_line, which gives an
 * optional item, while a whole machine listing passes through parse_listing. Items then reach
 * filter_listing, which sorts them into those kept and the names skipped. The table tests send
 * each row through the same assertions, and SCOPED_TRACE puts the row at fault into the failure
 * message.
 */
#include <gtest/gtest.h>

#include "shared/datetime.h"
#include "transports/ftp/ftp_listing.h"
#include "transports/ftp/remote_paths.h"

namespace qorvex::transports {
namespace {

// Dereferences the result unchecked, so the arguments must form a real date. The default hour and
// minute give midnight, which suits listing lines that show a year in place of a time.
TDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
    return *try_encode_date_time({year, month, day, hour, minute, 0, 0});
}

struct ListCase {
    const char* line;
    // Expected name byte for byte, with any leading or trailing blanks it has in the line.
    const char* name;
    TDirItemType type;
    std::int64_t size;
    TDateTime date;
};

TEST(FtpListing, ParsesUnixAndWindowsLines) {
    // Fixed so that dates without a year resolve the same way on every run. Mar 9 08:00 lies a day
    // before it and therefore stays in 2024.
    const TDateTime now = at(2024, 3, 10, 12, 0);
    const ListCase cases[] = {
        {"-rw-r--r--    1 ana      users     1234567 Jan 15 10:30 nota fiscal.txt",
         "nota fiscal.txt", ditFile, 1234567, at(2024, 1, 15, 10, 30)},
        // A date without a year that would lie in the future belongs to last year.
        {"-rw-r--r--    1 ana      users          10 Dec 31 23:59 velho.txt", "velho.txt", ditFile,
         10, at(2023, 12, 31, 23, 59)},
        {"drwxr-xr-x    2 ana      users        4096 Feb  1  2021 arquivo", "arquivo", ditDirectory,
         4096, at(2021, 2, 1)},
        {"lrwxrwxrwx    1 ana      users          11 Mar  9 08:00 atalho -> /dados/alvo", "atalho",
         ditSymbolicLink, 11, at(2024, 3, 9, 8, 0)},
        // No group column, and a device with "major, minor".
        {"-rw-------  1 ana 77 Mar  1 07:05 sem_grupo.dat", "sem_grupo.dat", ditFile, 77,
         at(2024, 3, 1, 7, 5)},
        {"crw-rw-rw-   1 root     root       1,   3 Jan  1  2020 null", "null", ditOther, 3,
         at(2020, 1, 1)},
        {"01-15-24  10:30AM       <DIR>          Pasta Nova", "Pasta Nova", ditDirectory, 0,
         at(2024, 1, 15, 10, 30)},
        {"12-01-2023  09:05PM             5120 RELATORIO.TXT", "RELATORIO.TXT", ditFile, 5120,
         at(2023, 12, 1, 21, 5)},
        {"02-29-24  12:15AM               12 meia-noite.txt", "meia-noite.txt", ditFile, 12,
         at(2024, 2, 29, 0, 15)},
        {"03-02-2024  17:40                0 vazio.txt", "vazio.txt", ditFile, 0,
         at(2024, 3, 2, 17, 40)},
        // Names exactly as listed: the name column starts one blank after the time, year or size.
        {"-rw-r--r--    1 ana      users          10 Jan 15 10:30  lead.dat", " lead.dat", ditFile,
         10, at(2024, 1, 15, 10, 30)},
        {"-rw-r--r--    1 ana      users           7 Feb  1  2021   tres  brancos.dat ",
         "  tres  brancos.dat ", ditFile, 7, at(2021, 2, 1)},
        {"-rw-r--r--    1 ana      users           5 Jan 15 10:30 Feb 20  2020", "Feb 20  2020",
         ditFile, 5, at(2024, 1, 15, 10, 30)},
        {"lrwxrwxrwx    1 ana      users           2 Mar  9 08:00  elo -> alvo", " elo",
         ditSymbolicLink, 2, at(2024, 3, 9, 8, 0)},
        // Owner and group named like months.
        {"-rw-r--r--    1 mar      dec             6 Jan 15 10:30 x.dat", "x.dat", ditFile, 6,
         at(2024, 1, 15, 10, 30)},
        {"12-01-2023  09:05PM             5120  lead.dat", " lead.dat", ditFile, 5120,
         at(2023, 12, 1, 21, 5)},
        {"01-15-24  10:30AM       <DIR>            dois", "  dois", ditDirectory, 0,
         at(2024, 1, 15, 10, 30)},
        {"01-15-24  10:30AM <DIR> curta", "curta", ditDirectory, 0, at(2024, 1, 15, 10, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto item = parse_list_line(c.line, now);
        // Stops the test here, because the lines below dereference the item.
        ASSERT_TRUE(item.has_value());
        EXPECT_EQ(item->FileName, c.name);
        EXPECT_EQ(item->ItemType, c.type);
        EXPECT_EQ(item->Size, c.size);
        // The expected date and the parsed one may be rounded differently as floating-point
        // values, hence a tolerance instead of equality.
        EXPECT_NEAR(item->ModifiedDate, c.date, 1e-6);
    }
    // None of these may yield an item: a total line, blank lines, a server reply, an unknown
    // month, and a Unix and a Windows line that both end before any name.
    for (const char* noise : {"total 48", "", "   ", "226 Transfer complete",
                              "-rw-r--r-- 1 ana users 12 Xyz 15 10:30 x",
                              "-rw-r--r-- 1 ana users 12 Jan 15 10:30", "01-15-24  10:30AM 12"}) {
        SCOPED_TRACE(noise);
        EXPECT_FALSE(parse_list_line(noise, now).has_value());
    }
}

TEST(FtpListing, ParsesMachineListingsAndDropsFolderEntries) {
    // Six entries go in and four come out, since cdir and pdir stand for the folder itself and its
    // parent. The third line spells its fact names with capitals, and the fourth has a fraction of
    // a second.
    const std::string body = "type=cdir;modify=20240101000000; .\r\n"
                             "type=pdir;modify=20240101000000; ..\r\n"
                             "Type=file;Size=42;Modify=20240115103000;UNIX.mode=0644; a b.txt\r\n"
                             "type=dir;modify=20231231235959.123; sub\r\n"
                             "type=OS.unix=symlink;size=9; ligação\r\n"
                             "type=file;size=3;  lead.dat \r\n";
    const auto items = parse_listing(body, true, now());
    ASSERT_EQ(items.size(), 4u);
    // Just one blank separates the facts from the name, so the second blank and the trailing one
    // belong to the name.
    EXPECT_EQ(items[3].FileName, " lead.dat ");
    EXPECT_EQ(items[0].FileName, "a b.txt");
    EXPECT_EQ(items[0].Size, 42);
    // The leading zero of 0644 is not kept.
    EXPECT_EQ(items[0].Permissions, "644");
    // MLSD times are UTC; the item carries local time.
    const auto utc = std::chrono::sys_days{std::chrono::year{2024} / 1 / 15} +
                     std::chrono::hours{10} + std::chrono::minutes{30};
    // The expected value starts from the UTC instant and goes through to_date_time, so the check
    // names no zone and holds on machines in different ones.
    EXPECT_NEAR(items[0].ModifiedDate, to_date_time(std::chrono::system_clock::time_point{utc}),
                1e-6);
    EXPECT_EQ(items[1].ItemType, ditDirectory);
    EXPECT_EQ(items[2].FileName, "ligação");
    EXPECT_EQ(items[2].ItemType, ditSymbolicLink);
}

TEST(FtpListing, UnsafeNamesAreSkippedAndReported) {
    TIdFTPListItems items;
    // Two of these eight names are acceptable. The others contain a slash, a control character or
    // are the parent folder itself; two dots inside a longer name do no harm. The explicit length
    // 5 keeps the NUL and the x after it, which a plain literal would lose.
    const std::vector<std::string> names = {
        "bom.txt",       "../fora.txt", "a/b",    std::string("nul\0x", 5),
        "quebra\nlinha", "..",          "tab\tx", "ok..duplo.txt"};
    for (const auto& name : names) {
        items.push_back({name, ditFile, 1, 0, ""});
    }
    std::vector<std::string> skipped;
    // With an empty mask nothing is dropped for its pattern, so what is missing from the result
    // was rejected for its name. Kept items stay in input order.
    const auto kept = filter_listing(items, "", false, skipped);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].FileName, "bom.txt");
    EXPECT_EQ(kept[1].FileName, "ok..duplo.txt");
    // 2 kept and 6 skipped account for all 8 inputs, so no name disappears unreported.
    EXPECT_EQ(skipped.size(), 6u);
}

TEST(FtpListing, MaskFilteringHonoursCase) {
    // An empty mask and "*.*" both accept a name without a dot. A question mark takes exactly one
    // character: "ab?.dat" matches ab1.dat but not ab12.dat, where two characters stand before the
    // dot.
    struct Case {
        const char* name;
        const char* mask;
        bool case_sensitive;
        bool matches;
    } cases[] = {
        {"Nota.TXT", "*.txt", false, true},
        {"Nota.TXT", "*.txt", true, false},
        {"Nota.TXT", "*", true, true},
        {"sem_ponto", "*.*", true, true},
        {"abc", "", true, true},
        {"ab1.dat", "ab?.dat", true, true},
        {"ab12.dat", "ab?.dat", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.mask);
        EXPECT_EQ(list_mask_matches(c.name, c.mask, c.case_sensitive), c.matches);
    }
}

TEST(RemotePaths, ResolvesReadsPwdAndConfirmsFolders) {
    EXPECT_EQ(resolve_remote_path("/home/ana", "sub/x"), "/home/ana/sub/x");
    // Joining to the root must not double the slash.
    EXPECT_EQ(resolve_remote_path("/", "x"), "/x");
    EXPECT_EQ(resolve_remote_path("/home/ana", "/abs"), "/abs");
    // With no base folder known, the relative path comes back unchanged.
    EXPECT_EQ(resolve_remote_path("", "x"), "x");

    EXPECT_EQ(parse_pwd_reply("257 \"/home/ana\" is the current directory"), "/home/ana");
    // Inside the quoted path a doubled quote stands for one literal quote. A reply without double
    // quotes, as in the next case, gives an empty path.
    EXPECT_EQ(parse_pwd_reply("257 \"/a \"\"b\"\"\" ok"), "/a \"b\"");
    EXPECT_EQ(parse_pwd_reply("257 'USER.' is working directory"), "");

    // Parents come outermost first and leave out the path itself, so a single name has none.
    EXPECT_EQ(parent_paths("/a/b/c"), (std::vector<std::string>{"/a", "/a/b"}));
    EXPECT_EQ(parent_paths("a/b"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(parent_paths("folha").empty());

    // A trailing slash on either side makes no difference, but the rest must be equal: a subfolder
    // of the wanted folder does not confirm it.
    EXPECT_TRUE(change_dir_confirmed("/dados", "/dados"));
    EXPECT_TRUE(change_dir_confirmed("/dados", "/dados/"));
    EXPECT_TRUE(change_dir_confirmed("/dados/", "/dados"));
    EXPECT_FALSE(change_dir_confirmed("/outro", "/dados"));
    EXPECT_FALSE(change_dir_confirmed("/dados/x", "/dados"));
}

} // namespace
} // namespace qorvex::transports
