#include "transports/failure_texts/ssh_failure_text.h"

#include <algorithm>
#include <iterator>
#include <libssh2.h>

namespace qorvex::transports {
namespace {

// The failures an operator meets; any other gets the general text below.
constexpr FailureText<int> kTextos[] = {
    {LIBSSH2_ERROR_BANNER_RECV, "{par} não se apresentou como servidor SSH"},
    {LIBSSH2_ERROR_BANNER_SEND, "Falha ao se apresentar a {par}"},
    {LIBSSH2_ERROR_INVALID_MAC, "Dados adulterados ou corrompidos na sessão SSH com {par}"},
    {LIBSSH2_ERROR_KEX_FAILURE, "Nenhum método de troca de chaves SSH em comum com {par}"},
    {LIBSSH2_ERROR_ALLOC, "Sem memória na sessão SSH com {par}"},
    {LIBSSH2_ERROR_SOCKET_SEND, "Falha ao enviar dados a {par}"},
    {LIBSSH2_ERROR_KEY_EXCHANGE_FAILURE, "Falha na troca de chaves SSH com {par}"},
    {LIBSSH2_ERROR_TIMEOUT, "Tempo esgotado na comunicação com {par}"},
    {LIBSSH2_ERROR_HOSTKEY_INIT, "Chave do servidor SSH {par} inutilizável"},
    {LIBSSH2_ERROR_HOSTKEY_SIGN, "Assinatura do servidor SSH {par} inválida"},
    {LIBSSH2_ERROR_DECRYPT, "Falha ao decifrar dados de {par}"},
    {LIBSSH2_ERROR_SOCKET_DISCONNECT, "{par} encerrou a conexão"},
    {LIBSSH2_ERROR_PROTO, "Erro de protocolo SSH com {par}"},
    {LIBSSH2_ERROR_PASSWORD_EXPIRED, "Senha expirada em {par}"},
    {LIBSSH2_ERROR_FILE, "Arquivo de chave ilegível para {par}"},
    {LIBSSH2_ERROR_METHOD_NONE, "Nenhum método de autenticação em comum com {par}"},
    {LIBSSH2_ERROR_AUTHENTICATION_FAILED, "Usuário ou chave recusados por {par}"},
    {LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED, "Chave pública não verificada por {par}"},
    {LIBSSH2_ERROR_CHANNEL_FAILURE, "Canal SSH recusado por {par}"},
    {LIBSSH2_ERROR_CHANNEL_REQUEST_DENIED, "Pedido de canal SSH recusado por {par}"},
    {LIBSSH2_ERROR_CHANNEL_CLOSED, "Canal SSH fechado por {par}"},
    {LIBSSH2_ERROR_SOCKET_TIMEOUT, "Tempo esgotado na comunicação com {par}"},
    {LIBSSH2_ERROR_REQUEST_DENIED, "Pedido recusado por {par}"},
    {LIBSSH2_ERROR_METHOD_NOT_SUPPORTED, "Método não suportado por {par}"},
    {LIBSSH2_ERROR_PUBLICKEY_PROTOCOL, "Erro no protocolo de chave pública com {par}"},
    {LIBSSH2_ERROR_AGENT_PROTOCOL, "Falha do agente SSH no acesso a {par}"},
    {LIBSSH2_ERROR_SOCKET_RECV, "Falha ao receber dados de {par}"},
    {LIBSSH2_ERROR_ENCRYPT, "Falha ao cifrar dados para {par}"},
    {LIBSSH2_ERROR_BAD_SOCKET, "Conexão com {par} inutilizável"},
    {LIBSSH2_ERROR_KNOWN_HOSTS, "Falha ao ler as chaves conhecidas para {par}"},
    {LIBSSH2_ERROR_KEYFILE_AUTH_FAILED, "Chave privada ou frase secreta recusada para {par}"},
};

} // namespace

std::string ssh_failure_text(int code, const PeerName& peer, std::string_view library_text) {
    return with_library_text(table_text(kTextos, code, "Falha na sessão SSH com {par}", peer),
                             library_text);
}

} // namespace qorvex::transports
