#pragma once

// The console's pages, built into the program from src/web/static/.

#include <string_view>
#include <vector>

namespace qorvex::web {

struct StaticFile {
    std::string_view name; // relative to the folder: "index.html", "js/app.js"
    std::string_view bytes;
};

const std::vector<StaticFile>& static_files();

// The Content-Type for a file name by its extension; empty for types not served.
std::string_view static_content_type(std::string_view name);

} // namespace qorvex::web
