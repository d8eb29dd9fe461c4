#pragma once

// The receptions of a task that the service has not yet confirmed as marked received: one small
// text file per task in the data folder, "Recepcoes/<task>.lst". A reception is recorded as soon
// as the file holds its final name, before the mark; the entry goes once the mark succeeded. A
// file the service offers again (its mark was lost to a crash or a failing service) is then known
// by its ISN, marked, and not delivered a second time, even if the consumer has already taken
// the first copy away.

#include <cstdint>
#include <optional>
#include <string>

namespace qorvex::agent {

class TRegistroRecepcoes {
public:
    // data_folder ends with "/".
    TRegistroRecepcoes(const std::string& data_folder, const std::string& v_IdTarefa);

    // Where the file of the unconfirmed reception isn was put.
    std::optional<std::string> f_Caminho(std::int64_t isn) const;
    // Records the reception of isn into caminho, on the disk before it returns; false when it
    // could not be written.
    bool f_Registra(std::int64_t isn, const std::string& caminho) const;
    // The mark of isn succeeded: its entry goes.
    void p_Confirma(std::int64_t isn) const;

    const std::string& arquivo() const { return arquivo_; }

private:
    std::string arquivo_;
};

} // namespace qorvex::agent
