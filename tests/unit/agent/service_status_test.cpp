#include <array>
#include <string>

#include <gtest/gtest.h>

#include "agent/core/service_status.h"

namespace qorvex::agent {
namespace {

TEST(ServiceStatus, KindsRunningLastFileEachWayAndLastErrorOnOneShortLine) {
    ServiceStatus status;
    std::array<bool, 8> running{};
    EXPECT_EQ(status.text(running), "Ativas: nenhuma");

    status.note_event(1, "[T1] ==> Envio OK: a.txt");
    status.note_event(6, "[T2] Recebido b.txt");
    status.note_event(3, "[T3] comando"); // commands neither send nor receive
    status.note_event(7, "[T4] Transmissão FTP OK:c.txt.");
    status.note_error("Falha\nna conexão");
    running[0] = running[7] = true;
    EXPECT_EQ(status.text(running), "Ativas: Downloads, UploadFtp | Envio: [T4] Transmissão FTP "
                                    "OK:c.txt. | Recebimento: [T2] Recebido b.txt | Erro: "
                                    "Falha|na conexão");

    // A long line is cut on a character boundary.
    status.note_error(std::string(159, 'x') + "ção");
    const std::string text = status.text({});
    EXPECT_EQ(text.substr(text.find("Erro: ") + 6), std::string(159, 'x') + "ç");
}

} // namespace
} // namespace qorvex::agent
