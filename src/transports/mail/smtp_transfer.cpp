#include "transports/mail/smtp_transfer.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

#include "shared/text_numbers.h"
#include "transports/failure_texts/curl_failure_text.h"
#include "transports/mail/mail_text.h"

namespace qorvex::transports {
namespace {

constexpr long kConnectSeconds = 30;
// A server that stops taking data for this long has stopped answering.
constexpr long kStalledSeconds = 120;

constexpr const char* kTextType = "text/plain; charset=UTF-8";
constexpr const char* kTextEncoding = "quoted-printable";

std::once_flag curl_ready;

// Lets one unique_ptr form release three kinds of libcurl object, so the early returns in
// send_smtp leak nothing.
struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// Splits the server setting into host and port. Characters that would give the URL another
// meaning (a path, a login, a query) are refused rather than passed on.
bool parse_server(const std::string& server, std::string& url_host, std::string& host, int& port) {
    if (server.empty() || server.find_first_of("/\\@?#% ") != std::string::npos ||
        std::any_of(server.begin(), server.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 32; })) {
        return false;
    }
    std::string port_text;
    // "[::1]:2525" gives host "::1" for the messages, url_host "[::1]" for the URL and port text
    // "2525". After the bracket only a colon may follow.
    if (server.front() == '[') {
        const std::size_t close = server.find(']');
        if (close == std::string::npos) {
            return false;
        }
        host = server.substr(1, close - 1);
        url_host = server.substr(0, close + 1);
        if (close + 1 < server.size()) {
            if (server[close + 1] != ':') {
                return false;
            }
            port_text = server.substr(close + 2);
        }
    } else if (std::count(server.begin(), server.end(), ':') > 1) {
        host = server; // an IPv6 address without brackets and without a port
        url_host = "[" + server + "]";
    } else {
        const std::size_t colon = server.find(':');
        host = server.substr(0, colon);
        url_host = host;
        if (colon != std::string::npos) {
            port_text = server.substr(colon + 1);
        }
    }
    port = kSmtpDefaultPort;
    if (!port_text.empty() || server.back() == ':') {
        const auto value = parse_int64(port_text);
        // The digits test refuses signed forms such as "+25" whatever parse_int64 accepts, and the
        // range test comes before the cast to int.
        if (!value || *value < 1 || *value > 65535 ||
            port_text.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        port = static_cast<int>(*value);
    }
    // Refuses settings that hold only a port or empty brackets, such as ":25" or "[]".
    return !host.empty();
}

// Reading position in a string owned by the caller, which must stay unchanged until the transfer
// ends.
struct Upload {
    const std::string* data = nullptr;
    std::size_t offset = 0;
};

std::size_t read_upload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    // Never more than what is left, so offset cannot pass the end. Once all is sent this gives 0,
    // which libcurl takes as the end of the mail.
    const std::size_t n = std::min(size * count, upload->data->size() - upload->offset);
    std::memcpy(buffer, upload->data->data() + upload->offset, n);
    upload->offset += n;
    return n;
}

// curl_slist_append copies the string, so temporaries may be passed. On failure it returns null
// and leaves the old list alive; that list is returned so the caller can still free it, and ok
// stays false from then on.
curl_slist* append(curl_slist* list, const std::string& item, bool& ok) {
    curl_slist* grown = curl_slist_append(list, item.c_str());
    ok = ok && grown != nullptr;
    return grown != nullptr ? grown : list;
}

// The multipart body: the text part, then the files.
curl_mime* build_mime(CURL* curl, const SmtpMessage& message) {
    // The parts appear in the mail in the order they are added. curl_mime_data copies the bytes,
    // and libcurl applies the named encoder while sending, so the text goes in unencoded.
    curl_mime* mime = curl_mime_init(curl);
    if (mime == nullptr) {
        return nullptr;
    }
    curl_mimepart* text = curl_mime_addpart(mime);
    bool ok = text != nullptr &&
              curl_mime_data(text, message.text.data(), message.text.size()) == CURLE_OK &&
              curl_mime_type(text, kTextType) == CURLE_OK &&
              curl_mime_encoder(text, kTextEncoding) == CURLE_OK;
    for (const MailAttachment& file : message.attachments) {
        // After a failure the remaining files get a null part, so ok stays false and no further
        // libcurl call is made for them.
        curl_mimepart* part = ok ? curl_mime_addpart(mime) : nullptr;
        ok = part != nullptr &&
             curl_mime_data(part, file.data.data(), file.data.size()) == CURLE_OK &&
             curl_mime_type(part, "application/octet-stream") == CURLE_OK &&
             curl_mime_filename(part, file.name.c_str()) == CURLE_OK &&
             curl_mime_encoder(part, "base64") == CURLE_OK;
    }
    if (!ok) {
        // Freeing the mime structure also frees the parts already added to it.
        curl_mime_free(mime);
        return nullptr;
    }
    return mime;
}

SmtpOutcome failed(SmtpFailure failure, std::string text, std::string host) {
    return {failure, std::move(text), std::move(host)};
}

// A server that refused a recipient or the message answers with a code libcurl only reports as a
// failed send or a strange reply; the code tells the operator what happened.
std::string refusal_text(CURL* c, CURLcode result, const PeerName& peer, const char* error) {
    long reply = 0;
    if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply >= 400) {
        return with_library_text("Recusado por " + peer_text(peer) + " com a resposta " +
                                     std::to_string(reply),
                                 curl_library_text(result, error));
    }
    return curl_failure_text(c, result, peer, error);
}

} // namespace

