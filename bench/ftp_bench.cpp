// Times the FTP, FTPS and SFTP component moving files over one connection, the way an FTP run
// does: connect and log on, change to the remote folder, then one Put or Get per file. Prints the
// seconds from the start of the connect to the end of the last transfer. Driven by
// bench/compare_ftp.sh.
//
// ftp_bench (ftp|ftps|sftp) (put|get) PORT USER SECRET REMOTE_DIR LOCAL_DIR NAME...
//   SECRET is the password (FTP, FTPS) or the private key's pass phrase (SFTP); the environment
//   gives FTP_BENCH_CA (the FTPS CA file), FTP_BENCH_KEY (the SFTP private key) and
//   FTP_BENCH_KNOWN_HOSTS (the SFTP known-hosts file), and FTP_BENCH_HOST the server's address
//   (default 127.0.0.1).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "agent/core/ftp_connect.h"
#include "loopback_ftp.h"

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

int main(int argc, char** argv) {
    using namespace qorvex;
    if (argc < 8) {
        std::fprintf(stderr, "usage: ftp_bench (ftp|ftps|sftp) (put|get) PORT USER SECRET "
                             "REMOTE_DIR LOCAL_DIR NAME...\n");
        return 2;
    }
    const std::string protocol = argv[1];
    const bool put = std::string(argv[2]) == "put";
    agent::T_CfgFtp cfg = bench::loopback_connection(std::atoi(argv[3]), argv[4]);
    if (!env("FTP_BENCH_HOST").empty()) {
        cfg.v_ServidorFTP = env("FTP_BENCH_HOST");
    }
    if (protocol == "sftp") {
        cfg.v_Protocolo = agent::pSFTP;
        cfg.v_PassPhrase = argv[5];
        cfg.v_PrivateKeyPath = env("FTP_BENCH_KEY");
        cfg.ssh_known_hosts = env("FTP_BENCH_KNOWN_HOSTS");
        cfg.v_AuthModes = agent::set_bit(agent::amPubKey);
    } else {
        cfg.v_Protocolo = protocol == "ftps" ? agent::pFTPS : agent::pFTP;
        cfg.v_PasswordFtp = argv[5];
        cfg.v_EncriptSSL = agent::esExplicito;
        cfg.v_DataPortProtection = agent::dpPrivate;
        cfg.v_SSLVersions = agent::set_bit(agent::sslvSSLv23);
        cfg.tls_ca_file = env("FTP_BENCH_CA");
    }
    const std::string remote_dir = argv[6];
    const std::string local_dir = argv[7];
    std::vector<std::string> names(argv + 8, argv + argc);

    const auto start = std::chrono::steady_clock::now();
    transports::TSecureFtpOmbComp comp;
    std::string msg;
    std::mutex lock;
    if (!agent::f_Ftp_Conecta(comp, cfg, msg, lock, {})) {
        std::fprintf(stderr, "connect: %s\n", msg.c_str());
        return 1;
    }
    try {
        comp.ChangeDir(remote_dir);
        for (const auto& name : names) {
            const std::string local = local_dir + "/" + name;
            if (put) {
                comp.Put(local, name, true, true);
            } else {
                comp.Get(name, local, true, false);
            }
        }
        comp.Disconnect();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
