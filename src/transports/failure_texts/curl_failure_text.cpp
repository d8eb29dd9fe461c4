#include "transports/failure_texts/curl_failure_text.h"

namespace qorvex::transports {
namespace {

// The failures an operator meets; any other gets the general text below.
constexpr FailureText<CURLcode> kTextos[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, "Protocolo não suportado para {par}"},
    {CURLE_FAILED_INIT, "Biblioteca de transferência indisponível"},
    {CURLE_URL_MALFORMAT, "Endereço inválido para {par}"},
    {CURLE_COULDNT_RESOLVE_PROXY, "Não foi possível encontrar o proxy para {par}"},
    {CURLE_WEIRD_SERVER_REPLY, "Resposta inesperada de {par}"},
    {CURLE_REMOTE_ACCESS_DENIED, "Acesso negado por {par}"},
    {CURLE_FTP_ACCEPT_FAILED, "Falha na conexão de dados com {par}"},
    {CURLE_FTP_WEIRD_PASS_REPLY, "Resposta inesperada à senha de {par}"},
    {CURLE_FTP_ACCEPT_TIMEOUT, "Sem conexão de dados de {par}"},
    {CURLE_FTP_WEIRD_PASV_REPLY, "Falha na conexão de dados com {par}"},
    {CURLE_FTP_WEIRD_227_FORMAT, "Falha na conexão de dados com {par}"},
    {CURLE_FTP_CANT_GET_HOST, "Falha na conexão de dados com {par}"},
    {CURLE_FTP_COULDNT_SET_TYPE, "Tipo de transferência recusado por {par}"},
    {CURLE_PARTIAL_FILE, "Transferência incompleta com {par}"},
    {CURLE_FTP_COULDNT_RETR_FILE, "Arquivo não obtido de {par}"},
    {CURLE_QUOTE_ERROR, "Comando recusado por {par}"},
    {CURLE_HTTP_RETURNED_ERROR, "Erro HTTP de {par}"},
    {CURLE_WRITE_ERROR, "Falha ao gravar o que veio de {par}"},
    {CURLE_UPLOAD_FAILED, "Envio recusado por {par}"},
    {CURLE_READ_ERROR, "Falha ao ler o que iria para {par}"},
    {CURLE_OUT_OF_MEMORY, "Sem memória na comunicação com {par}"},
    {CURLE_OPERATION_TIMEDOUT, "Tempo esgotado na comunicação com {par}"},
    {CURLE_FTP_PORT_FAILED, "Falha na conexão de dados com {par}"},
    {CURLE_FTP_COULDNT_USE_REST, "Retomada recusada por {par}"},
    {CURLE_RANGE_ERROR, "Retomada recusada por {par}"},
    {CURLE_SSL_CONNECT_ERROR, "Falha na negociação TLS com {par}"},
    {CURLE_BAD_DOWNLOAD_RESUME, "Retomada impossível com {par}"},
    {CURLE_ABORTED_BY_CALLBACK, "Transferência interrompida com {par}"},
    {CURLE_GOT_NOTHING, "{par} fechou a conexão sem responder"},
    {CURLE_SEND_ERROR, "Falha ao enviar dados a {par}"},
    {CURLE_RECV_ERROR, "Falha ao receber dados de {par}"},
    {CURLE_SSL_CERTPROBLEM, "Certificado do cliente inutilizável com {par}"},
    {CURLE_SSL_CIPHER, "Nenhuma cifra TLS em comum com {par}"},
    {CURLE_PEER_FAILED_VERIFICATION, "Certificado de {par} não confiável"},
    {CURLE_USE_SSL_FAILED, "{par} não aceitou TLS"},
    {CURLE_LOGIN_DENIED, "Usuário ou senha recusados por {par}"},
    {CURLE_REMOTE_DISK_FULL, "Sem espaço em {par}"},
    {CURLE_REMOTE_FILE_EXISTS, "Arquivo já existe em {par}"},
    {CURLE_SSL_CACERT_BADFILE, "Arquivo de autoridades certificadoras ilegível para {par}"},
    {CURLE_REMOTE_FILE_NOT_FOUND, "Arquivo não encontrado em {par}"},
    {CURLE_SSL_SHUTDOWN_FAILED, "Falha ao encerrar o TLS com {par}"},
    {CURLE_SSL_CRL_BADFILE, "Lista de certificados revogados ilegível para {par}"},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, "Chave pública de {par} diferente da fixada"},
    {CURLE_SSL_INVALIDCERTSTATUS, "Situação do certificado de {par} inválida"},
    {CURLE_AUTH_ERROR, "Autenticação recusada por {par}"},
};

} // namespace

std::string curl_failure_text(CURLcode code, const PeerName& peer, long os_error,
                              std::string_view library_text) {
    std::string ours;
    if (code == CURLE_COULDNT_CONNECT) {
        ours = connect_failure_text(peer, static_cast<int>(os_error));
    } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
        ours = unresolved_text(peer);
    } else {
        ours = table_text(kTextos, code, "Falha na comunicação com {par}", peer);
    }
    return with_library_text(std::move(ours), library_text);
}

std::string_view curl_library_text(CURLcode code, const char* error_buffer) {
    return error_buffer != nullptr && error_buffer[0] != '\0'
               ? std::string_view(error_buffer)
               : std::string_view(curl_easy_strerror(code));
}

std::string curl_failure_text(CURL* handle, CURLcode code, const PeerName& peer,
                              const char* error_buffer) {
    long os_error = 0;
    if (handle == nullptr || curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_error) != CURLE_OK) {
        os_error = 0;
    }
    return curl_failure_text(code, peer, os_error, curl_library_text(code, error_buffer));
}

} // namespace qorvex::transports
