/*
 * Recognises a connection string that points to a data-link file and reads the real string out of
 * that file. The prefix test comes first, the path is what follows it, and the file is then read
 * through the protected-file check with a size limit. Its first line that is not blank is the
 * result; later lines are not looked at. On failure error is set and resolved keeps its earlier
 * value.
 */
#include "transports/database/data_link.h"

#include "platform/file_owner.h"
#include "shared/protected_file_text.h"
#include "shared/text_case.h"

namespace qorvex::transports {
namespace {

// Kept in lower case because it is compared with lower-cased text.
constexpr std::string_view kPrefix = "file name=";
constexpr std::size_t kMaxPath = 260;
constexpr std::size_t kMaxFileSize = 64 * 1024;

bool is_blank(char c) {
    // The "\r" lets files with CR LF line ends work; "\n" is not needed, since lines are already
    // split at it.
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

bool f_EhArquivoDataLink(std::string_view connection_string) {
    return connection_string.size() >= kPrefix.size() &&
           to_lower(connection_string.substr(0, kPrefix.size())) == kPrefix;
}

std::string f_NomeArquivoDataLink(std::string_view connection_string) {
    if (!f_EhArquivoDataLink(connection_string)) {
        return {};
    }
    // A longer path is cut, not refused. A bare "FILE NAME=" gives an empty path, which the reader
    // reports as not informed.
    return std::string(connection_string.substr(kPrefix.size(), kMaxPath));
}

bool f_LeArquivoDataLink(std::string_view connection_string, std::string& resolved,
                         std::string& error) {
    const std::string path = f_NomeArquivoDataLink(connection_string);
    if (path.empty()) {
        error = "Arquivo Data Link não informado";
        return false;
    }
    const platform::ProtectedFile file = platform::read_protected_file(path, kMaxFileSize);
    if (file.status != platform::ProtectedFileStatus::ok) {
        error = f_ErroArquivoProtegido(file, "Arquivo Data Link ", path);
        return false;
    }
    std::string_view rest = file.contents;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A last line without "\n" gives npos here, and substr then takes all that is left.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        while (!line.empty() && is_blank(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && is_blank(line.back())) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        // One level only: a file naming another would let a chain lead anywhere.
        if (f_EhArquivoDataLink(line)) {
            error = "Arquivo Data Link aponta para outro arquivo Data Link: " + path;
            return false;
        }
        // The line is a view into file, which ends with this function, so it is copied.
        resolved = std::string(line);
        return true;
    }
    error = "Arquivo Data Link sem cadeia de conexão: " + path;
    return false;
}

} // namespace qorvex::transports
