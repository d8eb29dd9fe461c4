#include "quorvanel/quorvanel_api.h"

#include <algorithm>
#include <chrono>

#include "quorvanel/answers.h"
#include "quorvanel/names.h"
#include "quorvanel/query_dates.h"
#include "quorvanel/quorvanel_api_impl.h"
#include "quorvanel/result_codes.h"
#include "shared/error_table.h"

namespace qorvex::quorvanel {

namespace {

constexpr int page_size = 500;

// A name as one segment of a request path.
std::string path_segment(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text) {
        // Without the unsigned cast a byte above 0x7F could be negative, and the shift would index
        // outside digits.
        auto u = static_cast<unsigned char>(c);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out += {'%', digits[u >> 4], digits[u & 15]};
        }
    }
    return out;
}

} // namespace

std::vector<std::string> TQuorvanelAPIX::Impl::auth_headers() const {
    return {"Authorization: Bearer " + token};
}

int TQuorvanelAPIX::Impl::call(const std::string& method, const std::string& path, const Json* body,
                               Json& answer, std::string& transport_error,
                               std::chrono::milliseconds held, std::function<bool()> give_up) {
    Transfer t;
    t.method = method;
    t.path = path;
    t.headers = auth_headers();
    t.held = held;
    t.give_up = std::move(give_up);
    if (body != nullptr) {
        t.body = body->dump();
    }
    Reply reply = http->perform(t);
    transport_error = reply.error_text;
    trust_refused = reply.trust_refused;
    answer = parse_json(reply.body);
    if (reply.error_text.empty() && answer.is_discarded()) {
        // Every answer of the service is JSON; anything else is not our service.
        return rc::protocol;
    }
    return reply.code;
}

// Overwrites the control's current-file properties in one go, so values of the previous file do
// not linger. The entry time changes from seconds to a day number.
void show_file(TQuorvanelAPIX& api, const FileRecord& f) {
    api.IsnArquivo = f.isn;
    api.NumControle = f.control;
    api.NomeArquivo = f.name;
    api.UsuarioOrigem = f.origin;
    api.UsuarioDestino = f.destination;
    api.Contexto = f.context;
    api.Descricao = f.description;
    api.TamanhoTotal = f.size;
    api.TipoExclusao = f.purge_type;
    api.TipoCript = f.crypt;
    api.DataEntrada = to_date_time(static_cast<std::time_t>(f.entry));
    api.CategoriaRecibo = f.receipt;
    api.IsnRelacionado = f.related_isn;
    api.CodProtocolo = f.protocol_code;
    api.JaRecebido = f.received;
    api.PastaDownload = f.download_folder;
}

TQuorvanelAPIX::TQuorvanelAPIX() : impl_(std::make_unique<Impl>()) {}

// Impl is a complete type here, which the unique_ptr needs in order to delete it. The session is
// closed while impl_ still exists.
TQuorvanelAPIX::~TQuorvanelAPIX() {
    if (SessaoAberta) {
        f_FechaSessao();
    }
}

int TQuorvanelAPIX::finish(int code, const std::string& transport_error) {
    if (!transport_error.empty()) {
        UltimaMsgErroTcp = transport_error;
    }
    RecusaConfianca = impl_->trust_refused;
    if (code == rc::not_logged_on) {
        // The service no longer knows the token (it expired, or the service restarted and kept
        // its sessions in memory): a logon with the same account must open a new one, not take
        // this one for open.
        SessaoAberta = false;
        impl_->token.clear();
    }
    if (code != rc::ok) {
        UltimaMsgErroTransacao = f_TextoErro(code);
    }
    return code;
}

std::string TQuorvanelAPIX::f_MsgErro(int codigo) const {
    return f_TextoErro(codigo);
}

