// Receiving and sending files: the streaming halves of TQuorvanelAPIX.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <openssl/rand.h>
#include <utility>
#include <vector>

#include "platform/durable_files.h"
#include "platform/file_info.h"
#include "platform/untrusted_file.h"
#include "quorvanel/answers.h"
#include "quorvanel/digest.h"
#include "quorvanel/envelope.h"
#include "quorvanel/names.h"
#include "quorvanel/quorvanel_api.h"
#include "quorvanel/quorvanel_api_impl.h"
#include "quorvanel/read_ahead.h"
#include "quorvanel/result_codes.h"
#include "quorvanel/write_behind.h"
#include "shared/utf8.h"

namespace qorvex::quorvanel {

namespace fs = std::filesystem;

namespace {

// Smaller files are hashed before they are sent: for them one more request field beats the
// chunked framing and its trailer.
constexpr std::int64_t hashed_while_sent_from = 1 << 20;

// Eight random bytes give 16 hex digits, enough to keep transfers running side by side from
// sharing a temporary name.
std::string random_suffix() {
    unsigned char raw[8];
    RAND_bytes(raw, sizeof raw);
    return to_hex(raw, sizeof raw);
}

// Seals an open file into a temporary file; its SHA-256 and size describe what is sent.
int seal_file(platform::ReadOnlyFile& in, const CipherKey& key, const std::string& key_name,
              const std::string& sealed_path, std::string& sha, std::int64_t& size) {
    std::ofstream out(sealed_path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return rc::local_temp_file;
    }
    Sealer sealer(key, key_name);
    Sha256 hash;
    std::vector<char> buffer(1 << 18);
    std::string sealed;
    size = 0;
    auto emit = [&] {
        hash.update(sealed.data(), sealed.size());
        out.write(sealed.data(), static_cast<std::streamsize>(sealed.size()));
        size += static_cast<std::int64_t>(sealed.size());
        sealed.clear();
    };
    std::int64_t got = 0;
    while ((got = in.read(buffer.data(), buffer.size())) > 0) {
        sealer.feed(buffer.data(), static_cast<std::size_t>(got), sealed);
        emit();
    }
    if (got < 0) {
        return rc::local_io;
    }
    sealer.finish(sealed);
    emit();
    out.close();
    if (!out) {
        return rc::local_temp_file;
    }
    sha = hash.hex_digest();
    return rc::ok;
}

// The file to send, opened once and read from that descriptor only: never through a symbolic
// link, never anything but a regular file, and only the file the caller saw when it names one.
int open_file_to_send(const std::string& path, const std::optional<platform::FileIdentity>& seen,
                      platform::ReadOnlyFile& file, bool& refused) {
    const auto status = platform::open_untrusted(path, file, seen ? &*seen : nullptr);
    refused = status == platform::UntrustedStatus::link ||
              status == platform::UntrustedStatus::not_regular ||
              status == platform::UntrustedStatus::replaced;
    switch (status) {
    case platform::UntrustedStatus::ok:
        return rc::ok;
    case platform::UntrustedStatus::missing:
    case platform::UntrustedStatus::link:
    case platform::UntrustedStatus::not_regular:
        return rc::file_not_found;
    case platform::UntrustedStatus::replaced:
        return rc::changed_while_sent;
    default:
        return rc::local_io;
    }
}

// A reception is written under this name until it is whole. The "\" in it is refused by the
// service's name rule and never left in a name by plain_file_name, so no received file can take
// it, and the clean-up of interrupted receptions can never mistake one for its own.
std::string reception_temporary_name() {
    return std::string(reception_temporary_prefix) + random_suffix() + reception_temporary_suffix;
}

} // namespace

// Tells the observer how a transfer stands, as lines of key=value. The time of the last message is
// kept in impl_, so the limit below holds across the transfers of one control.
void TQuorvanelAPIX::progress(const std::string& direction, std::int64_t isn,
                              const std::string& name, std::int64_t done, std::int64_t total,
                              bool final, int code) {
    if (!OnProgressMessage) {
        return;
    }
    auto now = std::chrono::steady_clock::now();
    // At most one message per 250 ms: after one at 0 ms, a call at 100 ms is dropped and one at
    // 260 ms goes out. The final message is exempt, since it carries the result code.
    if (!final && now - impl_->last_progress < std::chrono::milliseconds(250)) {
        return;
    }
    impl_->last_progress = now;
    std::string ip = impl_->http ? impl_->http->server_ip() : std::string();
    std::string text =
        "Tr=" + direction + "\nServerIP=" + ip + "\nServerPort=" + std::to_string(cfgPortaTcp) +
        "\nContexto=" + impl_->context + "\nUsrLogon=" + impl_->user +
        "\nISN=" + std::to_string(isn) + "\nArquivo=" + name +
        "\nTamanho=" + std::to_string(total) + "\nTransferido=" + std::to_string(done) +
        "\nOp=" + (final ? "Finalizado" : "Transferindo") + "\nResultado=" + std::to_string(code);
    try {
        OnProgressMessage(*this, text);
    } catch (...) {
        // A failing observer must not break the transfer it watches.
    }
}

int TQuorvanelAPIX::f_ObtemArquivo(std::int64_t isn, const std::string& pasta) {
    try {
        CaminhoSaida.clear();
        Tamanho64 = 0;
        ArquivoRecusado = false;
        MesmoConteudoLocal = false;
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        if (isn < 1) {
            return finish(rc::bad_isn);
        }
        std::error_code ec;
        if (pasta.empty() || !fs::is_directory(pasta, ec)) {
            return finish(76);
        }
        return download(isn, pasta);
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::download(std::int64_t isn, const std::string& pasta) {
    FileRecord meta;
    bool have_meta = false;
    fs::path final_path, temp_path;
    std::FILE* out = nullptr;
    bool write_failed = false;
    Sha256 hash;
    std::unique_ptr<Opener> opener;
    std::string plain;
    std::int64_t received = 0, written = 0;
    std::string key_problem;
    std::unique_ptr<WriteBehind> behind;

    Transfer t;
    t.path = "/v1/files/" + std::to_string(isn) + "/content" +
             (ReceberArquivoEmExpurgo ? "?purged=1" : "");
    t.headers = impl_->auth_headers();
    t.on_head = [&](const std::map<std::string, std::string>& headers) -> int {
        auto it = headers.find("quorvanel-meta");
        std::optional<FileRecord> parsed;
        if (it != headers.end()) {
            parsed = file_from_meta_header(it->second);
        }
        if (!parsed) {
            return rc::protocol;
        }
        meta = *parsed;
        have_meta = true;
        std::string name = plain_file_name(meta.name);
        if (name.empty()) {
            return rc::bad_file_name;
        }
        final_path = fs::path(pasta) / name;
        // Any entry counts, a link leading nowhere too: the name is never written through.
        if (platform::entry_exists(final_path.string())) {
            platform::FileIdentity existing;
            ArquivoRecusado = platform::entry_identity(final_path.string(), existing) !=
                              platform::UntrustedStatus::ok;
            return rc::local_exists;
        }
        if (ForceTipoCript >= 0 && ForceTipoCript != meta.crypt) {
            return rc::crypt_type_mismatch;
        }
        if (meta.crypt == 1) {
            const auto& config = impl_->config;
            std::string forced = ChaveDecifracao;
            opener = std::make_unique<Opener>(
                [&config, forced, &key_problem](const std::string& envelope_name) {
                    return load_key(config, forced.empty() ? envelope_name : forced, key_problem);
                });
        }
        // A new name of its own: a link planted under it is never written through.
        temp_path = fs::path(pasta) / reception_temporary_name();
        platform::UntrustedStatus opened = platform::UntrustedStatus::failed;
        out = platform::open_for_writing_no_follow(temp_path.string(),
                                                   platform::WriteMode::create_new, opened);
        if (out == nullptr) {
            temp_path.clear();
            return rc::local_temp_file;
        }
        std::setvbuf(out, nullptr, _IOFBF, 1 << 20);
        // Hashing, deciphering and writing run beside the TLS reading, not after it.
        behind = std::make_unique<WriteBehind>(
            [&](const char* data, std::size_t size) -> int {
                hash.update(data, size);
                if (opener) {
                    plain.clear();
                    if (int code = opener->feed(data, size, plain); code != rc::ok) {
                        return code;
                    }
                    write_failed |= std::fwrite(plain.data(), 1, plain.size(), out) != plain.size();
                    written += static_cast<std::int64_t>(plain.size());
                } else {
                    write_failed |= std::fwrite(data, 1, size, out) != size;
                    written += static_cast<std::int64_t>(size);
                }
                return write_failed ? rc::local_write : rc::ok;
            },
            meta.stored_size);
        return rc::ok;
    };
    t.sink = [&](const char* data, std::size_t size) -> int {
        received += static_cast<std::int64_t>(size);
        if (received > meta.stored_size) {
            return rc::size_mismatch;
        }
        return behind->put(data, size);
    };
    t.on_progress = [&](std::int64_t done, std::int64_t total) {
        progress("Download", isn, meta.name, done, total, false, 0);
    };

    impl_->last_progress = std::chrono::steady_clock::now();
    Reply reply = impl_->http->perform(t);
    int code = reply.code;
    if (code == rc::ok && !have_meta) {
        code = rc::protocol;
    }
    if (behind) {
        if (code == rc::ok) {
            code = behind->finish();
        }
        // Stops the consumer before the file it writes is closed or removed.
        behind.reset();
    }
    if (code == rc::ok) {
        if (received != meta.stored_size) {
            code = rc::size_mismatch;
        } else if (hash.hex_digest() != meta.sha256) {
            code = rc::corrupted;
        } else if (opener) {
            plain.clear();
            code = opener->finish(plain);
            write_failed |= std::fwrite(plain.data(), 1, plain.size(), out) != plain.size();
            written += static_cast<std::int64_t>(plain.size());
        }
    }
    if (code == rc::local_exists && have_meta && meta.crypt == 0 && !ArquivoRecusado) {
        // Whether it is this very file, received before by a reception whose end went unseen.
        // Never asked of a refused entry: a link would be followed, a pipe would hold the read.
        platform::ReadOnlyFile local;
        MesmoConteudoLocal =
            platform::open_untrusted(final_path.string(), local) == platform::UntrustedStatus::ok &&
            local.identity().size == meta.size && sha256_of_file(local) == meta.sha256;
    }
    if (code == rc::ok && written != meta.size) {
        code = rc::size_mismatch;
    }
    if (out != nullptr) {
        const bool closed = std::fclose(out) == 0;
        out = nullptr;
        if (code == rc::ok && (write_failed || !closed)) {
            code = rc::local_write;
        }
    }
    if (code == rc::ok) {
        // On the disk before it shows under its name, and before the service hears it was
        // received and stops offering it: a crash then never leaves an empty or torn file that
        // nobody fetches again.
        bool exists = false;
        if (!platform::sync_file(temp_path.string())) {
            code = rc::local_write;
        } else if (!platform::rename_no_replace(temp_path.string(), final_path.string(), exists)) {
            code = exists ? rc::local_exists : rc::local_io;
        } else {
            platform::sync_folder(pasta);
        }
    }
    if (code != rc::ok && !temp_path.empty()) {
        std::error_code ec;
        fs::remove(temp_path, ec);
    }
    if (!key_problem.empty()) {
        UltimaMsgErroCritico = key_problem;
    }
    if (code == rc::ok) {
        show_file(*this, meta);
        CaminhoSaida = final_path.string();
        Tamanho64 = meta.size;
        Sha256Arquivo = meta.sha256;
        if (!NaoMarcarComoRecebido) {
            std::string transport;
            int marked = mark_received(isn, transport);
            // The file is here and whole: a failed mark is reported, not turned into a failed
            // reception (which would only make the retry meet the file as already present).
            if (marked != rc::ok) {
                UltimaMsgErroTransacao =
                    "ISN " + std::to_string(isn) +
                    " recebido, mas não marcado como recebido: " + f_MsgErro(marked);
            }
        }
    }
    progress("Download", isn, meta.name, received, meta.stored_size, true, code);
    impl_->trust_refused = reply.trust_refused;
    return finish(code, reply.error_text);
}

int TQuorvanelAPIX::mark_received(std::int64_t isn, std::string& transport_error) {
    Json answer;
    return impl_->call("POST", "/v1/files/" + std::to_string(isn) + "/received", nullptr, answer,
                       transport_error);
}

int TQuorvanelAPIX::f_MarcaComoRecebido(std::int64_t isn) {
    try {
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        if (isn < 1) {
            return finish(rc::bad_isn);
        }
        std::string transport;
        const int code = mark_received(isn, transport);
        return finish(code, transport);
    } catch (const std::exception& e) {
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::f_AdicionaArquivo(const std::string& arquivo, const std::string& descricao,
                                      const std::string& origem, const std::string& destino,
                                      int cod_protocolo, const std::string& arq_protocolo,
                                      const std::string& pasta_download, bool forcar_pasta,
                                      bool confirmacao_entrega, int categoria_recibo,
                                      std::int64_t isn_relacionado) {
    std::string sealed_path;
    MesmoConteudoNoServico = false;
    try {
        ArquivoRecusado = false;
        if (!SessaoAberta) {
            return finish(rc::not_logged_on);
        }
        std::error_code ec;
        platform::ReadOnlyFile file;
        if (int code = open_file_to_send(arquivo, IdentidadeEsperada, file, ArquivoRecusado);
            code != rc::ok) {
            return finish(code);
        }
        UploadMeta m;
        m.name = fs::path(arquivo).filename().string();
        if (!is_plain_file_name(m.name)) {
            return finish(rc::bad_file_name);
        }
        if (destino.empty() || cod_protocolo < 0 || categoria_recibo < 0 || isn_relacionado < 0) {
            return finish(rc::bad_call);
        }
        // The service keeps this much; a cut inside a letter would not even go as JSON.
        m.description = std::string(utf8_prefix(descricao, max_description_bytes));
        m.origin = origem;
        m.destination = destino;
        m.protocol_code = cod_protocolo;
        m.download_folder = pasta_download;
        m.force_folder = forcar_pasta;
        m.delivery_confirmation = confirmacao_entrega;
        m.receipt = categoria_recibo;
        m.related_isn = isn_relacionado;
        if (!arq_protocolo.empty()) {
            std::ifstream protocol(arq_protocolo, std::ios::binary);
            if (!protocol) {
                return finish(192);
            }
            m.protocol_data.resize(max_protocol_data_bytes + 1);
            protocol.read(m.protocol_data.data(),
                          static_cast<std::streamsize>(m.protocol_data.size()));
            m.protocol_data.resize(static_cast<std::size_t>(protocol.gcount()));
            if (m.protocol_data.size() > max_protocol_data_bytes) {
                return finish(rc::bad_parameter);
            }
        }
        m.plain_size = file.identity().size;
        m.crypt = TipoCriptEnvio >= 0 ? TipoCriptEnvio : impl_->config.send_crypt;
        if (m.crypt == 0) {
            m.size = m.plain_size;
            // A large file is hashed while it is sent, its SHA-256 following in the body's
            // trailer; a reading pass of its own would come before the first byte is sent.
            if (m.size < hashed_while_sent_from) {
                m.sha256 = sha256_of_file(file);
                if (m.sha256.empty()) {
                    return finish(rc::local_io);
                }
            }
        } else if (m.crypt == 1) {
            std::string why;
            auto key = load_key(impl_->config, impl_->config.send_key, why);
            if (!key) {
                UltimaMsgErroCritico = why;
                return finish(rc::key_missing);
            }
            sealed_path =
                (fs::temp_directory_path() / ("qvx-" + random_suffix() + ".sealed")).string();
            int code = seal_file(file, *key, impl_->config.send_key, sealed_path, m.sha256, m.size);
            if (code == rc::ok &&
                platform::open_untrusted(sealed_path, file) != platform::UntrustedStatus::ok) {
                code = rc::local_temp_file;
            }
            if (code != rc::ok) {
                fs::remove(sealed_path, ec);
                return finish(code);
            }
        } else {
            return finish(rc::bad_parameter);
        }
        std::string protocol_header;
        if (m.protocol_data.size() > protocol_data_in_meta_bytes) {
            protocol_header = base64_encode(m.protocol_data);
            m.protocol_data.clear();
        }
        int code =
            upload(m.name, std::move(file), m.size, to_json(m).dump(), protocol_header, m.sha256);
        if (!sealed_path.empty()) {
            fs::remove(sealed_path, ec);
        }
        return code;
    } catch (const std::exception& e) {
        if (!sealed_path.empty()) {
            std::error_code ec;
            fs::remove(sealed_path, ec);
        }
        UltimaMsgErroCritico = e.what();
        return finish(rc::exception);
    }
}

int TQuorvanelAPIX::upload(const std::string& name, platform::ReadOnlyFile in, std::int64_t size,
                           const std::string& meta_json, const std::string& protocol_header,
                           const std::string& sha256) {
    const bool hash_in_trailer = sha256.empty();
    std::unique_ptr<ReadAheadHasher> ahead;
    if (hash_in_trailer) {
        ahead = std::make_unique<ReadAheadHasher>(std::move(in), size);
    }
    if (ahead ? ahead->failed() : !in.is_open()) {
        return finish(rc::local_io);
    }
    std::int64_t sent = 0;
    bool cut_short = false;
    Transfer t;
    t.method = "POST";
    t.path = "/v1/files";
    t.headers = impl_->auth_headers();
    t.headers.push_back("Quorvanel-Meta: " + base64_encode(meta_json));
    if (!protocol_header.empty()) {
        t.headers.push_back(std::string(protocol_data_header) + ": " + protocol_header);
    }
    t.upload_size = size;
    t.reader = [&](char* data, std::size_t capacity) -> std::size_t {
        // Never more than announced, should the file grow while it is sent.
        auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(size - sent, static_cast<std::int64_t>(capacity)));
        std::size_t got = 0;
        if (ahead) {
            got = ahead->read(data, want);
        } else {
            while (got < want) {
                const std::int64_t n = in.read(data + got, want - got);
                if (n <= 0) {
                    break;
                }
                got += static_cast<std::size_t>(n);
            }
        }
        sent += static_cast<std::int64_t>(got);
        if (got == 0 && sent < size) {
            // The file shrank while it was being sent.
            cut_short = true;
            return read_abort;
        }
        return got;
    };
    std::string trailer_sha;
    if (hash_in_trailer) {
        t.trailer = [&] {
            trailer_sha = ahead->hex_digest();
            return std::vector<std::string>{"Quorvanel-Sha256: " + trailer_sha};
        };
    }
    t.on_progress = [&](std::int64_t done, std::int64_t total) {
        progress("Upload", 0, name, done, total, false, 0);
    };
    impl_->last_progress = std::chrono::steady_clock::now();
    Reply reply = impl_->http->perform(t);
    int code = cut_short ? rc::changed_while_sent : reply.code;
    Sha256Arquivo = hash_in_trailer ? trailer_sha : sha256;
    Contexto = impl_->context;
    UsuarioOrigem = impl_->user;
    if (code == rc::ok) {
        Json answer = parse_json(reply.body);
        if (answer.is_discarded() || !answer.contains("isn")) {
            code = rc::protocol;
        } else {
            IsnArquivo = answer.value("isn", std::int64_t{0});
            NumControle = answer.value("control", std::int64_t{0});
            DataEntrada =
                to_date_time(static_cast<std::time_t>(answer.value("entry", std::int64_t{0})));
            NomeArquivo = name;
            Tamanho64 = size;
        }
    } else if (code == rc::duplicate) {
        // A chunked body is refused so only once its trailer went: its digest is known.
        const std::string& sent_sha = hash_in_trailer ? trailer_sha : sha256;
        Json answer = parse_json(reply.body);
        MesmoConteudoNoServico = !sent_sha.empty() && answer.is_object() &&
                                 answer.value("sha256", std::string()) == sent_sha;
    }
    // Uploads report ISN 0 from start to end, so their progress file keeps one name.
    progress("Upload", 0, name, sent, size, true, code);
    impl_->trust_refused = reply.trust_refused;
    return finish(code, reply.error_text);
}

} // namespace qorvex::quorvanel