SmtpOutcome send_smtp(const SmtpMessage& message) {
    std::string url_host;
    std::string host;
    int port = 0;
    if (!parse_server(message.server, url_host, host, port)) {
        return failed(SmtpFailure::bad_server, "Servidor SMTP inválido: " + message.server,
                      message.server);
    }
    std::call_once(curl_ready, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlPtr<CURL> curl(curl_easy_init());
    if (!curl) {
        return failed(SmtpFailure::refused, "curl_easy_init", host);
    }
    bool ok = true;
    curl_slist* list = nullptr;
    for (const std::string& rcpt : message.recipients) {
        list = append(list, "<" + rcpt + ">", ok);
    }
    CurlPtr<curl_slist> recipients(list);
    list = nullptr;
    for (const std::string& header : message.headers) {
        list = append(list, header, ok);
    }
    CurlPtr<curl_slist> headers(list);
    if (!ok) {
        return failed(SmtpFailure::refused, "sem memória", host);
    }

    char error[CURL_ERROR_SIZE] = {};
    const std::string url = "smtp://" + url_host + ":" + std::to_string(port);
    const std::string from = "<" + message.mail_from + ">";
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    std::string whole;
    Upload upload{&whole, 0};
    CurlPtr<curl_mime> mime;
    if (message.attachments.empty()) {
        for (const std::string& header : message.headers) {
            whole += header + "\r\n";
        }
        whole += std::string("Content-Type: ") + kTextType +
                 "\r\nContent-Transfer-Encoding: " + kTextEncoding + "\r\n\r\n" +
                 quoted_printable(message.text);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, read_upload);
        curl_easy_setopt(c, CURLOPT_READDATA, &upload);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(whole.size()));
    } else {
        mime.reset(build_mime(c, message));
        if (!mime) {
            return failed(SmtpFailure::refused, "sem memória", host);
        }
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());
    }

    const CURLcode result = curl_easy_perform(c);
    switch (result) {
    case CURLE_OK:
        return {SmtpFailure::none, {}, host};
    case CURLE_COULDNT_RESOLVE_HOST:
        return failed(SmtpFailure::unresolved, "Não encontrou servidor " + host, host);
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
        return failed(SmtpFailure::no_answer, "Sem Resposta", host);
    default:
        return failed(SmtpFailure::refused, refusal_text(c, result, {host, port}, error), host);
    }
}

} // namespace qorvex::transports
