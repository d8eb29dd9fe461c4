#pragma once

// TOmbSMTPMail: the small mail component the agent mails its error logs with. It checks the
// addresses, builds a plain message or, with attachments, a multipart one, hands it to an SMTP
// server and answers with a result code, collecting readable error lines.

#include <string>
#include <vector>

namespace qorvex::transports {

// Result codes of EnviaSMTP.
inline constexpr int kMailEnviado = 0;
inline constexpr int kMailSemRemetente = 50;
inline constexpr int kMailSemDestino = 51;
inline constexpr int kMailSemServidor = 52;
inline constexpr int kMailAnexoFaltando = 53;
inline constexpr int kMailFalhou = 999;

class TOmbSMTPMail {
public:
    TOmbSMTPMail() = default;

    std::string De;            // sender address (From, and the envelope sender)
    std::string Para;          // recipients, ";"-separated
    std::string CC;            // copy recipients, ";"-separated
    std::string BCC;           // blind recipients: they receive the mail, no header names them
    std::string Remetente;     // the Sender header
    std::string ResponderPara; // Reply-To
    std::string Assunto;       // subject
    std::string Mensagem;      // body text
    std::string Anexos;        // attachment paths, ";"-separated
    std::string Referencias;   // References
    std::string Servidor;      // SMTP host, optionally "host:port" (port 25 otherwise)

    // Sends the message: 0 sent; 50 no sender, 51 no recipient, 52 no server, 53 an attachment
    // missing or unreadable (nothing sent); 999 the transfer or anything else failed. Never
    // raises.
    int EnviaSMTP();

    // The error lines of the last EnviaSMTP (cleared at its start).
    const std::vector<std::string>& TextoErros() const { return v_TextoErros; }
    bool Erro() const { return v_Erro; }

private:
    void add_error(const std::string& line);
    int send(int& passo);

    std::vector<std::string> v_TextoErros;
    bool v_Erro = false;
};

} // namespace qorvex::transports
