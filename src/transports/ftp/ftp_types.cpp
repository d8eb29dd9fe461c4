/*
 * Maps an operation type to its log text by using the enum value as an array index.
 */
#include "transports/ftp/ftp_types.h"

#include <array>

namespace qorvex::transports {

const char* oper_type_name(TOperType type) {
    // The order must follow TOperType exactly. A negative value becomes a huge index in the cast
    // and gives "".
    static constexpr std::array<const char*, 14> kNames = {
        "Connect", "Login",  "List",  "Get",      "Put",       "MkDir", "ChDir",
        "Rename",  "Delete", "RmDir", "Security", "Interface", "Error", "Disconnect"};
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : "";
}

} // namespace qorvex::transports
