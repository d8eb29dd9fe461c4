#pragma once

#include <map>
#include <string>
#include <zip.h>

#include "support/file_text.h"

namespace qorvex::test {

// The entries of a ZIP archive, name -> bytes, read back with libzip. Empty when the archive
// cannot be opened; an entry that cannot be read is left out, so a comparison then fails.
inline std::map<std::string, std::string> zip_contents(const std::string& archive) {
    std::map<std::string, std::string> entries;
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (zip == nullptr) {
        return entries;
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_file_t* file = zip_fopen_index(zip, index, 0);
        if (file == nullptr || zip_stat_index(zip, index, 0, &stat) != 0) {
            if (file != nullptr) {
                zip_fclose(file);
            }
            continue;
        }
        std::string data(static_cast<std::size_t>(stat.size), '\0');
        const zip_int64_t read = zip_fread(file, data.data(), stat.size);
        zip_fclose(file);
        if (read == static_cast<zip_int64_t>(stat.size)) {
            entries[stat.name] = data;
        }
    }
    zip_close(zip);
    return entries;
}

// The same for an archive held in memory (an attachment as received).
inline std::map<std::string, std::string> zip_contents_of_bytes(const std::string& bytes,
                                                                const std::string& scratch) {
    write_text(scratch, bytes);
    return zip_contents(scratch);
}

} // namespace qorvex::test
