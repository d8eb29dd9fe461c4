// Three quorvaneld instances on one PostgreSQL schema and one content folder behind HAProxy. Two
// real agents exchange 500 files through the balancer while one instance is killed (SIGKILL) and
// another is stopped (SIGTERM), each brought back later: every file arrives once, whole, and is
// reported once by each agent; nothing half-written is ever listed or seen in the input folder;
// the hourly purge did its work once across the instances.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "agent/core/config/agent_config.h"
#include "demo_agents.h"
#include "platform/process.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "server_fixture.h"
#include "support/eventually.h"
#include "support/haproxy_server.h"
#include "support/postgres_server.h"
#include "support/postgres_store.h"
#include "support/temp_dir.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sharing one database is what this binary is about, whatever the environment asks for.
const bool on_postgres = [] { return ::setenv("QORVEX_TEST_STORE", "postgres", 1) == 0; }();

constexpr int kFiles = 500;
constexpr std::size_t kInstances = 3;

std::string file_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    return name;
}

// Small files of varied sizes, so a cut one cannot pass for whole.
std::string file_content(int i) {
    return random_content(1024 + static_cast<std::size_t>(i * 37 % 16) * 1024,
                          static_cast<unsigned>(i) + 1);
}

// What the service binary offers, from its help text.
bool daemon_offers(const std::string& option) {
    const auto run = platform::run_capture({std::string(QORVEX_BIN_DIR) + "/quorvaneld", "--help"},
                                           10s, 65536, true);
    return run.output.find(option) != std::string::npos;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Lines holding every one of the parts.
std::size_t lines_with(const std::string& text, const std::vector<std::string>& parts) {
    std::istringstream lines(text);
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) {
        count +=
            std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& p) { return line.find(p) != std::string::npos; })
                ? 1
                : 0;
    }
    return count;
}

std::size_t files_in(const std::string& folder) {
    std::size_t count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        count += entry.path().filename().string().front() != '.' ? 1 : 0;
    }
    return count;
}

struct Listed {
    std::int64_t isn = 0;
    std::int64_t size = 0;
    std::string name;
};

// The files waiting for BETA on the session of beta, which is opened when it is not yet;
// nothing, and the session dropped, when the listing could not be made to the end.
std::optional<std::vector<Listed>>
waiting_for_beta(std::unique_ptr<quorvanel::TCustomQuorvanelApi>& beta, const std::string& config) {
    if (!beta) {
        beta = std::make_unique<quorvanel::TCustomQuorvanelApi>();
        beta->ArqConfigPadrao = config;
        beta->NomeModulo = "tests";
        if (beta->f_AbreSessao("ACME", "beta", "senha-beta") != 0) {
            beta.reset();
            return std::nullopt;
        }
    }
    std::vector<Listed> found;
    beta->IdConsulta = 0;
    for (;;) {
        const int code = beta->f_ConsultaArquivos("BETA", "", "*", 0, 2, 6, 0, 0, false, 0, false,
                                                  0, "", 0, 0, 6, false, 0, false, 0, 0);
        if (code == quorvanel::rc::no_data) {
            return found;
        }
        if (code != 0) {
            beta.reset();
            return std::nullopt;
        }
        found.push_back({beta->IsnArquivo, beta->Tamanho64, beta->NomeArquivo});
        if (!beta->Continua) {
            return found;
        }
    }
}

// Watches, while the exchange runs, what a client of the service and the receiving agent's
// input folder can see: every listed file is one of ours and keeps the size it was first listed
// with; every file visible in the input folder is whole.
class Watcher {
public:
    Watcher(std::string client_config, std::string inbox, std::map<std::string, std::size_t> sizes)
        : config_(std::move(client_config)), inbox_(std::move(inbox)), sizes_(std::move(sizes)),
          thread_([this] { run(); }) {}
    ~Watcher() { stop(); }

    void stop() {
        done_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    const std::vector<std::string>& faults() const { return faults_; }
    int listings() const { return listings_; }

private:
    void run() {
        while (!done_) {
            look_at_listing();
            look_at_inbox();
            std::this_thread::sleep_for(200ms);
        }
    }

    void look_at_listing() {
        // An instance going away mid-listing is part of the test, not a fault.
        const auto listing = waiting_for_beta(session_, config_);
        if (!listing) {
            return;
        }
        for (const auto& file : *listing) {
            if (sizes_.count(file.name) == 0) {
                faults_.push_back("listed a file not sent: " + file.name);
            }
            auto [seen, first] = listed_.emplace(file.isn, file.size);
            if (!first && seen->second != file.size) {
                faults_.push_back("listed " + file.name + " with size " +
                                  std::to_string(seen->second) + ", later " +
                                  std::to_string(file.size));
            }
        }
        ++listings_;
    }

    void look_at_inbox() {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(inbox_, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.front() == '.') {
                continue; // the agent's reception temporaries
            }
            const auto size = fs::file_size(entry.path(), ec);
            const auto wanted = sizes_.find(name);
            if (wanted == sizes_.end()) {
                faults_.push_back("input folder holds " + name);
            } else if (!ec && size != wanted->second) {
                faults_.push_back("input folder shows " + name + " with " + std::to_string(size) +
                                  " of " + std::to_string(wanted->second) + " bytes");
            }
        }
    }

