#pragma once

// The stand-in for automation classes: a plug-in (plugin_abi.h) loaded from the data folder's
// "Plugins/" folder by its identifier, and one object of it.

#include <cstdint>
#include <string>
#include <string_view>

#include "agent/core/processing/plugin_abi.h"
#include "platform/shared_library.h"

namespace qorvex::agent {

// Letters A-Z and a-z, digits, "." and "_", at least one of them. Nothing else names a plug-in,
// so an identifier can never lead out of the plug-in folder.
bool valid_class_identifier(std::string_view identifier);

// The data folder + "Plugins/".
std::string plugin_folder();

// One object of a loaded plug-in; destroying it destroys the object, then unloads the plug-in.
class PluginObject {
public:
    PluginObject() = default;
    ~PluginObject();
    PluginObject(const PluginObject&) = delete;
    PluginObject& operator=(const PluginObject&) = delete;

    // Loads folder + identifier + ".so" (after the file checks) and makes one object. False with
    // the reason in error (a text for the event lines) when anything fails; the identifier must
    // already be valid.
    bool open(const std::string& folder, const std::string& identifier, std::string& error);

    // The properties and the method; a refused value or a method that cannot run gives false with
    // the reason in error.
    bool set_nome_arquivo(const std::string& value, std::string& error);
    bool set_parametros(const std::string& value, std::string& error);
    bool set_status(std::int32_t value, std::string& error);
    std::int32_t status() const;
    std::string nome_arquivo() const;
    bool executar(std::int32_t& result, std::string& error);

private:
    void close();

    platform::SharedLibrary library_;
    const qorvex_plugin_api* api_ = nullptr;
    qorvex_plugin_object* object_ = nullptr;
};

} // namespace qorvex::agent
