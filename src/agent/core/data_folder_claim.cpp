/*
 * Creates the data folder, tries to take the lock file inside it and turns the error number that
 * comes back into either an empty string or a refusal for the operator.
 */
#include "agent/core/data_folder_claim.h"

#include <cerrno>

#include "agent/core/logging/log_writer.h"
#include "shared/datetime.h"
#include "shared/datetime_text.h"
#include "shared/files.h"
#include "shared/system_info.h"

namespace qorvex::agent {

std::string claim_data_folder(platform::InstanceLock& lock, const std::string& data_folder,
                              const std::string& mode) {
    f_CriaPastas(data_folder);
    // Plain concatenation, so data_folder has to end in a separator: "/x/dados/" gives
    // "/x/dados/Qorvex.lck", but "/x/dados" would give "/x/dadosQorvex.lck".
    const std::string file = data_folder + kDataFolderLockName;
    const std::string holder = mode + ", desde " + format_date_time(now(), "dd/mm/yyyy hh:nn:ss");
    std::string other;
    const int error = lock.try_lock(file, holder, other);
    if (error == EWOULDBLOCK) {
        return "Outro agente já está em execução na pasta de dados " + data_folder + " (" +
               (other.empty() ? std::string("processo desconhecido") : one_line(other)) +
               "). Use /M para permitir várias instâncias na mesma pasta.";
    }
    if (error == ELOOP || error == EINVAL) {
        // Someone put a link or something other than a file in its place.
        return "Arquivo de bloqueio inválido: " + file + " (" + f_MensagemErroSistema(error) + ")";
    }
    // Errors other than the three tested above end here too.
    return {};
}

} // namespace qorvex::agent
