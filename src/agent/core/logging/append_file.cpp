#include "agent/core/logging/append_file.h"

#include "platform/file_append.h"
#include "platform/file_read.h"
#include "shared/files.h"

namespace qorvex::agent {

bool append_text_file(const std::string& v_Novo, const std::string& v_Destino) {
    std::string texto;
    if (platform::read_whole_file(v_Novo, texto) != 0) {
        return false;
    }
    // The lines as read (a last line without its end counts too), each ended by CR LF.
    std::string linhas;
    linhas.reserve(texto.size() + texto.size() / 16);
    std::size_t start = 0;
    while (start < texto.size()) {
        std::size_t end = texto.find('\n', start);
        const std::size_t next = end == std::string::npos ? texto.size() : end + 1;
        end = end == std::string::npos ? texto.size() : end;
        if (end > start && texto[end - 1] == '\r') {
            --end;
        }
        linhas += texto.substr(start, end - start);
        linhas += "\r\n";
        start = next;
    }
    if (linhas.empty()) {
        return platform::append_to_file(v_Destino, {}, 0644) == 0;
    }
    linhas.resize(linhas.size() - 2); // f_GravaLinha ends the last line itself
    return f_GravaLinha(v_Destino, linhas) == 0;
}

} // namespace qorvex::agent
