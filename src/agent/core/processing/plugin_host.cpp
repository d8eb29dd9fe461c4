#include "agent/core/processing/plugin_host.h"

#include <cstring>
#include <vector>

#include "shared/activity.h"
#include "shared/system_info.h"

namespace qorvex::agent {
namespace {

// Size in bytes of the text buffer executar() lends to the plug-in, its closing NUL included.
constexpr std::size_t kErrorTextSize = 1024;

std::string load_failure(const platform::LibraryLoad& load, const std::string& path) {
    using Status = platform::ProtectedFileStatus;
    switch (load.status) {
    case Status::ok:
        return "não conseguiu carregar o plug-in " + path + ": " + load.load_error;
    case Status::missing:
        return "plug-in não encontrado: " + path;
    case Status::not_regular:
        return "o plug-in não é um arquivo comum: " + path;
    case Status::foreign_owner:
        return "o plug-in pertence a outro usuário: " + path;
    case Status::writable_by_others:
        return "o plug-in pode ser alterado por outros usuários: " + path;
    case Status::folder_foreign_owner:
        return "a pasta do plug-in pertence a outro usuário: " + path;
    case Status::folder_writable_by_others:
        return "a pasta do plug-in pode ser alterada por outros usuários: " + path;
    case Status::unreadable:
    case Status::too_large:
        break;
    }
    return "não conseguiu abrir o plug-in " + path + ": " + f_MensagemErroSistema(load.error_code);
}

// Turns a setter's return code into the bool the callers expect; error is written only on a
// refusal and otherwise keeps its old text.
bool refused(int code, const char* property, std::string& error) {
    if (code == 0) {
        return true;
    }
    error = std::string("o plug-in recusou o valor da propriedade ") + property;
    return false;
}

} // namespace

// The slash is not among the accepted characters, so folder + identifier + ".so" stays a direct
// entry of the folder. Even ".." passes only to become the plain file name "...so".
bool valid_class_identifier(std::string_view identifier) {
    if (identifier.empty()) {
        return false;
    }
    for (const char c : identifier) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '.' && c != '_') {
            return false;
        }
    }
    return true;
}

std::string plugin_folder() {
    return activity_settings().data_folder + "Plugins/";
}

PluginObject::~PluginObject() {
    close();
}

// The order matters: destroy is code inside the library, so it has to run before the library is
// let go. With no object the first step is skipped, which lets open() call this at any stage of a
// failure and the destructor call it again.
void PluginObject::close() {
    if (object_ != nullptr) {
        api_->destroy(object_);
        object_ = nullptr;
    }
    api_ = nullptr;
    library_ = platform::SharedLibrary();
}

bool PluginObject::open(const std::string& folder, const std::string& identifier,
                        std::string& error) {
    // Opening again first gives up the object and library of an earlier open().
    close();
    const std::string path = folder + identifier + ".so";
    const platform::LibraryLoad load = platform::load_protected_library(path, library_);
    if (!library_.loaded()) {
        error = load_failure(load, path);
        return false;
    }
    void* entry_address = library_.symbol(QORVEX_PLUGIN_ENTRY);
    if (entry_address == nullptr) {
        error = "o plug-in não exporta " QORVEX_PLUGIN_ENTRY ": " + path;
        close();
        return false;
    }
    qorvex_plugin_entry_fn entry = nullptr;
    // The symbol arrives as a data pointer; copying its bytes avoids a direct cast to a function
    // pointer, which C++ supports only conditionally.
    std::memcpy(&entry, &entry_address, sizeof entry);
    const qorvex_plugin_api* api = entry(QORVEX_PLUGIN_ABI_VERSION);
    // The tests run from left to right: the members behind size are read only once size shows that
    // the table holds them. A table larger than the agent's own is accepted.
    if (api == nullptr || api->abi_version != QORVEX_PLUGIN_ABI_VERSION ||
        api->size < sizeof(qorvex_plugin_api) || api->create == nullptr ||
        api->destroy == nullptr || api->set_nome_arquivo == nullptr ||
        api->set_parametros == nullptr || api->set_status == nullptr ||
        api->get_status == nullptr || api->get_nome_arquivo == nullptr ||
        api->executar == nullptr) {
        error = "o plug-in não atende à interface versão " +
                std::to_string(QORVEX_PLUGIN_ABI_VERSION) + ": " + path;
        close();
        return false;
    }
    api_ = api;
    object_ = api_->create();
    if (object_ == nullptr) {
        error = "o plug-in não criou o objeto: " + path;
        close();
        return false;
    }
    return true;
}

bool PluginObject::set_nome_arquivo(const std::string& value, std::string& error) {
    return refused(api_->set_nome_arquivo(object_, value.c_str()), "NomeArquivo", error);
}

bool PluginObject::set_parametros(const std::string& value, std::string& error) {
    return refused(api_->set_parametros(object_, value.c_str()), "Parametros", error);
}

bool PluginObject::set_status(std::int32_t value, std::string& error) {
    return refused(api_->set_status(object_, value), "Status", error);
}

std::int32_t PluginObject::status() const {
    return api_->get_status(object_);
}

std::string PluginObject::nome_arquivo() const {
    // The plug-in's text lasts only until the next call on the object, so a copy is returned; a
    // null pointer becomes an empty text.
    const char* value = api_->get_nome_arquivo(object_);
    return value != nullptr ? value : "";
}

// True means only that the method ran; the caller still has to look at result, where anything but
// 0 is a failure code.
bool PluginObject::executar(std::int32_t& result, std::string& error) {
    std::vector<char> text(kErrorTextSize, '\0');
    result = 0;
    if (api_->executar(object_, &result, text.data(), text.size()) == 0) {
        return true;
    }
    // A plug-in that fills all 1024 bytes would leave no end mark; this cuts the text to at most
    // 1023 characters.
    text.back() = '\0';
    error = text.data();
    if (error.empty()) {
        error = "o método não pôde ser executado";
    }
    return false;
}

} // namespace qorvex::agent
