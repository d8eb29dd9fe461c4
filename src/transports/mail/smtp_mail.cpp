/*
 * Builds one mail from the public text fields and hands it to send_smtp, turning every failure
 * into a result code and an error line. EnviaSMTP clears the errors of the previous run and calls
 * send, which checks the fields, fills an SmtpMessage, loads the attachments into memory and only
 * then contacts the server. The step number is passed by reference, so it still tells where send
 * was when an exception reaches EnviaSMTP. The errors are kept in the object until the next call.
 */
#include "transports/mail/smtp_mail.h"

#include <cerrno>
#include <ctime>
#include <exception>

#include "platform/file_read.h"
#include "platform/sysinfo.h"
#include "shared/paths.h"
#include "shared/processes.h"
#include "shared/text_fields.h"
#include "transports/mail/address_list.h"
#include "transports/mail/mail_text.h"
#include "transports/mail/smtp_transfer.h"

namespace qorvex::transports {
namespace {

// Steps of EnviaSMTP named in its error lines.
enum Passo {
    kPassoInicio = 1,
    kPassoDestinos = 2,
    kPassoVerificacoes = 3,
    kPassoCabecalhos = 4,
    kPassoCorpo = 5,
    kPassoServidor = 6,
    kPassoAnexos = 10,
    kPassoEnvio = 30,
    kPassoFim = 31
};

std::string joined(const std::vector<std::string>& addresses) {
    std::string out;
    for (const std::string& address : addresses) {
        out += (out.empty() ? "" : ", ") + address;
    }
    return out;
}

// Reduces list entries to what the SMTP envelope takes: "Ana <ana@x>" becomes "ana@x", while the
// To and Cc headers keep the display name.
std::vector<std::string> bare(const std::vector<std::string>& entries) {
    std::vector<std::string> out;
    for (const std::string& entry : entries) {
        out.push_back(envelope_address(entry));
    }
    return out;
}

// An empty value writes no header at all, so optional fields such as References or Cc leave no
// bare name in the mail.
void add_header(std::vector<std::string>& headers, const char* name, const std::string& value) {
    if (!value.empty()) {
        headers.push_back(std::string(name) + ": " + value);
    }
}

} // namespace

void TOmbSMTPMail::add_error(const std::string& line) {
    v_TextoErros.push_back(line);
    v_Erro = true;
    p_Bipe();
}

int TOmbSMTPMail::EnviaSMTP() {
    int passo = kPassoInicio;
    v_TextoErros.clear();
    v_Erro = false;
    try {
        // Codes returned by send pass through unchanged; an exception ends as 999 with the step
        // reached, for example ", passo=10.0" while attachments are being read.
        return send(passo);
    } catch (const std::exception& error) {
        add_error(std::string(error.what()) + ", passo=" + std::to_string(passo) + ".0");
    } catch (...) {
        add_error("Erro desconhecido, passo=" + std::to_string(passo) + ".0");
    }
    return kMailFalhou;
}

int TOmbSMTPMail::send(int& passo) {
    passo = kPassoDestinos;
    const std::vector<std::string> to = split_addresses(Para);
    const std::vector<std::string> cc = split_addresses(CC);
    const std::vector<std::string> bcc = split_addresses(BCC);
    const std::string from = trim_controls(header_value(De));
    // Only the ends are trimmed here; a blank or a control character below 32 inside the name is
    // refused later by send_smtp.
    const std::string server = trim_controls(Servidor);

    passo = kPassoVerificacoes;
    // The order of the checks decides the code when several fields are missing: with no recipient
    // and no server the answer is 51, not 52. One blind recipient alone is enough to go on.
    if (to.empty() && cc.empty() && bcc.empty()) {
        add_error("Erro: Nao foi definido destino para a mensagem.");
        return kMailSemDestino;
    }
    if (server.empty()) {
        add_error("Erro: Nao foi definido servidor SMTP.");
        return kMailSemServidor;
    }
    if (from.empty()) {
        add_error("Erro: Nao foi definido o endereço do remetente (DE) da mensagem.");
        return kMailSemRemetente;
    }

    passo = kPassoCabecalhos;
    SmtpMessage message;
    message.mail_from = envelope_address(from);
    std::vector<std::string>& headers = message.headers;
    add_header(headers, "From", from);
    add_header(headers, "Sender", trim_controls(header_value(Remetente)));
    add_header(headers, "Message-ID", new_message_id(from));
    add_header(headers, "Date", mail_date(std::time(nullptr)));
    add_header(headers, "Subject", encode_header_text(trim_controls(header_value(Assunto))));
    add_header(headers, "References", trim_controls(header_value(Referencias)));
    add_header(headers, "Reply-To", trim_controls(header_value(ResponderPara)));
    add_header(headers, "To", joined(to));
    add_header(headers, "Cc", joined(cc));
    // Needed here because the plain form in send_smtp adds only the content type and transfer
    // encoding to these headers.
    add_header(headers, "MIME-Version", "1.0");
    // Blind recipients enter the envelope here and appear in no header. Duplicates are kept: an
    // address in both Para and CC is listed twice.
    for (const auto* list : {&to, &cc, &bcc}) {
        for (const std::string& address : bare(*list)) {
            message.recipients.push_back(address);
        }
    }

    passo = kPassoCorpo;
    message.text = crlf_lines(Mensagem);

    passo = kPassoServidor;
    message.server = server;

    passo = kPassoAnexos;
    const int count = f_QtdPalavras(Anexos, ';');
    // Words are counted from 1. Empty ones are skipped, so "a.txt;;b.txt" or a trailing ";" does
    // no harm.
    for (int i = 1; i <= count; ++i) {
        const std::string path = trim_controls(f_Palavra(Anexos, i, ';'));
        if (path.empty()) {
            continue;
        }
        MailAttachment file{f_NomeArquivo(path), {}};
        const int error = platform::read_whole_file(path, file.data);
        // Any attachment error returns before send_smtp is called, so no mail leaves with a part
        // of its files. A missing file only gets a different text from an unreadable one; both
        // give 53.
        if (error == ENOENT || error == ENOTDIR) {
            add_error("Erro: Arquivo " + path + " (para anexar) nao encontrado.");
            return kMailAnexoFaltando;
        }
        if (error != 0) {
            add_error("Erro de acesso ao arquivo (para anexar) " + path + ": " +
                      platform::error_text(error) + ", passo=" + std::to_string(passo));
            return kMailAnexoFaltando;
        }
        message.attachments.push_back(std::move(file));
    }

    passo = kPassoEnvio;
    const SmtpOutcome outcome = send_smtp(message);
    if (outcome.failure != SmtpFailure::none) {
        add_error("Action: " + outcome.text + ", passo=" + std::to_string(passo));
        return kMailFalhou;
    }
    passo = kPassoFim;
    return kMailEnviado;
}

} // namespace qorvex::transports
