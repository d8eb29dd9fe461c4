#pragma once

// The status file by which an additional program reports back: section "Status", "Resultado"
// (0 = success, another number a failure code) and "Arquivo" (the file the agent goes on with).

#include <string>

namespace qorvex::agent {

// Prepares the file before the program runs: "Resultado" := the initial status, and any "Arquivo"
// left by an earlier run removed, so only what this run writes is taken.
void prepare_status_file(const std::string& file, int v_StatusInicial);

// "Resultado" as written, "0" when the file or the key is missing.
std::string status_result(const std::string& file);
// True when the result is the number 0; any other number, and a text that is no number, fails.
bool status_ok(const std::string& resultado);
// "Arquivo", or padrao when the file or the key is missing.
std::string status_file_name(const std::string& file, const std::string& padrao);

// A status file the agent supplies itself: in a folder of its own under the temporary folder,
// readable only by the agent's user, removed with the folder when the object goes.
class ForcedStatusFile {
public:
    ForcedStatusFile();
    ~ForcedStatusFile();
    ForcedStatusFile(const ForcedStatusFile&) = delete;
    ForcedStatusFile& operator=(const ForcedStatusFile&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

} // namespace qorvex::agent
