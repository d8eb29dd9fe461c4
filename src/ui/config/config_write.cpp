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

bool may_write_over(QWidget* owner, bool saved_elsewhere, const QString& what,
                    const std::function<void()>& reload) {
    if (!saved_elsewhere) {
        return true;
    }
    const QString title = QStringLiteral("Atenção");
    if (f_Confirma(owner,
                   what + QStringLiteral(" foi gravada em outra janela ou por outro usuário depois "
                                         "de aberta aqui. Gravar esta tela por cima do que foi "
                                         "gravado lá?"),
                   title)) {
        return true;
    }
    if (f_Confirma(owner,
                   QStringLiteral("Recarregar a configuração como está gravada agora? As edições "
                                  "feitas nesta tela serão descartadas."),
                   title)) {
        reload();
    }
    return false;
}

} // namespace qorvex::ui
