/*
 * Answers questions about the running program and its machine, mostly by passing them to the
 * platform layer and adjusting the result: a default version, joined arguments, a trailing slash
 * on folders. The one piece of shared state is the program's version, filled on first use and
 * read-only from then on.
 */
#include "shared/system_info.h"

#include <climits>
#include <cmath>
#include <mutex>

#include "platform/file_version.h"
#include "platform/program_identity.h"
#include "platform/sysinfo.h"
#include "shared/paths.h"

namespace qorvex {
namespace {

constexpr const char* kNoVersion = "0.0.0.0";

std::once_flag v_VersaoProgramaFilled;
std::string v_VersaoPrograma;

} // namespace

std::string f_ParametrosLinhaComando() {
    std::string text;
    for (const std::string& argument : platform::arguments()) {
        text += " \"" + argument + "\"";
    }
    // With no arguments the text is empty and the search gives npos, which substr would answer
    // with an exception.
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string f_CaminhoCurto(const std::string& path) {
    return path;
}

std::string f_UsuarioLogado() {
    return platform::user_name();
}

std::string f_VersaoArquivo(const std::string& file) {
    const std::string version = platform::read_version_stamp(file);
    return version.empty() ? kNoVersion : version;
}

std::string f_VersaoPrograma() {
    // The running program's stamp is the version compiled into it; reading it back from the file
    // would give another version once the file is replaced by an upgrade while it runs.
    std::call_once(v_VersaoProgramaFilled, [] { v_VersaoPrograma = platform::program_version(); });
    return v_VersaoPrograma;
}

std::string f_MensagemErroSistema(int code) {
    return platform::error_text(code);
}

int f_PixelsParaPontos(double pixels) {
    // For example, 96 pixels give about 72.0002, rounded to 72.
    const double points = std::nearbyint(pixels / 1.33333);
    // Converting a double outside the int range is undefined behaviour, so such values are
    // clamped. The negated test also catches NaN, for which both comparisons are false; it ends as
    // 0.
    if (!(points >= INT_MIN && points <= INT_MAX)) {
        return points > 0 ? INT_MAX : (points < 0 ? INT_MIN : 0);
    }
    return static_cast<int>(points);
}

std::string f_NomeExe() {
    return platform::program_path();
}

std::string f_PastaExe() {
    return f_ComBarraSeNaoVazio(platform::program_folder());
}

std::string f_PastaTemp() {
    return f_ComBarraSeNaoVazio(platform::temp_folder());
}

} // namespace qorvex
