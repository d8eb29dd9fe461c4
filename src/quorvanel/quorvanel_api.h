#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/file_identity.h"
#include "shared/datetime.h"

namespace qorvex::platform {
class ReadOnlyFile;
}

namespace qorvex::quorvanel {

// The client control of the Quorvanel service. One instance serves one unit of work (a
// listing, one file received, sent or removed) in one thread at a time; destroying it closes
// an open session. Operations return a result code of the error table, 0 for success; they
// never throw.
class TQuorvanelAPIX {
public:
    // Lines "name=value" separated by "\n": Tr, ServerIP, ServerPort, Contexto, UsrLogon, ISN,
    // Arquivo, Tamanho, Transferido, Op ("Transferindo", then "Finalizado"), Resultado.
    using ProgressEvent = std::function<void(TQuorvanelAPIX& sender, const std::string& message)>;

    TQuorvanelAPIX();
    virtual ~TQuorvanelAPIX();
    TQuorvanelAPIX(const TQuorvanelAPIX&) = delete;
    TQuorvanelAPIX& operator=(const TQuorvanelAPIX&) = delete;

    // Set before logging on.
    std::string NomeModulo;
    std::string VersaoModuloCliente;
    std::string ArqConfigPadrao;
    bool RecarregaConfig = true;
    // No windows of its own here: kept for the callers that set them.
    bool StatusVisivel = false;
    bool ProgressoVisivel = false;

    // Set before listing.
    int IdConsulta = 0;
    // Listings always come in ISN (entry) order; kept for the callers that set it.
    bool NaoOrdenarConsulta = false;
    // A listing begins after this ISN (0: from the first file), so it finds only files that came
    // after those already seen.
    std::int64_t ConsultaAposIsn = 0;
    // How long the first query of a listing may wait at the service for a file when it finds
    // none, in ms; 0: answered at once. Only asked for where the service offers it (at most
    // EsperaOferecidaMs); elsewhere the listing is answered at once as always.
    std::int64_t EsperaConsultaMs = 0;
    // Asked about once a second while a listing waits: true ends the wait at once, the listing
    // then ending with code 20 (nothing).
    std::function<bool()> DesisteDaEspera;

    // Set before receiving or removing.
    bool NaoMarcarComoRecebido = false;
    std::string ChaveDecifracao;
    bool ReceberArquivoEmExpurgo = false;
    // The ciphering type the file must have; -1 accepts any.
    int ForceTipoCript = -1;
    // Ciphering type for sending; -1 takes "Cifragem"/"TipoCript" of the configuration.
    int TipoCriptEnvio = -1;
    // The file the caller saw under the name it sends (a listing's): anything else found under
    // that name when it is opened is refused (ArquivoRecusado).
    std::optional<platform::FileIdentity> IdentidadeEsperada;

    ProgressEvent OnProgressMessage;

    // Session.
    bool SessaoAberta = false;
    // The longest wait of a listing the service offers (ms, told at logon); 0: none.
    std::int64_t EsperaOferecidaMs = 0;
    std::string cfgServidor;
    int cfgPortaTcp = 0;
    std::string NomeUser;

    // The current file of a listing, or the file just received or sent.
    bool Continua = false;
    std::int64_t QtdArquivos = 0;
    std::int64_t IsnArquivo = 0;
    std::int64_t NumControle = 0;
    std::string NomeArquivo;
    std::string UsuarioOrigem;
    std::string UsuarioDestino;
    std::string Contexto;
    std::string Descricao;
    std::int64_t TamanhoTotal = 0;
    int TipoExclusao = 0;
    int TipoCript = 0;
    TDateTime DataEntrada = 0;
    int CategoriaRecibo = 0;
    std::int64_t IsnRelacionado = 0;
    int CodProtocolo = 0;
    bool JaRecebido = false;
    // Informative only: never used as a path.
    std::string PastaDownload;

    std::string CaminhoSaida;
    std::int64_t Tamanho64 = 0;
    // The SHA-256 of the last file sent or received, of its bytes as the service holds them (the
    // sealed ones for a file enciphered end to end); empty when not known. For the audit lines,
    // as are Contexto and UsuarioOrigem, which a send sets to the logged-on context and user.
    std::string Sha256Arquivo;
    // The last send refused its local file: a symbolic link, no regular file, or not the file of
    // IdentidadeEsperada; nothing of it was read or sent. The last reception found such an entry
    // under the file's name (code 129); nothing was written through it.
    bool ArquivoRecusado = false;
    // After code 82 from f_AdicionaArquivo: the service said that what it holds under that name
    // for that destination has the SHA-256 just sent, so the file was delivered before. A service
    // that does not say so leaves it false.
    bool MesmoConteudoNoServico = false;
    // After code 129 from f_ObtemArquivo: the local file of that name holds exactly the offered
    // content (same size and SHA-256; known only for files not enciphered end to end).
    bool MesmoConteudoLocal = false;

