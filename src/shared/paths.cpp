/*
 * Slices path text at two offsets: name_start finds where the file name begins and extension_dot
 * where its extension begins, and the folder, name and extension functions cut there. The
 * trailing-slash functions of both families share with_slash and without_slash. Only the native
 * forms add the special treatment of the root.
 */
#include "shared/paths.h"

namespace qorvex {

namespace {

// Offset just past the folder part (the last "/"), 0 without one.
std::size_t name_start(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Offset of the "." that starts the extension, or npos.
std::size_t extension_dot(std::string_view path) {
    // A dot before the name belongs to a folder: in "/a.d/file" the dot is at 2 and the name
    // starts at 5, so there is no extension.
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos || dot < name_start(path) ? std::string_view::npos : dot;
}

std::string with_slash(std::string_view text) {
    std::string out(text);
    if (out.empty() || out.back() != '/') {
        out += '/';
    }
    return out;
}

std::string without_slash(std::string_view text) {
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

} // namespace

std::string f_Pasta(std::string_view arquivo) {
    std::string_view folder = arquivo.substr(0, name_start(arquivo));
    // Doubled slashes go too: "/a//b.txt" is cut to "/a//" and then to "/a". The size test stops
    // the loop at the root.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.remove_suffix(1);
    }
    return std::string(folder);
}

std::string f_ComBarra(std::string_view pasta) {
    return with_slash(pasta);
}

std::string f_ComBarraSeNaoVazio(std::string_view pasta) {
    return pasta.empty() ? std::string() : with_slash(pasta);
}

std::string f_SemBarra(std::string_view pasta) {
    return pasta == "/" ? std::string(pasta) : without_slash(pasta);
}

std::string f_ComBarraUrl(std::string_view caminho) {
    return with_slash(caminho);
}

std::string f_ComBarraUrlSeNaoVazio(std::string_view caminho) {
    return f_ComBarraSeNaoVazio(caminho);
}

std::string f_SemBarraUrl(std::string_view caminho) {
    return without_slash(caminho);
}

std::string f_NomeArquivo(std::string_view caminho) {
    return std::string(caminho.substr(name_start(caminho)));
}

std::string f_NomeArquivoUrl(std::string_view caminho) {
    const auto separator = caminho.find_last_of("/\\");
    return std::string(separator == std::string_view::npos ? caminho
                                                           : caminho.substr(separator + 1));
}

std::string f_NomeSemExtensao(std::string_view caminho) {
    const auto start = name_start(caminho);
    const auto dot = extension_dot(caminho);
    // The count is relative to start: "/a/b.tar.gz" has start 3 and dot 8, so 5 characters give
    // "b.tar". With npos the rest of the name is taken.
    return std::string(caminho.substr(start, dot == std::string_view::npos ? dot : dot - start));
}

std::string f_Extensao(std::string_view caminho) {
    const auto dot = extension_dot(caminho);
    return dot == std::string_view::npos ? std::string() : std::string(caminho.substr(dot + 1));
}

std::string f_SemExtensao(std::string_view caminho) {
    // Without an extension the npos count keeps the whole path.
    return std::string(caminho.substr(0, extension_dot(caminho)));
}

std::string f_CaminhoSemExtensao(std::string_view caminho) {
    const std::string folder = f_Pasta(caminho);
    const std::string name = f_NomeSemExtensao(caminho);
    // f_ComBarra rather than a plain "/" keeps "/b.txt" at "/b" instead of "//b". Because f_Pasta
    // drops repeated slashes, "/a//b.txt" becomes "/a/b" here, while f_SemExtensao leaves "/a//b".
    return folder.empty() ? name : f_ComBarra(folder) + name;
}

} // namespace qorvex
