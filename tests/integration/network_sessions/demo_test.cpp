// The demonstration end to end: the configuration scripts/demo.sh writes, run by two real qorvex
// programs, carries a file dropped into the sender's upload folder into the receiver's input
// folder, and both agents stop cleanly when asked. A link planted beside it, to a file only the
// agents' user may read, is named in the sender's error log and goes nowhere. Each side's metrics
// file for the node exporter then counts the file and its bytes, in a text promtool accepts.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "demo_agents.h"
#include "server_fixture.h"
#include "support/eventually.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

// The sum of the samples of a metric family, and how many samples it has.
std::pair<double, int> total(const std::string& text, const std::string& name) {
    std::istringstream in(text);
    std::string line;
    double sum = 0;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.starts_with(name + "{") || line.starts_with(name + " ")) {
            sum += std::stod(line.substr(line.rfind(' ') + 1));
            ++lines;
        }
    }
    return {sum, lines};
}

int promtool_check(const std::string& file, std::string& said) {
    const std::string out = file + ".promtool";
    const int status =
        std::system(("promtool check metrics < '" + file + "' > '" + out + "' 2>&1").c_str());
    said = read_file(out);
    fs::remove(out);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Demo, AFileDroppedForTheSenderAppearsAtTheReceiver) {
    DemoAgents demo;
    ASSERT_TRUE(fs::is_directory(demo.outbox()));
    const std::string secret = demo.folder() + "/shadow";
    write_file(secret, "root:segredo:::");
    fs::permissions(secret, fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(secret, demo.outbox() + "shadow.txt");
    demo.start_sender();
    demo.start_receiver();
    // Written beside the folder and moved in whole, as a user's file manager would.
    const std::string ready = demo.folder() + "/pedido.xml";
    write_file(ready, random_content(300000, 8));
    fs::rename(ready, demo.outbox() + "pedido.xml");

    EXPECT_TRUE(eventually([&] { return fs::exists(demo.inbox() + "pedido.xml"); },
                           std::chrono::seconds(90)))
        << read_file(demo.sender_log());
    EXPECT_TRUE(same_content(demo.inbox() + "pedido.xml", demo.sent() + "pedido.xml"));
    EXPECT_TRUE(fs::is_symlink(demo.outbox() + "shadow.txt"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(demo.inbox() + "shadow.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(demo.sent() + "shadow.txt")));
    EXPECT_NE(read_file(demo.error_log())
                  .find("Recusado: não é um arquivo comum (link simbólico, "
                        "pasta ou dispositivo) ou foi trocado após a "
                        "listagem: " +
                        demo.outbox() + "shadow.txt"),
              std::string::npos)
        << read_file(demo.error_log());

    for (auto [stopped, agent] : {std::pair{demo.stop_sender(), &demo.sender()},
                                  std::pair{demo.stop_receiver(), &demo.receiver()}}) {
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(agent->status().signaled);
        EXPECT_EQ(agent->status().code, 0);
    }

    for (const char* side : {"envia", "recebe"}) {
        const std::string file = demo.folder() + "/" + side + "/data/Metricas/qorvex.prom";
        ASSERT_TRUE(fs::exists(file)) << side;
        const std::string text = read_file(file);
        EXPECT_EQ(total(text, "qorvex_files_total"), std::make_pair(1.0, 1)) << side << "\n"
                                                                             << text;
        EXPECT_EQ(total(text, "qorvex_bytes_total").first, 300000) << side;
        EXPECT_GT(total(text, "qorvex_last_success_timestamp_seconds").first, 1.7e9) << side;
        EXPECT_GE(total(text, "qorvex_activation_duration_seconds_count").first, 1) << side;
        std::string said;
        EXPECT_EQ(promtool_check(file, said), 0) << said << text;
        for (const auto& entry : fs::directory_iterator(fs::path(file).parent_path())) {
            EXPECT_EQ(entry.path().filename(), "qorvex.prom") << "no temporary file is left";
        }
    }
}

} // namespace
} // namespace qorvex::test
