/*
 * Checks that noting the version in use writes the program's version and the time of access to an
 * ini file, under a section named after the running executable.
 */
#include <ctime>

#include <gtest/gtest.h>

#include "shared/datetime.h"
#include "shared/ini.h"
#include "shared/paths.h"
#include "shared/system_info.h"
#include "shared/version_in_use.h"
#include "support/temp_dir.h"

namespace qorvex {
namespace {

TEST(SystemInfo, VersionInUseIsNotedUnderTheProgramsSection) {
    test::TempDir dir;
    std::tm fixed{};
    fixed.tm_year = 2025 - 1900;
    // Months count from 0 in std::tm, so 2 is March, the 03 expected below.
    fixed.tm_mon = 2;
    fixed.tm_mday = 5;
    fixed.tm_hour = 14;
    fixed.tm_min = 7;
    fixed.tm_sec = 9;
    // -1 lets mktime work out whether daylight saving applies, so the hour holds in any time zone.
    fixed.tm_isdst = -1;
    const auto moment = std::chrono::system_clock::from_time_t(std::mktime(&fixed));
    set_clock([moment] { return moment; });
    const std::string ini = dir.file("Qorvex.ini");
    p_GravaVersaoEmUso(ini);
    set_clock(nullptr);

    const std::string section = f_NomeSemExtensao(f_NomeExe());
    // Renaming the test executable changes this section name.
    EXPECT_EQ(section, "shared_tests");
    EXPECT_EQ(f_LerIni(ini, section, "VersaoEmUso", ""), f_VersaoPrograma());
    EXPECT_EQ(f_LerIni(ini, section, "UltimoAcessoVersao_" + f_VersaoPrograma(), ""),
              "05/03/2025 14:07:09");
}

} // namespace
} // namespace qorvex
