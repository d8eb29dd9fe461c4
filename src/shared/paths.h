#pragma once

// File-name arithmetic on native "/" paths. Pure text: nothing here looks at the disk.
// The root "/" is a folder of its own: f_Pasta and f_SemBarra keep it as "/" instead of turning
// it into the empty text, which would name the current folder.

#include <string>
#include <string_view>

namespace qorvex {

// The folder part without the trailing "/": "/a/b.txt" -> "/a", "/b.txt" -> "/", "b.txt" -> "".
std::string f_Pasta(std::string_view arquivo);

// Appends "/" unless the text already ends with one (the empty text becomes "/").
std::string f_ComBarra(std::string_view pasta);
// As f_ComBarra, but the empty text stays empty.
std::string f_ComBarraSeNaoVazio(std::string_view pasta);
// Removes one trailing "/"; "/" itself stays.
std::string f_SemBarra(std::string_view pasta);

// The same three for remote paths (FTP folders, URLs). Here "/" is text like any other:
// f_SemBarraUrl of "/" is empty, so f_SemBarraUrl(folder) + "/" + name never starts with "//".
std::string f_ComBarraUrl(std::string_view caminho);
std::string f_ComBarraUrlSeNaoVazio(std::string_view caminho);
std::string f_SemBarraUrl(std::string_view caminho);

// The file name with its extension: everything after the last "/".
std::string f_NomeArquivo(std::string_view caminho);
// The file name of a path that may use either "/" or "\" (names coming from other systems).
std::string f_NomeArquivoUrl(std::string_view caminho);

// The extension is what follows the last "." of the file name, a leading "." included
// (".profile" has the extension "profile" and an empty name).
std::string f_NomeSemExtensao(std::string_view caminho);
// The extension without its ".", empty when there is none.
std::string f_Extensao(std::string_view caminho);
// The path with the file name's extension (and its ".") removed: "/a/b.txt" -> "/a/b".
std::string f_SemExtensao(std::string_view caminho);
// Folder + "/" + name without extension, or only the name when there is no folder.
std::string f_CaminhoSemExtensao(std::string_view caminho);

} // namespace qorvex