    std::string config_;
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> session_;
    std::string inbox_;
    std::map<std::string, std::size_t> sizes_;
    std::map<std::int64_t, std::int64_t> listed_;
    std::vector<std::string> faults_;
    int listings_ = 0;
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// A send whose answer was lost (the instance went away after storing the file) is refused as a
// duplicate when tried again. The service has the file then, so it goes where sent files go
// rather than wait in the upload folder to be refused again on every activation.
void move_duplicates_to_sent(const DemoAgents& demo) {
    agent::AgentConfig config(demo.folder() + "/envia/data/");
    agent::t_CfgTarefaEspecifica task;
    config.p_CarregaConfiguracaoEspecifica("DEMO", task);
    task.v_CfgMovAposOpErroValidacaoAntesUpQrv = task.v_CfgMovAposOpUploadQrv;
    ASSERT_TRUE(config.p_RegravaConfiguracaoEspecifica("DEMO", task));
}

class BalancedExchange : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(on_postgres);
        store = dir.path() / "store";
        fs::create_directories(store);
        create_accounts(store, dir.path());
        seed_an_old_file();
        // What another instance's upload in progress leaves in the shared folder.
        const fs::path in_progress = store / "content" / "tmp" / "em-curso.part";
        write_file(in_progress.string(), "parte");
        ASSERT_TRUE(fs::exists(in_progress));
        const bool balancer_aware = daemon_offers("--proxy-from");
        std::vector<std::string> extra = {"--purge-days", "30"};
        if (balancer_aware) {
            extra.insert(extra.end(), {"--proxy-from", "127.0.0.1"});
        }
        std::vector<int> ports;
        for (std::size_t i = 0; i < kInstances; ++i) {
            instances.push_back(std::make_unique<ServerProcess>(store, shared().cert, extra));
            const fs::path run_files = dir.path() / ("q" + std::to_string(i + 1));
            fs::create_directories(run_files);
            instances.back()->keep_run_files_in(run_files);
            ASSERT_TRUE(instances.back()->start()) << "instance " << i + 1 << " did not start";
            ports.push_back(instances.back()->port());
        }
        sweep_spares_recent = fs::exists(in_progress);
        // Without the health endpoint and the PROXY header the balancer can only see whether
        // the port is open.
        balancer = std::make_unique<Haproxy>(
            ports, BalancerSettings{balancer_aware, shared().cert.cert_file, balancer_aware});
        ASSERT_TRUE(balancer->start()) << balancer->error();
        for (std::size_t i = 0; i < kInstances; ++i) {
            ASSERT_TRUE(balancer->wait_backend(i, true, 20s)) << "q" << i + 1 << " never up";
        }
    }

    // A file ANA sent CARLA 40 days ago, for the instances' start-up purge to find: it must be
    // purged once, by whichever instance gets there first.
    void seed_an_old_file() {
        ServerProcess seeder(store, shared().cert);
        seeder.keep_run_files_in(dir.path());
        ASSERT_TRUE(seeder.start());
        quorvanel::TCustomQuorvanelApi ana;
        ana.ArqConfigPadrao =
            client_config(dir.path() / "seed", "ana", seeder.port(), shared().cert);
        ana.NomeModulo = "tests";
        ASSERT_EQ(ana.f_AbreSessao("ACME", "ana", "senha-ana"), 0);
        const std::string old = dir.file("antigo.txt");
        write_file(old, "antigo");
        ASSERT_EQ(ana.f_AdicionaArquivo(old, "", "", "CARLA", 0, "", "", false, false, 0, 0), 0);
        seeder.kill_now();
        const std::string schema = store_schema(store_database(store));
        PostgresServer::get().execute("quorvanel",
                                      "UPDATE " + schema + ".files SET entry = entry - 40 * 86400");
        // The seeder's start-up purge was this hour's run; forgotten, the instances' first one
        // is due at once.
        PostgresServer::get().execute("quorvanel", "DELETE FROM " + schema + ".job_runs");
    }

    std::size_t arrived() const { return files_in(demo->inbox()); }
    bool wait_arrived(std::size_t count) {
        return eventually([&] { return arrived() >= count; }, 240s);
    }

    TempDir dir;
    // The data folder every instance is started on; its content folder is what they share.
    fs::path store;
    std::vector<std::unique_ptr<ServerProcess>> instances;
    std::unique_ptr<Haproxy> balancer;
    std::unique_ptr<DemoAgents> demo;
    // Whether a starting instance leaves recent files of the content folder alone.
    bool sweep_spares_recent = false;
};

