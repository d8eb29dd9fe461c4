#pragma once

// A connection string kept in a file of its own: "FILE NAME=<path>" stands for the string the
// file holds, so a password written into it stays out of the general configuration file. The
// file must be one nobody else can change (see platform/file_owner.h): whoever could rewrite it
// could point the uploads at a database of their choosing.

#include <string>
#include <string_view>

namespace qorvex::transports {

// The folder of the data-link files under the data folder (which ends with "/"), and the ending
// of their names.
inline constexpr std::string_view kDataLinkFolder = "DataLink";
inline constexpr std::string_view kDataLinkExtension = ".conexao";

// True when the string begins with "FILE NAME=" (letter case ignored).
bool f_EhArquivoDataLink(std::string_view connection_string);
// The path after "FILE NAME=", at most 260 characters.
std::string f_NomeArquivoDataLink(std::string_view connection_string);

// The string the data-link file holds: its first line that is not blank, without blanks at
// either end. False with a message naming the file when it cannot be used.
bool f_LeArquivoDataLink(std::string_view connection_string, std::string& resolved,
                         std::string& error);

} // namespace qorvex::transports
