#pragma once

// What the agent tells the service manager it is doing ("systemctl status" shows it): the kinds
// whose activation runs, the last event line of the sending and of the receiving kinds (the file
// sent or received, mostly), and the last error. Sessions note lines from their threads; the main
// loop's activity signal reads the line.

#include <array>
#include <mutex>
#include <string>
#include <string_view>

namespace qorvex::agent {

class ServiceStatus {
public:
    // An event line of kind `kind` (0 to 7); the commands kind is neither sending nor receiving.
    void note_event(int kind, std::string_view line);
    void note_error(std::string_view line);

    // One line: "Ativas: Downloads, UploadFtp | Envio: ... | Recebimento: ... | Erro: ...",
    // the parts without news left out, each cut so the whole stays short.
    std::string text(const std::array<bool, 8>& running) const;

private:
    mutable std::mutex mutex_;
    std::string sent_;
    std::string received_;
    std::string error_;
};

} // namespace qorvex::agent
