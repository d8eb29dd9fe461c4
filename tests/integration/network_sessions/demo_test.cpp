// The demonstration end to end: the configuration scripts/demo.sh writes, run by two real qorvex
// programs, carries a file dropped into the sender's upload folder into the receiver's input
// folder, and both agents stop cleanly when asked. A link planted beside it, to a file only the
// agents' user may read, is named in the sender's error log and goes nowhere.

#include <chrono>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "demo_agents.h"
#include "server_fixture.h"
#include "support/eventually.h"

namespace qorvex::test {
namespace {

namespace fs = std::filesystem;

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
}

} // namespace
} // namespace qorvex::test
