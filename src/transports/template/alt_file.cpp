/*
 * Holds a whole file in one string, replaces macros in it and writes the result to a file that
 * must not exist yet. The three steps share only that string: loading replaces it, each
 * substitution rewrites it and saving leaves it unchanged. Problems with files come back as
 * numeric codes, not as exceptions.
 */
#include "transports/template/alt_file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "shared/text_case.h"

namespace qorvex::transports {

namespace fs = std::filesystem;

int t_AltFile::f_LerModelo(const std::string& v_NomeModelo) {
    try {
        std::error_code ec;
        if (!fs::is_regular_file(v_NomeModelo, ec)) {
            // Something that exists but is not a regular file, such as a directory, gives 98
            // rather than 5.
            return fs::exists(v_NomeModelo, ec) ? 98 : 5;
        }
        std::ifstream in(v_NomeModelo, std::ios::binary);
        if (!in) {
            return 98;
        }
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            return 98;
        }
        // The content is swapped in only after a complete read, so a failed load keeps the earlier
        // text.
        v_Stream = std::move(content);
        return 0;
    } catch (const std::exception&) {
        return 98;
    }
}

int t_AltFile::f_SubstituiMacroEx(const std::string& v_Macro, const std::string& v_Substituto) {
    if (v_Macro.empty()) {
        return 0;
    }
    // ASCII-only folding keeps every byte where it is, so positions found in the upper-case
    // copy are positions in the text itself.
    const std::string macro = to_upper_ascii(v_Macro);
    std::string upper = to_upper_ascii(v_Stream);
    std::string result;
    std::size_t from = 0;
    int count = 0;
    // The search runs over the unchanged upper-case copy while the output grows apart from it. In
    // "Dir=%d%;%D%" the macro "%d%" is found at 4 and 8; with "x" the result is "Dir=x;x" and the
    // count 2.
    for (std::size_t found = upper.find(macro); found != std::string::npos;
         found = upper.find(macro, from)) {
        result.append(v_Stream, from, found - from);
        result += v_Substituto;
        from = found + macro.size();
        ++count;
    }
    if (count > 0) {
        result.append(v_Stream, from, std::string::npos);
        v_Stream = std::move(result);
    }
    return count;
}

int t_AltFile::f_SalvaArquivo(const std::string& v_NomeArquivo) {
    try {
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is missing also counts as
        // existing.
        if (fs::exists(fs::symlink_status(v_NomeArquivo, ec))) {
            return 82;
        }
        if (v_Stream.empty()) {
            return 99;
        }
        // "x": create only, so a file that appears meanwhile is not overwritten either.
        std::FILE* file = std::fopen(v_NomeArquivo.c_str(), "wbx");
        if (file == nullptr) {
            return fs::exists(fs::symlink_status(v_NomeArquivo, ec)) ? 82 : 98;
        }
        const bool written =
            std::fwrite(v_Stream.data(), 1, v_Stream.size(), file) == v_Stream.size();
        // Buffered data may reach the disk only at fclose, so its result counts as much as that of
        // fwrite.
        const bool closed = std::fclose(file) == 0;
        if (!written || !closed) {
            // The partial file can be removed because the "x" mode guarantees that this call
            // created it.
            fs::remove(v_NomeArquivo, ec);
            return 98;
        }
        return 0;
    } catch (const std::exception&) {
        return 98;
    }
}

} // namespace qorvex::transports
