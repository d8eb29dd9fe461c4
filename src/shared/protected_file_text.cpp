#include "shared/protected_file_text.h"

#include <system_error>

#include "platform/command_line.h"
#include "platform/process.h"

namespace qorvex {

std::string f_ErroArquivoProtegido(const platform::ProtectedFile& file, const std::string& prefix,
                                   const std::string& path) {
    if (file.status == platform::ProtectedFileStatus::ok) {
        return {};
    }
    switch (file.status) {
    case platform::ProtectedFileStatus::missing:
        return prefix + "não encontrado: " + path;
    case platform::ProtectedFileStatus::not_regular:
        return prefix + "não é um arquivo comum: " + path;
    case platform::ProtectedFileStatus::foreign_owner:
        return prefix + "recusado, não pertence ao usuário atual nem ao root: " + path;
    case platform::ProtectedFileStatus::writable_by_others:
        return prefix + "recusado, pode ser alterado pelo grupo ou por outros usuários: " + path;
    case platform::ProtectedFileStatus::too_large:
        return prefix + "grande demais: " + path;
    case platform::ProtectedFileStatus::folder_foreign_owner:
        return prefix + "recusado, sua pasta não pertence ao usuário atual nem ao root: " + path;
    case platform::ProtectedFileStatus::folder_writable_by_others:
        return prefix +
               "recusado, sua pasta pode ser alterada pelo grupo ou por outros usuários: " + path;
    case platform::ProtectedFileStatus::unreadable:
    case platform::ProtectedFileStatus::ok:
        break;
    }
    return prefix + "ilegível: " + path + " (" + std::generic_category().message(file.error_code) +
           ")";
}

std::string f_ErroArquivoConfiavel(const std::string& path, const std::string& prefix) {
    platform::ProtectedFile file;
    file.status = platform::check_protected_path(path, file.error_code);
    if (file.status == platform::ProtectedFileStatus::missing) {
        return {};
    }
    return f_ErroArquivoProtegido(file, prefix, path);
}

std::string f_ErroProgramaConfiavel(const std::string& program) {
    const std::string path = platform::find_program(program);
    return path.empty() ? std::string() : f_ErroArquivoConfiavel(path, "Programa ");
}

std::string f_ErroLinhaDeComandoConfiavel(std::string_view line) {
    const platform::SplitCommandLine split = platform::split_command_line(line);
    return split.ok && !split.words.empty() ? f_ErroProgramaConfiavel(split.words.front())
                                            : std::string();
}

} // namespace qorvex
