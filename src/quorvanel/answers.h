#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "quorvanel/json_reader.h"
#include "quorvanel/records.h"

// How the control reads what the service answers: nothing in an answer is trusted.
namespace qorvex::quorvanel {

// One page of a listing ({"files":[...], "more":bool}): 0 with page and more set, or 65 when
// the answer is not one.
int files_page_from_json(const Json& answer, std::vector<FileRecord>& page, bool& more);

// The file record of a download's Quorvanel-Meta header (base64 of its JSON); nullopt when
// it is not one.
std::optional<FileRecord> file_from_meta_header(std::string_view value);

} // namespace qorvex::quorvanel
