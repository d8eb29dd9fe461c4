// The control's configuration file: a port that is no TCP port is refused with its section, key
// and value, and no connection is tried, instead of reaching another port.

#include <gtest/gtest.h>

#include "quorvanel/client_config.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/result_codes.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace qorvex::quorvanel {
namespace {

TEST(ClientConfig, APortOutOfRangeIsRefusedNotWrapped) {
    test::TempDir dir;
    const std::string file = dir.file("QuorvanelApi.ini");
    const struct {
        const char* value;
        int port;
        bool refused;
    } cases[] = {
        {"", 7443, false},    {"1", 1, false},       {"65535", 65535, false},
        {"0", 7443, true},    {"65536", 7443, true}, {"99999", 7443, true},
        {"-443", 7443, true}, {"porta", 7443, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        test::write_text(file, std::string("[Conexao]\nServidor=127.0.0.1\nPortaTcp=") + c.value +
                                   "\nTls=Nao\n");
        const ClientConfig config = load_client_config(file);
        EXPECT_EQ(config.port, c.port);
        EXPECT_EQ(config.invalid.empty(), !c.refused) << config.invalid;
        if (c.refused) {
            EXPECT_EQ(config.invalid, std::string("Valor inválido em [Conexao] PortaTcp: \"") +
                                          c.value + "\" não é uma porta TCP (1 a 65535) em " +
                                          file);
        }
    }
    // The logon says so and goes nowhere.
    test::write_text(file, "[Conexao]\nServidor=127.0.0.1\nPortaTcp=99999\nTls=Nao\n");
    TQuorvanelAPIX api;
    api.ArqConfigPadrao = file;
    EXPECT_EQ(api.f_AbreSessao("QUORVANEL", "ana", "senha"), rc::not_connected);
    EXPECT_EQ(
        api.UltimaMsgErroTcp,
        "Valor inválido em [Conexao] PortaTcp: \"99999\" não é uma porta TCP (1 a 65535) em " +
            file);
}

} // namespace
} // namespace qorvex::quorvanel
