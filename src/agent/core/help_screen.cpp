#include "agent/core/help_screen.h"

namespace qorvex::agent {

std::vector<std::string> help_lines(const std::string& base_name, const std::string& version) {
    const std::string& b = base_name;
    return {
        "Qorvex - Agente tratador de arquivos Quorvanel - Versao " + version,
        b + " sintaxe:",
        "",
        b + " /install  (instalar o \"service\" no Windows)",
        b + " /uninstall(remover o \"service\" do Windows)",
        b + " /remove   (mesmo que /uninstall)",
        b + " /run      (executar como aplicativo com eventos de servico Omb)",
        b + " /exec     (executar como aplicativo)",
        b + " /start    (executar service ja instalado)",
        b + " /stop     (parar execucao do service)",
        b + " /C        (executar a configuracao)",
        b + " /M        (executa com multiplas instancias)",
        b + " /? Ajuda",
        "Tecle ENTER para sair...",
    };
}

} // namespace qorvex::agent
