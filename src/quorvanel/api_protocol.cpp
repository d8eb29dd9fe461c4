// Protocol templates and protocol files of TQuorvanelAPIX.
#include <filesystem>
#include <fstream>
#include <openssl/rand.h>

#include "quorvanel/digest.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/quorvanel_api_impl.h"
#include "quorvanel/result_codes.h"
#include "quorvanel/template_fill.h"

namespace qorvex::quorvanel {

namespace fs = std::filesystem;

// Returns the path of a protocol file written in the temporary folder, or an empty string. An
// empty string alone does not mean failure, as mode 0 gives one too; callers have to look at
// CodErroAux, which stays 0 for mode 0 and takes the result of finish on the failure paths.
std::string TQuorvanelAPIX::f_GeraArquivoProtocolo(const std::string& arquivo,
                                                   const std::string& descricao,
                                                   const std::string& origem,
                                                   const std::string& destino, int modo,
                                                   int cod_gabarito, bool interativo,
                                                   const std::string& variaveis_externas) {
    // There is no dialog in this control: interactive generation fills the same way.
    (void)interativo;
    CodErroAux = 0;
    UltimaMsgErroCritico.clear();
    try {
        // Mode 0 asks for no protocol and is answered before the session check, so it succeeds
        // even without a logon. Moved below that check, it would report not_logged_on for a task
        // that needs no file.
        if (modo == 0) {
            return {};
        }
        if (!SessaoAberta) {
            CodErroAux = finish(rc::not_logged_on);
            return {};
        }
        if (modo != 1 && modo != 2) {
            CodErroAux = finish(rc::bad_parameter);
            UltimaMsgErroCritico = "modo de protocolo " + std::to_string(modo);
            return {};
        }
        // By origin x destination the service picks the template: a task's stored code, left
        // from an earlier choice of a specific template, must not make the request invalid.
        Json body{{"mode", modo},
                  {"template_code", modo == 2 ? cod_gabarito : 0},
                  {"origin", origem},
                  {"destination", destino}};
        Json answer;
        std::string transport;
        int code = impl_->call("POST", "/v1/protocol", &body, answer, transport);
        if (code != rc::ok) {
            CodErroAux = finish(code, transport);
            // Mode 2 names the template asked for; mode 1 names the pair, with the logged-on user
            // in place of an empty origin. For user U1, no origin and destination D2, the text
            // ends in "U1 x D2".
            UltimaMsgErroCritico = modo == 2 ? "gabarito " + std::to_string(cod_gabarito)
                                             : "sem gabarito para " +
                                                   (origem.empty() ? impl_->user : origem) + " x " +
                                                   destino;
            return {};
        }
        // A missing template turns into a null value here, and value() on null throws, so such an
        // answer ends in the catch below as rc::exception instead of giving an empty protocol.
        const Json& t = answer["template"];
        ProtocolFields fields;
        fields.template_code = t.value("code", 0);
        fields.file = fs::path(arquivo).filename().string();
        fields.description = descricao;
        fields.origin = origem.empty() ? impl_->user : origem;
        fields.destination = destino;
        std::error_code ec;
        auto size = fs::file_size(arquivo, ec);
        // On error file_size returns the largest unsigned value; the protocol shows 0 instead.
        fields.size = ec ? 0 : static_cast<std::int64_t>(size);
        fields.date = now();
        std::string text = fill_protocol(t.value("text", std::string()), fields,
                                         parse_variables(variaveis_externas));
        unsigned char raw[8];
        RAND_bytes(raw, sizeof raw);
        fs::path path = fs::temp_directory_path() / ("qvx-protocolo-" + to_hex(raw, 8) + ".ini");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the test, because buffered text may reach the disk only at this point and
        // a full disk would otherwise go unnoticed.
        out.close();
        if (!out) {
            CodErroAux = finish(rc::local_temp_file);
            UltimaMsgErroCritico = path.string();
            return {};
        }
        return path.string();
    } catch (const std::exception& e) {
        CodErroAux = finish(rc::exception);
        UltimaMsgErroCritico = e.what();
        return {};
    }
}

int TQuorvanelAPIX::f_ObtemListaGabaritosProtocolos() {
    try {
        // Cleared ahead of the session check, so a failed call does not leave the list of an
        // earlier one. An answer without "templates" counts as an empty list and succeeds.
        XmlLista.clear();
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        Json answer;
        std::string transport;
        int code = impl_->call("GET", "/v1/templates", nullptr, answer, transport);
        if (code != rc::ok) {
            return finish(code, transport);
        }
        std::vector<std::pair<int, std::string>> list;
        for (const auto& t : answer.value("templates", Json::array())) {
            list.emplace_back(t.value("code", 0), t.value("description", std::string()));
        }
        XmlLista = templates_xml(list);
        return rc::ok;
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

// An empty result can mean a failure or a template without text. The code goes to finish only, and
// CodErroAux is left alone, unlike in f_GeraArquivoProtocolo. Code 0 is passed on to the service;
// negative codes are refused here.
std::string TQuorvanelAPIX::f_SolicitaGabaritoPorCodigo(int codigo) {
    try {
        if (!SessaoAberta) {
            finish(rc::not_logged_on);
            return {};
        }
        if (codigo < 0) {
            finish(rc::bad_parameter);
            return {};
        }
        Json answer;
        std::string transport;
        int code = impl_->call("GET", "/v1/templates/" + std::to_string(codigo), nullptr, answer,
                               transport);
        if (code != rc::ok) {
            finish(code, transport);
            return {};
        }
        return answer["template"].value("text", std::string());
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        finish(rc::exception);
        return {};
    }
}

} // namespace qorvex::quorvanel
