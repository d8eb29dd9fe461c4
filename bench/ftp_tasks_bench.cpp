// Times the FTP download and upload sessions over many tasks of one server, the way an
// activation runs them: each task lists its remote folder and receives (or sends) its files.
// Both modes run every task in one session object; "shared" lets the tasks hand their logged-on
// connection on, "per-task" logs it off after each task, so each task connects, reads the banner,
// logs on and quits, as every task did before. Prints the seconds from the first task's
// start to the last task's end. Driven by bench/ftp_tasks.sh.
//
// ftp_tasks_bench (shared|per-task) (get|put) PORT USER PASSWORD WORK_DIR TASKS FILES
//   Task i works in remote folder /tNNN and local folder WORK_DIR/tNNN (downloads land in
//   WORK_DIR/in/tNNN); the data folder is WORK_DIR/data.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "agent/core/agent_controller.h"
#include "agent/core/event_loop.h"
#include "agent/sessions/ftp_downloads.h"
#include "agent/sessions/ftp_uploads.h"
#include "loopback_ftp.h"

namespace {

using namespace qorvex;
namespace fs = std::filesystem;

std::string task_name(int i) {
    std::string digits = std::to_string(i);
    return "t" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 9) {
        std::fprintf(stderr, "usage: ftp_tasks_bench (shared|per-task) (get|put) PORT USER "
                             "PASSWORD WORK_DIR TASKS FILES\n");
        return 2;
    }
    const bool shared = std::string(argv[1]) == "shared";
    const bool get = std::string(argv[2]) == "get";
    const std::string work = argv[6];
    const int tasks = std::atoi(argv[7]);

    ActivitySettings activity;
    activity.data_folder = work + "/data/";
    activity.run_control_file = activity.data_folder + "RunSvAGT.ini";
    fs::create_directories(activity.data_folder);
    agent::EventLoop loop;
    loop.make_current();
    agent::TAgenteTratador controller(
        agent::ControllerSetup{activity, {}, activity.data_folder + "Qorvex.ini", "qorvex", ""},
        loop);
    agent::t_CfgMonGenerico general = *controller.v_CfgMonGenerico();
    general.v_SupMsgPrev = true;
    general.v_SegundosArquivoEstavel = 0;
    general.v_GeraLogEventos = true;
    general.v_FormaGeracaoLog = 1;
    general.v_ArqRelat.fill(activity.data_folder + "Eventos.log");
    general.v_ArqLogErros = activity.data_folder + "Erros.log";
    if (!controller.config().p_RegravaConfiguracaoGenerica(general)) {
        std::fprintf(stderr, "cannot write the general configuration\n");
        return 1;
    }

    agent::t_CfgTarefaEspecifica t;
    t.v_ExecDownloadFtp = true;
    t.v_ExecUploadFtp = true;
    t.v_CfgFtp = bench::loopback_connection(std::atoi(argv[3]), argv[4]);
    agent::T_CfgFtp& c = t.v_CfgFtp;
    c.v_Protocolo = agent::pFTP;
    c.v_PasswordFtp = argv[5];
    c.v_RefConsultaFtp = "*";
    c.v_RefArqUpFtp = "*";
    // The files stay where they are on both sides: only the transfers and their checks count.
    c.v_CfgMovAposOpDownloadFtp = {agent::auNada, "", "", 0};
    c.v_CfgMovAposOpUploadFtp = {agent::auNada, "", "", 0};

    agent::TTratDownloadsFTP downloads(controller);
    agent::TTratUploadsFTP uploads(controller);
    agent::TQuorvanelResultList list;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < tasks; ++i) {
        t.v_TarefaChave = task_name(i);
        const std::string remote = "/" + t.v_TarefaChave;
        if (get) {
            c.v_DiretorioInicialDownloadFtp = remote;
            t.v_DirDestinoFtpNaoVinc = work + "/in/" + t.v_TarefaChave;
            downloads.f_TrataRegrasParticularesTarefaEspecifica(t.v_TarefaChave, t, list);
        } else {
            c.v_DiretorioInicialUploadFtp = remote;
            t.v_DirOrigemFtpNaoVinc = work + "/" + t.v_TarefaChave;
            uploads.p_TrataRegrasParticularesSistemaEspecifico(t.v_TarefaChave, t, list);
        }
        if (!shared) {
            downloads.v_Conexoes.p_Esvazia();
            uploads.v_Conexoes.p_Esvazia();
        }
    }
    downloads.v_Conexoes.p_Esvazia();
    uploads.v_Conexoes.p_Esvazia();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
