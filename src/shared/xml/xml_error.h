#pragma once

// The parse error codes of the XML model, their texts, and the error it raises.

#include <stdexcept>
#include <string>

namespace qorvex::xml {

namespace xml_code {
inline constexpr int sem_erros = 100;
inline constexpr int sintaxe = 101;
inline constexpr int fim_inesperado = 102;
inline constexpr int fim_esperado = 103;
inline constexpr int identificador = 104;
inline constexpr int igual_esperado = 105;
inline constexpr int aspas = 106;
inline constexpr int maior_esperado = 107;
inline constexpr int mal_formado = 108;
inline constexpr int marca_difere = 109;
inline constexpr int cdata_esperada = 110;
inline constexpr int colchete_esperado = 111;
inline constexpr int cdata_aberta = 112;
inline constexpr int tag_inicial = 113;
inline constexpr int comentario = 114;
} // namespace xml_code

// The code's text; "Erro desconhecido" for a code without one.
std::string xml_error_text(int code);

// A parse or write error: what() is the code's text, ": ", the data and " (Linha n)"; or, for a
// refused operation, its own message (code 0).
class XmlError : public std::runtime_error {
public:
    XmlError(int code, std::string data, int line);
    // A write error: the code and data of a parse error with a message of its own.
    XmlError(int code, std::string data, const std::string& message)
        : std::runtime_error(message), code_(code), data_(std::move(data)), line_(0) {}
    explicit XmlError(const std::string& message)
        : std::runtime_error(message), code_(0), line_(0) {}
    int code() const { return code_; }
    const std::string& data() const { return data_; }
    int line() const { return line_; }

private:
    int code_;
    std::string data_;
    int line_;
};

} // namespace qorvex::xml