TEST_F(BalancedExchange, EveryFileArrivesOnceWholeWhileInstancesComeAndGo) {
    demo = std::make_unique<DemoAgents>(balancer->port(), 4);
    move_duplicates_to_sent(*demo);
    std::map<std::string, std::size_t> sizes;
    const std::string staging = demo->folder() + "/preparo/";
    fs::create_directories(staging);
    for (int i = 0; i < kFiles; ++i) {
        const std::string body = file_content(i);
        write_file(staging + file_name(i), body);
        sizes[file_name(i)] = body.size();
    }
    // Moved in whole, so the sender never picks up a file still being written.
    for (const auto& [name, size] : sizes) {
        fs::rename(staging + name, demo->outbox() + name);
    }
    const std::string beta_config =
        client_config(dir.path() / "balancer", "beta", balancer->port(), shared().cert);
    Watcher watcher(beta_config, demo->inbox(), sizes);
    demo->start_sender();
    demo->start_receiver();

    ASSERT_TRUE(wait_arrived(kFiles / 5)) << read_file(demo->error_log());
    instances[0]->kill_now();
    ASSERT_TRUE(wait_arrived(2 * kFiles / 5)) << read_file(demo->error_log());
    // Transfers in progress are let finish (or cut, before the drain exists); either way the
    // process ends by itself.
    EXPECT_TRUE(instances[1]->terminate_within(60s));
    EXPECT_TRUE(balancer->wait_backend(0, false, 10s));
    EXPECT_TRUE(balancer->wait_backend(1, false, 10s));
    ASSERT_TRUE(wait_arrived(3 * kFiles / 5)) << read_file(demo->error_log());
    if (!sweep_spares_recent) {
        // A starting instance would remove another's file renamed into place a moment ago,
        // before its row commits: the two come back once nothing is being sent.
        ASSERT_TRUE(eventually([&] { return files_in(demo->outbox()) == 0; }, 300s));
    }
    for (std::size_t i : {0U, 1U}) {
        ASSERT_TRUE(instances[i]->start()) << "instance " << i + 1 << " did not come back";
        EXPECT_TRUE(balancer->wait_backend(i, true, 20s));
    }

    EXPECT_TRUE(
        eventually([&] { return arrived() == kFiles && files_in(demo->outbox()) == 0; }, 300s))
        << arrived() << " arrived; errors:\n"
        << read_file(demo->error_log());
    watcher.stop();
    EXPECT_TRUE(demo->stop_sender());
    EXPECT_TRUE(demo->stop_receiver());

    EXPECT_GT(watcher.listings(), 10);
    for (const auto& fault : watcher.faults()) {
        ADD_FAILURE() << fault;
    }
    const std::string sent_log = read_file(demo->sender_log());
    const std::string received_log = read_file(demo->receiver_log());
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = file_name(i);
        EXPECT_EQ(read_file(demo->inbox() + name), file_content(i)) << name;
        EXPECT_EQ(read_file(demo->sent() + name), file_content(i)) << name;
        // Sent, or found already stored when its answer had been lost: one report either way.
        EXPECT_EQ(lines_with(sent_log, {"==> Envio OK: ", "/" + name + "."}) +
                      lines_with(sent_log, {"!!! Erro 82 no envio de ", "/" + name + ":"}),
                  1U)
            << name;
        EXPECT_EQ(lines_with(received_log, {"Decifra", "/" + name + " Ok."}), 1U) << name;
    }
    EXPECT_EQ(files_in(demo->inbox()), static_cast<std::size_t>(kFiles));
    // Nothing left waiting: a file stored twice would still be there for BETA.
    std::unique_ptr<quorvanel::TCustomQuorvanelApi> beta;
    const auto left = waiting_for_beta(beta, beta_config);
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->empty()) << left->size() << " files still waiting, the first "
                               << left->front().name;

    std::size_t purges = 0;
    for (const auto& instance : instances) {
        purges += count_of(instance->log(), "purge: ");
    }
    EXPECT_EQ(purges, 1U);
}

} // namespace
} // namespace qorvex::test