    int CodErroAux = 0;
    std::string UltimaMsgErroCritico;
    std::string UltimaMsgErroTcp;
    // The last call failed because the service's certificate was not trusted (see CaArquivo
    // and PinChavePublica of the configuration file).
    bool RecusaConfianca = false;
    std::string UltimaMsgErroTransacao;
    std::string XmlLista;

    int f_AbreSessao(const std::string& contexto, const std::string& usuario,
                     const std::string& senha);
    int f_FechaSessao();

    // Each call with code 0 makes the next waiting file current; 20 when there is none (more).
    // Dates are day numbers; UsrConsultando must be 0 (the logged-on user).
    int f_ConsultaArquivos(const std::string& v_xUsrDestino, const std::string& v_xUsrOrigem,
                           const std::string& v_xRefNomeArquivo, int v_xStatusDoDestino,
                           int v_xStatusDoLogon, int v_xFlagData, TDateTime v_xDataEntradaI,
                           TDateTime v_xDataEntradaFinalI, bool v_xHabilitarConsultaHorario,
                           std::int64_t v_xNumControleI, bool v_xConsultaExpurgados,
                           int v_xTipoExclusaoI, const std::string& v_xOrigemExclusaoI,
                           TDateTime v_xDataExclusaoInicio, TDateTime v_xDataExclusaoFinal,
                           int v_xFlagDataExclusao, bool v_xHabConsHorExclusao, int v_xTipoArqCons,
                           bool v_xConsultaQtde, std::int64_t v_xIsnI, int v_xUsrConsultando);

    // Receives into folder: a temporary name there, size and SHA-256 checked (and type 1
    // deciphered), then renamed to the file's name. 129 when that name exists already.
    int f_ObtemArquivo(std::int64_t isn, const std::string& pasta);
    // Tells the service that the logged-on user received the file (what f_ObtemArquivo does
    // after a reception unless NaoMarcarComoRecebido), for a caller that records the reception
    // first.
    int f_MarcaComoRecebido(std::int64_t isn);
    int f_RemoveArquivo(std::int64_t isn);
    int f_AdicionaArquivo(const std::string& arquivo, const std::string& descricao,
                          const std::string& origem, const std::string& destino, int cod_protocolo,
                          const std::string& arq_protocolo, const std::string& pasta_download,
                          bool forcar_pasta, bool confirmacao_entrega, int categoria_recibo,
                          std::int64_t isn_relacionado);

    // The protocol file for sending arquivo (mode 1: by origin x destination, 2: template
    // cod_gabarito), or empty with CodErroAux set. The caller deletes the file.
    std::string f_GeraArquivoProtocolo(const std::string& arquivo, const std::string& descricao,
                                       const std::string& origem, const std::string& destino,
                                       int modo, int cod_gabarito, bool interativo,
                                       const std::string& variaveis_externas);
    // The context's templates as XML in XmlLista.
    int f_ObtemListaGabaritosProtocolos();
    // The template text, or empty (detail in UltimaMsgErroTransacao).
    std::string f_SolicitaGabaritoPorCodigo(int codigo);
    // Option 0: the record of usuario (the logged-on user when empty) into NomeUser.
    int f_CadastroUsuario(int opcao, const std::string& usuario = {});
    std::string f_MsgErro(int codigo) const;

    // Dialogs belong to the configuration forms, which override these; here they report
    // code 3 (not supported).
    virtual int f_Configurar(int modo, int opcao);
    virtual int f_MostraGabarito(const std::string& gabarito, const std::string& variaveis);

private:
    struct Impl;
    int finish(int code, const std::string& transport_error = {});
    int download(std::int64_t isn, const std::string& pasta);
    int mark_received(std::int64_t isn, std::string& transport_error);
    // hash_in_trailer: the body is hashed while it is sent and its SHA-256 follows it.
    // sha256: of the body, or empty when it is hashed while sent.
    int upload(const std::string& name, platform::ReadOnlyFile body, std::int64_t size,
               const std::string& meta_json, const std::string& protocol_header,
               const std::string& sha256);
    void progress(const std::string& direction, std::int64_t isn, const std::string& name,
                  std::int64_t done, std::int64_t total, bool final, int code);
    std::unique_ptr<Impl> impl_;
};

// The agent's subclass. A session kind keeps a logged-on control for its next file instead of a
// logon and a logout per file; these say for which logon and task it is kept.
class TCustomQuorvanelApi : public TQuorvanelAPIX {
public:
    using TQuorvanelAPIX::TQuorvanelAPIX;

    // The logon its open session was opened with (quorvanel_logon.h); empty while none is open.
    std::string v_ChaveLogon;
    // The task that took it, to which it is given again.
    std::string v_IdTarefa;

    // Before it serves another file: what the last one set or left is back to its default; the
    // open session, the configuration and the connection stay.
    void p_NovoUso();
};

} // namespace qorvex::quorvanel
