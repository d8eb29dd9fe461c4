#pragma once

// t_AltFile: a small text file loaded into memory, its macros replaced, the result written to a
// new file. The FTP upload session builds its job files from a template this way.
//
// The bytes stay as they are on disk; a macro is found ignoring the case of the ASCII letters
// a to z only, so an accented letter matches only itself. There is no line structure.

#include <string>

namespace qorvex::transports {

class t_AltFile {
public:
    // 0 loaded; 5 no such file (the content stays as it was); 98 the file could not be read.
    int f_LerModelo(const std::string& v_NomeModelo);
    // Replaces every occurrence of the macro by the substitute, left to right, never searching
    // inside inserted text; returns the number of replacements (0 for an empty macro).
    int f_SubstituiMacroEx(const std::string& v_Macro, const std::string& v_Substituto);
    // 0 written; 82 the file exists already (it is left untouched); 99 nothing to write (no
    // file is made); 98 the file could not be written.
    int f_SalvaArquivo(const std::string& v_NomeArquivo);

    const std::string& content() const { return v_Stream; }

private:
    std::string v_Stream;
};

} // namespace qorvex::transports
