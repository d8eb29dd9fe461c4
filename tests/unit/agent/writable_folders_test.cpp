#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "agent/core/config/writable_folders.h"
#include "shared/systemd_unit.h"
#include "support/temp_dir.h"

namespace qorvex::agent {
namespace {

// What the service unit is given as writable: the data folder, the logs' folders and the tasks'
// transfer and after-operation folders, each once; relative names live in the data folder.
TEST(WritableFolders, TheDataFolderLogsAndEveryTasksFolders) {
    test::TempDir dir;
    const std::string data = dir.file("data") + "/";
    std::filesystem::create_directories(data + "Qorvex.tsk");
    AgentConfig config(data);
    ASSERT_EQ(config.p_CarregaConfiguracaoGenerica(), "");
    t_CfgMonGenerico general = *config.v_CfgMonGenerico();
    general.v_ArqLogErros = "/srv/logs/erros.log";
    general.v_ArqRelat[0] = "/srv/logs/downloads.log";
    general.v_ArqRelat[1] = "relativo.log";
    ASSERT_TRUE(config.p_RegravaConfiguracaoGenerica(general));

    t_CfgTarefaEspecifica task;
    task.v_DiretorioUploads = "/srv/saida/";
    task.v_DiretorioDecifrados = "/srv/entrada";
    task.v_CfgMovAposOpUploadQrv = {auMove, "", "/srv/enviados", 0};
    task.v_DirOrigemFtpNaoVinc = "/srv/ftp saida";
    task.v_CfgMovAposOpComando = {auInserePrefixo, "_", "/srv/não é pasta", 0};
    ASSERT_TRUE(config.p_RegravaConfiguracaoEspecifica("PEDIDOS", task));
    t_CfgTarefaEspecifica other;
    other.v_DiretorioUploads = "/srv/saida"; // the same folder as the first task's
    other.v_DirDestinoFtpNaoVinc = "/home/ana/ftp";
    ASSERT_TRUE(config.p_RegravaConfiguracaoEspecifica("OUTRA", other));

    std::vector<std::string> folders = writable_folders(config);
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front(), dir.file("data"));
    std::sort(folders.begin() + 1, folders.end());
    EXPECT_EQ(folders, (std::vector<std::string>{dir.file("data"), "/home/ana/ftp", "/srv/entrada",
                                                 "/srv/enviados", "/srv/ftp saida", "/srv/logs",
                                                 "/srv/saida"}));
}

// A folder name is the configuration's, so anybody who may edit it writes into the drop-in: a line
// break must not become a directive, and systemd must read each name as it is.
TEST(WritableFolders, TheDropInTakesEachNameLiterallyAndRefusesLineBreaks) {
    std::vector<std::string> refused;
    const std::string text = read_write_paths_drop_in(
        {"/srv/a b", "/srv/100%", "/srv/q\"uo\\te", "/srv/x\nExecStartPre=/bin/evil", "rel"},
        refused);
    EXPECT_NE(text.find("\n[Service]\n"
                        "ReadWritePaths=\"-/srv/a b\"\n"
                        "ReadWritePaths=\"-/srv/100%%\"\n"
                        "ReadWritePaths=\"-/srv/q\\\"uo\\\\te\"\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("ExecStartPre"), std::string::npos) << text;
    EXPECT_EQ(refused, (std::vector<std::string>{"/srv/x\nExecStartPre=/bin/evil", "rel"}));
}

} // namespace
} // namespace qorvex::agent
