#pragma once

// Follows one session folder's published pieces 1.tty, 2.tty, ...: remembers the last piece read
// and what that file was, so each refresh reads only new pieces and notices when the agent
// restarted the session (the remembered piece vanished or is another file now).

#include <cstddef>
#include <string>

#include "platform/file_identity.h"
#include "shared/status_reading.h"

namespace qorvex {

class TLeitorPecas {
public:
    enum class Resultado {
        fim,  // no further piece yet
        lida, // conteudo holds the next piece; it now counts as read
        erro, // erro says what could not be read; the piece is tried again next time
    };

    // The next refresh starts again from piece 1.
    void p_Reinicia() { v_ParteTratada = 0; }

    // True when the views must be emptied and every piece read again: nothing read yet, or the
    // remembered piece is gone or was replaced.
    bool f_Recomecar(const std::string& pasta);

    Resultado f_ProximaPeca(const std::string& pasta, std::string& conteudo, std::string& erro);

    int f_ParteTratada() const { return v_ParteTratada; }

    // Larger pieces are not a session's event lines; reading them whole could exhaust memory.
    static constexpr std::size_t kMaximoPeca = kStatusPieceLimit;

private:
    std::string f_NomePeca(const std::string& pasta, int n) const;

    int v_ParteTratada = 0;
    // The file date stamp of the design is only good to two seconds, too coarse to tell a piece
    // rewritten right after a restart from the one read before it.
    platform::FileIdentity v_VrsArqTty;
};

} // namespace qorvex