int TQuorvanelAPIX::f_AbreSessao(const std::string& contexto, const std::string& usuario,
                                 const std::string& senha) {
    try {
        if (SessaoAberta) {
            f_FechaSessao();
        }
        if (RecarregaConfig || !impl_->config_loaded) {
            impl_->config = load_client_config(ArqConfigPadrao);
            impl_->config_loaded = true;
            impl_->http = std::make_unique<CurlSession>(impl_->config);
        }
        cfgServidor = impl_->config.server;
        cfgPortaTcp = impl_->config.port;
        if (!impl_->config.invalid.empty()) {
            return finish(rc::not_connected, impl_->config.invalid);
        }
        Json body{{"context", contexto},
                  {"user", usuario},
                  {"password", senha},
                  {"module", NomeModulo},
                  {"version", VersaoModuloCliente}};
        Json answer;
        std::string transport;
        int code = impl_->call("POST", "/v1/session", &body, answer, transport);
        if (code != rc::ok) {
            return finish(code, transport);
        }
        if (!answer.contains("token") || !answer["token"].is_string()) {
            return finish(rc::protocol);
        }
        impl_->token = answer["token"].get<std::string>();
        impl_->context = answer.value("context", contexto);
        impl_->user = answer.value("user", usuario);
        NomeUser = answer.value("full_name", std::string());
        const auto offered = answer.find("listing_wait_ms");
        EsperaOferecidaMs = impl_->offered_wait_ms =
            offered != answer.end() && offered->is_number_integer()
                ? std::max<std::int64_t>(offered->get<std::int64_t>(), 0)
                : 0;
        SessaoAberta = true;
        return rc::ok;
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::f_FechaSessao() {
    if (SessaoAberta && impl_->http) {
        Json answer;
        std::string transport;
        impl_->call("DELETE", "/v1/session", nullptr, answer, transport);
    }
    SessaoAberta = false;
    EsperaOferecidaMs = impl_->offered_wait_ms = 0;
    impl_->token.clear();
    return rc::ok;
}

int TQuorvanelAPIX::f_ConsultaArquivos(
    const std::string& v_xUsrDestino, const std::string& v_xUsrOrigem,
    const std::string& v_xRefNomeArquivo, int v_xStatusDoDestino, int v_xStatusDoLogon,
    int v_xFlagData, TDateTime v_xDataEntradaI, TDateTime v_xDataEntradaFinalI,
    bool v_xHabilitarConsultaHorario, std::int64_t v_xNumControleI, bool v_xConsultaExpurgados,
    int v_xTipoExclusaoI, const std::string& v_xOrigemExclusaoI, TDateTime v_xDataExclusaoInicio,
    TDateTime v_xDataExclusaoFinal, int v_xFlagDataExclusao, bool v_xHabConsHorExclusao,
    int v_xTipoArqCons, bool v_xConsultaQtde, std::int64_t v_xIsnI, int v_xUsrConsultando) {
    try {
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        auto& s = *impl_;
        if (IdConsulta == 0 || IdConsulta != s.listing_id) {
            if (v_xUsrConsultando != 0) {
                return finish(rc::no_permission);
            }
            QueryFilter q;
            q.destination = v_xUsrDestino;
            q.origin = v_xUsrOrigem;
            q.name_mask = v_xRefNomeArquivo;
            q.status_destination = v_xStatusDoDestino;
            q.status_logon = v_xStatusDoLogon;
            q.control = v_xNumControleI;
            q.purged = v_xConsultaExpurgados;
            q.purge_type = v_xTipoExclusaoI;
            q.purged_by = v_xOrigemExclusaoI;
            q.receipts = v_xTipoArqCons;
            q.count_only = v_xConsultaQtde;
            q.isn = v_xIsnI;
            if (!date_range(v_xFlagData, v_xDataEntradaI, v_xDataEntradaFinalI,
                            v_xHabilitarConsultaHorario, q.entry) ||
                (v_xConsultaExpurgados &&
                 !date_range(v_xFlagDataExclusao, v_xDataExclusaoInicio, v_xDataExclusaoFinal,
                             v_xHabConsHorExclusao, q.purge_date)) ||
                q.status_destination < 0 || q.status_destination > 2 || q.status_logon < 0 ||
                q.status_logon > 2 || q.purge_type < 0 || q.purge_type > 2 || q.receipts < 0 ||
                q.receipts > 2) {
                return finish(rc::bad_query);
            }
            s.filter = q;
            s.page.clear();
            s.next = 0;
            s.more = true;
            s.after = std::max<std::int64_t>(ConsultaAposIsn, 0);
            s.first_page = true;
            s.listing_id = IdConsulta = s.listing_id + 1;
        }
        if (s.filter.count_only) {
            Json body{{"filter", to_json(s.filter)}};
            Json answer;
            std::string transport;
            int code = s.call("POST", "/v1/files/query", &body, answer, transport);
            Continua = false;
            s.more = false;
            if (code == rc::ok) {
                QtdArquivos = answer.value("count", std::int64_t{0});
            }
            return finish(code, transport);
        }
        if (s.next >= s.page.size()) {
            if (!s.more) {
                Continua = false;
                return finish(rc::no_data);
            }
            Json body{{"filter", to_json(s.filter)}, {"after_isn", s.after}, {"limit", page_size}};
            // Only the first page waits: a later one follows files just listed.
            const std::int64_t wait =
                s.first_page ? std::min(EsperaConsultaMs, s.offered_wait_ms) : 0;
            s.first_page = false;
            if (wait > 0) {
                body["wait_ms"] = wait;
            }
            Json answer;
            std::string transport;
            int code = s.call("POST", "/v1/files/query", &body, answer, transport,
                              std::chrono::milliseconds(std::max<std::int64_t>(wait, 0)),
                              wait > 0 ? DesisteDaEspera : std::function<bool()>());
            if (code != rc::ok) {
                Continua = false;
                s.more = false;
                return finish(code, transport);
            }
            s.next = 0;
            if (files_page_from_json(answer, s.page, s.more) != rc::ok) {
                return finish(rc::protocol);
            }
            if (s.page.empty()) {
                Continua = false;
                s.more = false;
                return finish(rc::no_data);
            }
            s.after = s.page.back().isn;
        }
        show_file(*this, s.page[s.next++]);
        Continua = s.next < s.page.size() || s.more;
        return rc::ok;
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::f_RemoveArquivo(std::int64_t isn) {
    try {
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        if (isn < 1) {
            return finish(rc::bad_isn);
        }
        Json answer;
        std::string transport;
        // transport is passed by reference, so finish sees the text that call wrote, whichever
        // argument is evaluated first.
        return finish(
            impl_->call("DELETE", "/v1/files/" + std::to_string(isn), nullptr, answer, transport),
            transport);
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::f_CadastroUsuario(int opcao, const std::string& usuario) {
    try {
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        if (opcao != 0) {
            return finish(rc::unsupported);
        }
        std::string login = usuario.empty() ? impl_->user : usuario;
        // A name that could not belong to an account is answered as not found without a request.
        if (!is_account_name(login)) {
            return finish(rc::user_not_found);
        }
        Json answer;
        std::string transport;
        int code =
            impl_->call("GET", "/v1/users/" + path_segment(login), nullptr, answer, transport);
        if (code == rc::ok) {
            NomeUser = answer.value("full_name", std::string());
        }
        return finish(code, transport);
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

void TCustomQuorvanelApi::p_NovoUso() {
    IdConsulta = 0;
    NaoOrdenarConsulta = false;
    ConsultaAposIsn = 0;
    EsperaConsultaMs = 0;
    DesisteDaEspera = {};
    NaoMarcarComoRecebido = false;
    ChaveDecifracao.clear();
    ReceberArquivoEmExpurgo = false;
    ForceTipoCript = -1;
    TipoCriptEnvio = -1;
    IdentidadeEsperada.reset();
    CaminhoSaida.clear();
    Tamanho64 = 0;
    Sha256Arquivo.clear();
    ArquivoRecusado = false;
    MesmoConteudoNoServico = false;
    MesmoConteudoLocal = false;
    CodErroAux = 0;
    UltimaMsgErroCritico.clear();
    UltimaMsgErroTcp.clear();
    RecusaConfianca = false;
    UltimaMsgErroTransacao.clear();
}

// Returns the code without finish, so the error properties stay untouched.
int TQuorvanelAPIX::f_Configurar(int, int) {
    return rc::unsupported;
}

int TQuorvanelAPIX::f_MostraGabarito(const std::string&, const std::string&) {
    return rc::unsupported;
}

} // namespace qorvex::quorvanel
