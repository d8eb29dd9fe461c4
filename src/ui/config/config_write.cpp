/*
 * Guards shared by the saves: one looks for a named file, the other runs a caller's write and
 * judges it by both its return value and the global INI error count.
 */
#include "ui/config/config_write.h"

#include "shared/files.h"
#include "shared/ini.h"
#include "shared/system_info.h"
#include "ui/common/modal_msg.h"

namespace qorvex::ui {

bool control_file_missing(QWidget* owner, const std::string& file) {
    if (file.empty() || f_ArquivoExiste(file)) {
        return false;
    }
    p_Atencao(owner, QStringLiteral("Arquivo de configuração Quorvanel não existe: \"") +
                         QString::fromStdString(file) + QLatin1Char('"'));
    return true;
}

bool write_configuration(QWidget* owner, const std::function<bool()>& write) {
    p_ZeraErrosIni();
    // The write runs before the count is read, so a failure it did not report itself still stops
    // the save.
    if (write() && v_QtdErrosIni == 0) {
        return true;
    }
    p_Atencao(owner, QStringLiteral("Erro ao gravar configuração. Por favor, verifique permissões "
                                    "do usuário nas pastas de configuração: ") +
                         QString::fromStdString(f_MensagemErroSistema(v_UltimoErroIni)));
    return false;
}

} // namespace qorvex::ui
