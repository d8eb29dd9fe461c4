/*
 * Checks agent configurations that start out right and then get one mistake planted, both through
 * check_configuration and through the command's exit code and output. SetUp writes the two-agent
 * demo into demo_, and fresh() copies it to dir_, which the tests edit before they check again.
 * Paths from general(), task() and data() name the current copy, so a path has to be taken after
 * fresh(). Expected messages are Portuguese fragments searched for inside the finding, not whole
 * lines.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "agent/core/check_command.h"
#include "agent/core/config/agent_config.h"
#include "agent/core/config/config_check.h"
#include "agent/core/config/demo_setup.h"
#include "shared/ini.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

// The demo's two agents, written by the same code qorvex-demo runs.
class ConfigCheckTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs on a half-written
    // demo. The first copy is made last, once the files it copies exist.
    void SetUp() override {
        DemoSetup setup;
        setup.folder = demo_.path().string();
        setup.port = 4443;
        setup.ca_file = demo_.file("ca.pem");
        setup.context = "DEMO";
        setup.sender = "ENVIA";
        setup.sender_password = "s1";
        setup.receiver = "RECEBE";
        setup.receiver_password = "s2";
        // An empty string means success; otherwise the returned text shows up in the failure
        // message.
        ASSERT_EQ(write_demo_setup(setup), "");
        fresh();
    }

    // A copy of the demo's files to plant one mistake in (the folders they name stay the demo's).
    void fresh() {
        // The new folder is created before the old one is released, and from here on earlier paths
        // name the previous copy.
        dir_ = std::make_unique<test::TempDir>();
        // Without the recursive option only the files at the top would be copied, and the ones
        // checked lie deeper, as in envia/data/Qorvex.tsk.
        std::filesystem::copy(demo_.path(), dir_->path(), std::filesystem::copy_options::recursive);
    }

    // The trailing slash matters: general() and task() append their file names directly. The
    // sending side is the default, so a planted mistake goes there.
    std::string data(const char* side = "envia") const {
        return dir_->file(std::string(side) + "/data/");
    }
    std::string general() const { return data() + "Qorvex.ini"; }
    std::string task() const { return data() + "Qorvex.tsk/DEMO.ini"; }

    // Builds a new AgentConfig on each call, so nothing an earlier config object held can carry
    // over into a check made after the files were edited.
    std::vector<CheckFinding> check() const { return check_configuration(AgentConfig(data())); }

    // One finding per line, used as failure output so that an unexpected finding can be read in
    // the test log.
    static std::string listed(const std::vector<CheckFinding>& findings) {
        std::string text;
        for (const auto& f : findings) {
            text += format_finding(f) + "\n";
        }
        return text;
    }

    // Has to outlive the copies, whose files still point into it. Members are destroyed in reverse
    // order, so dir_ goes first.
    test::TempDir demo_;
    std::unique_ptr<test::TempDir> dir_;
};

TEST_F(ConfigCheckTest, TheDemoConfigurationHasNothingWrongAndExitsZero) {
    for (const char* side : {"envia", "recebe"}) {
        const auto findings = check_configuration(AgentConfig(data(side)));
        EXPECT_TRUE(findings.empty()) << side << ":\n" << listed(findings);
        std::ostringstream out;
        std::ostringstream err;
        // A configuration without findings gives exit code 0 and prints nothing on the output
        // stream; the error stream is not compared.
        EXPECT_EQ(run_check_command({"--check", data(side)}, out, err), 0) << out.str();
        EXPECT_EQ(out.str(), "");
    }
}

// One row of the table: what is written, and where the check must point. The two places can
// differ: writing 0 to Migrado, CfgProcAdic12.2 leads to a finding at ProcedimentosAdicionais,
// UploadQuorvanel.AcaoApos.
struct Planted {
    const char* name;
    bool in_task; // else the general file
    const char* section;
    const char* key;
    const char* value;
    const char* finding_section; // where the finding points
    const char* finding_key;
    const char* says;
};

// Each row starts from a new copy, so rows do not influence one another. One finding has to match
// section, key and message fragment together; further findings beside it do not fail the row.
TEST_F(ConfigCheckTest, EachPlantedMistakeIsReportedWithItsFileSectionAndKey) {
    const Planted cases[] = {
        {"typo of a key", true, "FTPMainframe", "Protocol", "2", "FTPMainframe", "Protocol",
         "seria \"Protocolo\""},
        {"enumeration out of its list", true, "FTPMainframe", "Protocolo", "7", "FTPMainframe",
         "Protocolo", "fora da lista \"7\": aceitos de 0 a 2"},
        {"integer that is not one", false, "TrataArquivosQuorvanel", "TempoDormeConsultaQuorvanel",
         "15s", "TrataArquivosQuorvanel", "TempoDormeConsultaQuorvanel", "não é um número"},
        {"integer out of 32 bits", true, "FTPMainframe", "FtpPort", "99999999999", "FTPMainframe",
         "FtpPort", "fora do limite"},
        {"Boolean that reads as no", true, "TrataArquivosQuorvanel", "ExecutaTx", "Yes",
         "TrataArquivosQuorvanel", "ExecutaTx", "é lido como Não"},
        {"time that is not one", true, "FiltrosConsulta", "HorarioEntrada", "25h",
         "FiltrosConsulta", "HorarioEntrada", "hh:nn:ss"},
        {"unknown section", false, "Quorvanell", "ArqConfig", "x", "Quorvanell", "ArqConfig",
         "seção desconhecida"},
        {"new key in a file without the mark", true, "Migrado", "CfgProcAdic12.2", "0",
         "ProcedimentosAdicionais", "UploadQuorvanel.AcaoApos", "não tem [Migrado]"},
        {"old key in a migrated file", true, "Uploads", "AcaoApos", "1", "Uploads", "AcaoApos",
         "formato antigo"},
        {"migration mark not 0 or 1", true, "Migrado", "CfgProcAdic12.2", "sim", "Migrado",
         "CfgProcAdic12.2", "aceitos 0 e 1"},
        {"upload folder missing", true, "Diretorios", "DiretorioUploads", "/nonexistent/saida",
         "Diretorios", "DiretorioUploads", "pasta não existe"},
        {"control settings file missing", false, "Quorvanel", "ArqConfig", "/nonexistent/api.ini",
         "Quorvanel", "ArqConfig", "não existe: /nonexistent/api.ini"},
        {"task's own control settings file missing", true, "Quorvanel", "ArqConfig",
         "/nonexistent/own.ini", "Quorvanel", "ArqConfig", "não existe: /nonexistent/own.ini"},
        {"linked FTP with the default server", true, "OperacoesFtp", "VincTxQuorvanel", "SIM",
         "OperacoesFtp", "VincTxQuorvanel", "tentará 127.0.0.1:21"},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        // Written with owner_only because a file that others may write is a finding in itself, as
        // FilesOthersMayWriteAreReported shows.
        ASSERT_TRUE(f_GravaIni(c.in_task ? task() : general(), c.section, c.key, c.value,
                               IniAccess::owner_only));
        // This row needs a second key: QualConfigQuorvanel at 1 makes the task's own ArqConfig the
        // one that counts. The in_task test keeps out the row that plants the same key in the
        // general file.
        if (c.in_task && std::string(c.key) == "ArqConfig") {
            ASSERT_TRUE(
                f_GravaIni(task(), "Quorvanel", "QualConfigQuorvanel", "1", IniAccess::owner_only));
        }
        const auto findings = check();
        bool found = false;
        for (const auto& f : findings) {
            if (f.section == c.finding_section && f.key == c.finding_key &&
                f.message.find(c.says) != std::string::npos) {
                found = true;
                // A finding in the general file names it, not the task that uses it.
                const bool general_finding = !c.in_task && std::string(c.section) != "Quorvanel";
                // The general file's Quorvanel row is exempt, so it passes whichever file its
                // finding names.
                if (general_finding) {
                    EXPECT_EQ(f.file, general());
                }
            }
        }
        EXPECT_TRUE(found) << listed(findings);
        std::ostringstream out;
        std::ostringstream err;
        // The command reads the same copy again by itself. Findings give exit code 1, and the
        // fragment must also appear in what it prints.
        EXPECT_EQ(run_check_command({"--check", data()}, out, err), 1);
        EXPECT_NE(out.str().find(c.says), std::string::npos) << out.str();
    }
}

TEST_F(ConfigCheckTest, FilesOthersMayWriteAreReported) {
    for (const bool in_task : {false, true}) {
        fresh();
        // Taken after fresh(), since the path changes with every copy.
        const std::string file = in_task ? task() : general();
        SCOPED_TRACE(file);
        // chmod is not narrowed by the umask, so group and others really get write access. The
        // finding concerns the whole file, hence the empty section expected below.
        ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
        const auto findings = check();
        bool found = false;
        for (const auto& f : findings) {
            found = found || (f.file == file && f.section.empty() &&
                              f.message.find("recusa") != std::string::npos);
        }
        EXPECT_TRUE(found) << listed(findings);
    }
}

// Five keys spread over both files are checked in one go; if one of them were taken for unknown,
// the list would not be empty and the output would show which.
TEST_F(ConfigCheckTest, KeysTheProgramsWriteThemselvesAreNotReported) {
    ASSERT_TRUE(f_GravaIni(general(), "Monitor", "GetTickCount", "12", IniAccess::owner_only));
    ASSERT_TRUE(f_GravaIni(general(), "qorvex", "VersaoEmUso", "1.0", IniAccess::owner_only));
    ASSERT_TRUE(
        f_GravaIni(general(), "qorvex", "UltimoAcessoVersao_1.0", "x", IniAccess::owner_only));
    ASSERT_TRUE(
        f_GravaIni(task(), "Uploads", "UltimaAtivacaoSessao", "123", IniAccess::owner_only));
    ASSERT_TRUE(f_GravaIni(task(), "OperacoesFtp", "UltimaAtivacaoSessaoDnFtp", "123",
                           IniAccess::owner_only));
    const auto findings = check();
    EXPECT_TRUE(findings.empty()) << listed(findings);
}

// The worked examples the package ships, with their folders and key files made where they point.
TEST_F(ConfigCheckTest, TheShippedExampleTasksHaveNothingWrong) {
    for (const char* name : {"ENVIA_SERVICO", "BUSCA_SFTP", "ENVIA_FTPS"}) {
        SCOPED_TRACE(name);
        fresh();
        const std::string root = dir_->file("srv");
        for (const char* folder : {"saida", "enviados", "entrada", "ftps-saida", "chaves"}) {
            std::filesystem::create_directories(root + "/" + folder);
        }
        // One letter is enough as content: the check is expected to find nothing wrong although
        // these are not real keys or certificates.
        for (const char* key : {"id_ed25519", "id_ed25519.pub", "known_hosts", "ftps-ca.pem"}) {
            std::ofstream(root + "/chaves/" + key) << "x\n";
        }
        // The demo's task goes away so that the example is checked without it.
        std::filesystem::remove(task());
        std::ifstream in(std::string(QORVEX_SOURCE_DIR) + "/packaging/examples/" + name + ".ini");
        ASSERT_TRUE(in.good());
        std::ostringstream text;
        text << in.rdbuf();
        std::string content = text.str();
        // 11 is the length of "/srv/qorvex", so "/srv/qorvex/saida" becomes root + "/saida". The
        // search resumes at the start of the inserted text, and the loop ends because root does
        // not itself contain that string.
        for (std::size_t at = content.find("/srv/qorvex"); at != std::string::npos;
             at = content.find("/srv/qorvex", at)) {
            content.replace(at, 11, root);
        }
        const std::string file = data() + "Qorvex.tsk/" + name + ".ini";
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the check reads it.
        std::ofstream(file) << content;
        // A new file's mode depends on the umask; 0600 keeps the write-access finding out of the
        // result.
        ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
        const auto findings = check();
        EXPECT_TRUE(findings.empty()) << listed(findings);
        // The example is what the agent loads: its switches as the text says.
        t_CfgTarefaEspecifica rec;
        AgentConfig config(data());
        config.p_CarregaConfiguracaoGenerica();
        bool migrado = false;
        // The task is loaded by its file name without .ini, and an empty string means success.
        // migrado starts as false, so true can only come from the load.
        ASSERT_EQ(config.p_CarregaConfiguracaoEspecifica(name, rec, &migrado), "");
        EXPECT_TRUE(migrado);
        EXPECT_FALSE(rec.v_VincTxQuorvanel);
        EXPECT_FALSE(rec.v_VincRxQuorvanel);
    }
}

TEST_F(ConfigCheckTest, JsonAndTheExitCodesOfTheCommand) {
    // The value ends in a double quote, a character JSON has to escape inside a string.
    ASSERT_TRUE(f_GravaIni(task(), "FTPMainframe", "Protocol", "2\"", IniAccess::owner_only));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(run_check_command({"--check", "--json", data()}, out, err), 1);
    EXPECT_NE(out.str().find("\"secao\": \"FTPMainframe\", \"chave\": \"Protocol\""),
              std::string::npos)
        << out.str();

    std::ostringstream none;
    // Exit code 2 is for a check that could not be run, here a missing folder and then an unknown
    // option, as opposed to 1 for findings.
    EXPECT_EQ(run_check_command({"--check", dir_->file("no-such-folder")}, none, err), 2);
    EXPECT_EQ(run_check_command({"--check", "--bogus"}, none, err), 2);
}

} // namespace
} // namespace qorvex::agent
