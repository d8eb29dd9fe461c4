/*
 * Mails the error logs waiting in the outbox as a single ZIP attachment. send_error_mail lists the
 * files once, packs that list, fills in the mail from the settings, sends it and then cleans up
 * from the same list. Steps that fail report through log_error, and standard exceptions end there
 * too instead of reaching the caller.
 */
#include "agent/core/logging/error_mail.h"

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

#include "agent/core/logging/mail_staging.h"
#include "shared/datetime_text.h"
#include "shared/text.h"
#include "transports/mail/smtp_mail.h"
#include "transports/zip/zip_writer.h"

namespace qorvex::agent {
namespace {

// Does not throw for a file that cannot be deleted, so a loop over several files goes on. A file
// that was already gone is logged as well, because remove returns false for it without setting an
// error.
void remove_file(const std::string& path,
                 const std::function<void(const std::string&)>& log_error) {
    std::error_code ec;
    if (!std::filesystem::remove(path, ec) || ec) {
        log_error("Erro removendo arquivo (anexo de e-mail enviado \"" + path + "\").");
    }
}

std::string without_controls(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        for (const char c : line) {
            // Dropping the control characters, line ends included, keeps the server's answer on
            // one log line. The cast lets bytes from 128 up through, so UTF-8 accents survive
            // where char is signed.
            if (static_cast<unsigned char>(c) >= 32) {
                text += c;
            }
        }
    }
    return text;
}

} // namespace

std::string error_mail_body(const std::string& v_CorpoMailErros) {
    return f_SubstituiTudo(v_CorpoMailErros, kTextoAutomatico,
                           "Os anexos referem-se a alertas e ou erros ocorridos durante a operação "
                           "do Agente Tratador Quorvanel. Os eventos notificados encontram-se nos "
                           "logs do sistema.");
}

std::string error_mail_subject(const std::string& v_AssuntoMailErros) {
    return f_SubstituiTudo(v_AssuntoMailErros, kAssuntoAutomatico,
                           "Notificação de alertas ou erros no Agente Tratador Quorvanel");
}

void send_error_mail(const t_CfgMonGenerico& cfg, const std::string& outbox,
                     const std::string& temp_folder,
                     const std::function<void(const std::string&)>& log_error) {
    try {
        const std::vector<std::string> files = outbox_files(outbox);
        if (files.empty()) {
            return;
        }
        // The name is appended directly, so temp_folder must end with a separator.
        const std::string archive =
            temp_folder + "Qorvex_Logs_" + format_date_time(now(), "yyyy-mm-dd hh.nn.ss") + ".zip";
        const std::string zip_error = transports::write_zip(archive, files);
        // An empty text from write_zip means success. On an error the outbox files stay where they
        // are.
        if (!zip_error.empty()) {
            log_error("Erro (Prepara/Envia Email LogErros): " + zip_error);
            return;
        }

        transports::TOmbSMTPMail mail;
        mail.De = cfg.v_MailOrigemErros;
        mail.Para = cfg.v_MailDestErros;
        mail.Servidor = cfg.v_ServSmtp;
        mail.Anexos = archive;
        mail.Mensagem = error_mail_body(cfg.v_CorpoMailErros);
        mail.Assunto = error_mail_subject(cfg.v_AssuntoMailErros);
        const int code = mail.EnviaSMTP();
        if (code != transports::kMailEnviado) {
            log_error("Erro enviando e-mail: " + without_controls(mail.TextoErros()) +
                      ". [Parametros: De:" + mail.De + ", Para:" + mail.Para +
                      ", Servidor:" + mail.Servidor + ", Anexos: " + archive + "]");
        } else {
            for (const std::string& file : files) {
                remove_file(file, log_error);
            }
        }
        // The archive goes whether or not the mail was sent: after a failure the next attempt
        // packs a new one from the files still in the outbox.
        remove_file(archive, log_error);
    } catch (const std::exception& error) {
        log_error(std::string("Erro (Prepara/Envia Email LogErros): ") + error.what());
    }
}

} // namespace qorvex::agent
