/*
 * Checks how an agent's start-up settings come out of its command-line switches and the ini files
 * beside its program. The data folder starts as a default, moves to the program's own folder when
 * a companion ini is there, and moves again when Quorvanel.ini names one; a relative run-control
 * name is then placed in the folder that won. The first tests call the functions directly with
 * made-up paths. The start-up tests copy a small probe program into a temporary folder, run it and
 * read the name=value lines it prints.
 */
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "shared/activity_constants.h"
#include "shared/activity_settings.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using Args = std::vector<std::string>;

// The empty program path gives no folder to look for companion files in, so the switch tests
// depend on nothing but their arguments and "/data/".
const ActivityEnvironment kNowhere{"", "/data/"};

// One row: the arguments given, then the settings expected. run_control is the full path, after a
// relative name has been joined to the data folder.
struct SwitchCase {
    Args args;
    std::string run_control;
    bool given;
    bool collect;
    int instance;
    std::string section;
};

// Switches are applied left to right, so a later one overrides: "/A2" then "/-A" turns collecting
// off but keeps instance 2, while "/-A" then "/A5" turns it on again. At most three digits of an
// instance are read, so "/A1234" gives 123, and "/Axy" without digits leaves 0.
TEST(ActivitySwitches, AppliedInOrderInUpperCase) {
    const SwitchCase cases[] = {
        {{}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        {{"/A3"}, "/data/RunSrvc.ini", false, true, 3, "Executar3"},
        {{"/a"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        {{"/A0"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        {{"/A1234"}, "/data/RunSrvc.ini", false, true, 123, "Executar123"},
        {{"/Axy"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        {{"/A2", "/-A"}, "/data/RunSrvc.ini", false, false, 2, "Executar2"},
        {{"/-A", "/A5"}, "/data/RunSrvc.ini", false, true, 5, "Executar5"},
        {{"/R/etc/qorvex/Ctl.INI"}, "/etc/qorvex/Ctl.INI", true, true, 0, "Executar"},
        {{"/rMeuCtl.ini"}, "/data/MeuCtl.ini", true, true, 0, "Executar"},
        {{"/R"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        {{"/RUN", "/recibos"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
        // Only the whole arguments "/RUN" and "/RECIBOS" are left alone.
        {{"/RUNX.ini"}, "/data/UNX.ini", true, true, 0, "Executar"},
        {{"/Ra.ini", "/Rb.ini", "/R"}, "/data/b.ini", true, true, 0, "Executar"},
        {{"/EXEC", "/C", "x", "/M"}, "/data/RunSrvc.ini", false, true, 0, "Executar"},
    };
    for (const SwitchCase& c : cases) {
        // Joins the arguments so that a failed check names its row.
        std::string label;
        for (const std::string& a : c.args) {
            label += a + " ";
        }
        // "RunSrvc.ini" is the name used when no /R gives one. The letter case of a name after /R
        // is kept, as "/etc/qorvex/Ctl.INI" shows.
        const ActivitySettings s = resolve_activity_settings(c.args, "RunSrvc.ini", kNowhere);
        EXPECT_EQ(s.run_control_file, c.run_control) << label;
        EXPECT_EQ(s.run_control_given, c.given) << label;
        EXPECT_EQ(s.collect_activity, c.collect) << label;
        EXPECT_EQ(s.instance, c.instance) << label;
        EXPECT_EQ(run_control_section(s.instance), c.section) << label;
        EXPECT_EQ(s.data_folder, "/data/") << label;
    }
    // /K counts as a whole argument in either letter case. The same object goes through both
    // calls, so "/KX" must leave the flag false for the second check to prove anything.
    ActivitySettings k;
    apply_activity_switches(k, {"/KX"});
    EXPECT_FALSE(k.k_switch);
    apply_activity_switches(k, {"/k"});
    EXPECT_TRUE(k.k_switch);
    // Instance 0 has no suffix, which is why its section is plain "Executar" and not "Executar0".
    EXPECT_EQ(f_SufixoInstancia(0), "");
    EXPECT_EQ(f_SufixoInstancia(12), "12");
}

// Root gets the system folder whatever its data home; other users get a folder under theirs,
// joined with a single slash whether or not the data home ends with one. An empty data home falls
// back to the system folder.
TEST(ActivityDataFolder, DefaultsForRootAndForUsers) {
    EXPECT_EQ(default_data_folder(true, "/home/ana/.local/share"), "/var/lib/quorvanel/");
    EXPECT_EQ(default_data_folder(false, "/home/ana/.local/share"),
              "/home/ana/.local/share/quorvanel/");
    EXPECT_EQ(default_data_folder(false, "/srv/x/"), "/srv/x/quorvanel/");
    EXPECT_EQ(default_data_folder(false, ""), "/var/lib/quorvanel/");
    // A unit's own folder for its agent; a relative or empty value is no folder.
    EXPECT_EQ(default_data_folder_here(true, "", "/srv/qorvex/a"), "/srv/qorvex/a/");
    // The third argument wins over the user's data home as well, and a slash already at its end is
    // not doubled.
    EXPECT_EQ(default_data_folder_here(false, "/h/.local/share", "/srv/b/"), "/srv/b/");
    EXPECT_EQ(default_data_folder_here(true, "", "srv/a"), "/var/lib/quorvanel/");
    EXPECT_EQ(default_data_folder_here(true, "", ""), "/var/lib/quorvanel/");
    EXPECT_EQ(default_data_folder_here(true, "", nullptr), "/var/lib/quorvanel/");
}

// Places an imaginary program "qorvex" in a temporary folder. The program file is never created:
// its path alone decides where companion files are looked for and what they are called. Each test
// gets a new fixture object, so files made by one test do not reach the next.
class ActivityProgramFolder : public testing::Test {
protected:
    // Data folders carry a closing slash, so the expected value needs one too.
    std::string program_folder() const { return dir.path().string() + "/"; }
    ActivityEnvironment environment() const {
        return ActivityEnvironment{dir.file("qorvex"), "/default/"};
    }
    ActivitySettings resolve(const Args& args = {}) const {
        return resolve_activity_settings(args, kAgentRunControlName, environment());
    }
    test::TempDir dir;
};

TEST_F(ActivityProgramFolder, NoCompanionFilesKeepTheDefault) {
    const ActivitySettings s = resolve();
    EXPECT_EQ(s.data_folder, "/default/");
    EXPECT_EQ(s.run_control_file, "/default/RunSvAGT.ini");
}

// The companion files are empty: that one exists is enough, its content does not matter.
TEST_F(ActivityProgramFolder, ACompanionIniMakesTheProgramFolderTheDataFolder) {
    for (const char* name : {"qorvex.INI", "qorvex.ini"}) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the settings are resolved.
        std::ofstream(dir.file(name)) << "";
        const ActivitySettings s = resolve({"/rCtl.ini"});
        EXPECT_EQ(s.data_folder, program_folder()) << name;
        EXPECT_EQ(s.run_control_file, program_folder() + "Ctl.ini") << name;
        // Without this the first spelling would still be there when the second is tried, and the
        // last check below would find a companion.
        std::filesystem::remove(dir.file(name));
    }
    // Another letter case of the name is another file on Linux.
    std::ofstream(dir.file("Qorvex.ini")) << "";
    EXPECT_EQ(resolve().data_folder, "/default/");
}

// The companion stays in place for all rows, so a row that names no usable folder must fall back
// to the program's folder and not to "/default/".
TEST_F(ActivityProgramFolder, QuorvanelIniMovesTheDataFolderAndWinsOverTheCompanion) {
    std::ofstream(dir.file("qorvex.INI")) << "";
    const std::string override_file = dir.file("Quorvanel.ini");
    const struct {
        const char* ini_text;
        std::string data_folder;
    } cases[] = {
        {"[Paths]\nData=/srv/quorvanel\n", "/srv/quorvanel/"},
        {"[Paths]\nData=/srv/quorvanel/\n", "/srv/quorvanel/"},
        // Without the key the folder found so far stays; an empty value does not make the
        // data folder the file-system root.
        {"[Paths]\nOther=1\n", program_folder()},
        {"[Paths]\nData=\n", program_folder()},
    };
    for (const auto& c : cases) {
        std::ofstream(override_file, std::ios::trunc) << c.ini_text;
        // An absolute run-control path is unaffected by wherever the data folder ends up.
        const ActivitySettings s = resolve({"/R/abs/ctl.ini"});
        EXPECT_EQ(s.data_folder, c.data_folder) << c.ini_text;
        EXPECT_EQ(s.run_control_file, "/abs/ctl.ini") << c.ini_text;
    }
}

// Runs the program and turns its output into a map. A failed run is reported but does not stop the
// parsing, so the caller's checks then fail on empty values as well.
std::map<std::string, std::string> probe(const std::string& program, const Args& args) {
    Args words{program};
    words.insert(words.end(), args.begin(), args.end());
    const platform::CapturedRun run = platform::run_capture(words, 30s);
    EXPECT_EQ(run.error, 0);
    EXPECT_EQ(run.status.code, 0);
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    while (start < run.output.size()) {
        // A last line without a line end gives npos here; substr then takes the rest, and the loop
        // ends below.
        const std::size_t end = run.output.find('\n', start);
        const std::string line = run.output.substr(start, end - start);
        // In a line without '=' the position is npos, and npos + 1 wraps to 0, so the whole line
        // becomes both name and value.
        const std::size_t equals = line.find('=');
        values[line.substr(0, equals)] = line.substr(equals + 1);
        start = end == std::string::npos ? run.output.size() : end + 1;
    }
    return values;
}

TEST(ActivityStartUp, ARealProgramFindsItsCompanionFilesBesideItsOwnFile) {
    test::TempDir dir;
    test::TempDir home;
    test::ScopedEnv env;
    // The probe inherits this environment, so its default folder lies in a temporary one and not
    // in the data home of whoever runs the tests.
    env.set("XDG_DATA_HOME", home.path().string());
    // The probe looks beside its own file, so a copy keeps the companion files out of the build
    // folder.
    const std::string copy = dir.file("activity_probe");
    std::filesystem::copy_file(QORVEX_TEST_BIN_DIR "/activity_probe", copy);

    // Run as root the default is the system folder; otherwise the user's data home.
    const std::string default_folder = default_data_folder(getuid() == 0, home.path().string());
    auto values = probe(copy, {"/A7", "/-A"});
    EXPECT_EQ(values["data_folder"], default_folder);
    EXPECT_EQ(values["run_control_file"], default_folder + "RunSrvc.ini");
    EXPECT_EQ(values["instance"], "7");
    EXPECT_EQ(values["collect_activity"], "0");

    std::ofstream(dir.file("activity_probe.INI")) << "";
    values = probe(copy, {"/RCtl.ini"});
    EXPECT_EQ(values["data_folder"], dir.path().string() + "/");
    EXPECT_EQ(values["run_control_file"], dir.path().string() + "/Ctl.ini");

    // The companion made above is still there, so this also shows Quorvanel.ini winning over it in
    // a real program.
    ASSERT_TRUE(f_GravaIni(dir.file("Quorvanel.ini"), "Paths", "Data", home.file("dados")));
    values = probe(copy, {});
    EXPECT_EQ(values["data_folder"], home.file("dados") + "/");
    EXPECT_EQ(values["run_control_file"], home.file("dados") + "/RunSrvc.ini");
    // The start-up module does not create the data folder.
    EXPECT_FALSE(std::filesystem::exists(home.file("dados")));
}

TEST(ActivityStartUp, TheInstallationsScramblerKeysComeFromAProtectedFileInTheDataFolder) {
    test::TempDir dir;
    const std::string copy = dir.file("activity_probe");
    std::filesystem::copy_file(QORVEX_TEST_BIN_DIR "/activity_probe", copy);
    std::ofstream(dir.file("activity_probe.INI")) << ""; // the data folder is the program's own
    // Taken before the key file exists, to compare with the result when the file is refused.
    const std::string default_start = probe(copy, {})["scrambler_start"];

    const std::string key_file = dir.file("Embaralhador.key");
    std::ofstream(key_file) << "[Embaralhador]\nInicio=4321\nMultiplicador=7\nIncremento=9\n"
                               "Preenchimento=1\n";
    namespace fs = std::filesystem;
    // Sets the mode outright, because a new file's mode depends on the umask of the test run.
    fs::permissions(key_file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(probe(copy, {})["scrambler_start"], "4321");

    // A key file anybody may change is refused and the built-in keys stay.
    fs::permissions(key_file, fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(probe(copy, {})["scrambler_start"], default_start);
    // If the built-in start were 4321 too, the two checks above could not tell the key sources
    // apart.
    EXPECT_NE(default_start, "4321");
}

TEST(ActivityStartUp, AnotherProgramOfTheSuiteShowsItsVersion) {
    // As Lumic shows Orbel's version in its menu.
    EXPECT_EQ(f_VersaoArquivo(QORVEX_TEST_BIN_DIR "/activity_probe"), f_VersaoPrograma());
    EXPECT_EQ(f_VersaoArquivo("/bin/sh"), "0.0.0.0");
}

} // namespace
} // namespace qorvex
