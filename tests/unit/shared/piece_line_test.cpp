// Cutting a published line by its fixed positions.

#include <gtest/gtest.h>

#include "shared/piece_line.h"

namespace qorvex {
namespace {

TEST(PieceLineTest, LinesAreCutByTheirFixedPositions) {
    struct Case {
        const char* linha;
        bool estruturada;
        bool progresso;
        const char* tarefa;
        const char* mensagem;
    };
    const Case cases[] = {
        {"08/01/2024 10:20:05 : [T1] recebido", true, false, "T1", " recebido"},
        {"08/01/2024 10:20:05 : [] sessão", true, false, "", " sessão"},
        // The task ends at the first "]".
        {"08/01/2024 10:20:05 : [A]B] x", true, false, "A", "B] x"},
        {"08/01/2024 10:20:05 : [sem fim", true, false, "sem fim", ""},
        {"08/01/2024 10:20:05 : [T] 50%<<progresso>>", true, true, "T", " 50%"},
        // The marker counts only where the agent puts it, at the end.
        {"08/01/2024 10:20:05 : [T] diz <<progresso>> aqui", true, false, "T",
         " diz <<progresso>> aqui"},
        {"08/01/2024 10:20:05 : [T<<progresso>>", true, false, "T<<progresso>>", ""},
        {"continuação", false, false, "", "continuação"},
        {"08/01/2024 10:20:05 :", false, false, "", "08/01/2024 10:20:05 :"},
        {"08-01-2024 10:20:05 : [T] x", false, false, "", "08-01-2024 10:20:05 : [T] x"},
        {"08/01/2024 10:20:05 : (T) x", false, false, "", "08/01/2024 10:20:05 : (T) x"},
        {"", false, false, "", ""},
    };
    for (const Case& c : cases) {
        const LinhaEvento l = f_AnalisaLinha(c.linha);
        EXPECT_EQ(l.estruturada, c.estruturada) << c.linha;
        EXPECT_EQ(l.progresso, c.progresso) << c.linha;
        EXPECT_EQ(l.tarefa, c.tarefa) << c.linha;
        EXPECT_EQ(l.mensagem, c.mensagem) << c.linha;
        if (c.estruturada) {
            EXPECT_EQ(l.data, "08/01/2024 10:20:05") << c.linha;
        }
    }
}

} // namespace
} // namespace qorvex
