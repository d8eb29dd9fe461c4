/*
 * Packs files into a new ZIP archive through libzip and returns an empty string on success or a
 * readable error. Files are first registered one by one, and the archive is written only by
 * zip_close, so the sources must stay in place until then. The first error abandons the whole
 * archive.
 */
#include "transports/zip/zip_writer.h"

#include <filesystem>
#include <system_error>
#include <zip.h>

#include "shared/paths.h"

namespace qorvex::transports {
namespace {

std::string open_error(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Adds one file; the file itself is read only when the archive is closed.
std::string add_file(zip_t* zip, const std::string& file) {
    const std::string name = f_NomeArquivo(file);
    if (name.empty()) {
        return "sem nome de arquivo: " + file;
    }
    // Checked here so the error names the file; libzip would only fail when closing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return file + ": " + (ec ? ec.message() : std::string("não é um arquivo"));
    }
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, 0);
    if (source == nullptr) {
        return file + ": " + zip_strerror(zip);
    }
    // Entries carry the bare file name, so two files of the same name from different folders
    // collide: without an overwrite flag the second one fails. libzip owns the source only after
    // success, hence the free on failure.
    if (zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(source);
        return file + ": " + zip_strerror(zip);
    }
    return {};
}

} // namespace

std::string write_zip(const std::string& archive, const std::vector<std::string>& files) {
    int code = 0;
    // ZIP_TRUNCATE ignores the entries of an existing archive, so the result holds only the given
    // files.
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (zip == nullptr) {
        return archive + ": " + open_error(code);
    }
    for (const std::string& file : files) {
        std::string error = add_file(zip, file);
        if (!error.empty()) {
            zip_discard(zip);
            return error;
        }
    }
    if (zip_close(zip) != 0) {
        // A failed zip_close leaves the handle open; its message must be read before zip_discard
        // frees it.
        std::string error = archive + ": " + zip_strerror(zip);
        zip_discard(zip);
        std::error_code ignored;
        std::filesystem::remove(archive, ignored);
        return error;
    }
    return {};
}

} // namespace qorvex::transports
