// A user's and a password's values, whatever bytes they hold, must reach the database exactly
// as given once written into a connection string (libpq's own parser reads the filled string
// back), and the string's log form must hide the password completely. The statement rewriting
// must survive any text.
#include <cstdint>
#include <cstdlib>
#include <libpq-fe.h>
#include <string>
#include <string_view>

#include "transports/database/connection_string.h"
#include "transports/database/sql_parameters.h"

namespace {

// What libpq reads as the value of keyword in the string; "<invalid>" when it refuses it.
std::string parsed(const std::string& connection, const char* keyword) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
    std::string value = "<invalid>";
    if (options != nullptr) {
        value = "<none>";
        for (PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
            if (std::string_view(o->keyword) == keyword && o->val != nullptr) {
                value = o->val;
            }
        }
        PQconninfoFree(options);
    }
    PQfreemem(error);
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qorvex::transports;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)number_parameters(text, {{"A", std::int64_t{1}}, {"b", std::string("x")}}, '$');
    (void)f_CadeiaConexaoParaLog(text, "u");
    (void)database_kind(text);

    // C strings end at the first NUL: a configuration value cannot hold one.
    const std::string secret = text.substr(0, text.find('\0'));
    const std::string keywords =
        f_PreencheCadeiaConexao("host=h password=[Password] dbname=d", "", secret);
    const std::string uri =
        f_PreencheCadeiaConexao("postgresql://u:[Password]@h/d?password=[Password]", "", secret);
    if (parsed(keywords, "password") != secret || parsed(keywords, "dbname") != "d" ||
        parsed(uri, "password") != secret || parsed(uri, "dbname") != "d") {
        std::abort();
    }
    if (f_CadeiaConexaoParaLog(keywords, "") != "host=h password=**** dbname=d" ||
        f_CadeiaConexaoParaLog(uri, "") != "postgresql://u:****@h/d?password=****") {
        std::abort();
    }
    return 0;
}
