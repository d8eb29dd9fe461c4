#pragma once

// Remote listings as the servers send them: machine listings (MLSD facts) and the human-readable
// LIST lines of Unix and Windows servers, plus the rules for which listed names may be used.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transports/ftp/ftp_types.h"

namespace qorvex::transports {

// One MLSD line ("type=file;size=12;modify=20240115103000; name"); nothing for the folder's own
// and parent entries and for lines without a name. Times arrive in UTC and become local time.
std::optional<TFtpListItem> parse_mlsd_line(std::string_view line);

// One LIST line in Unix ("-rw-r--r-- 1 u g 12 Jan 15 10:30 name") or Windows
// ("01-15-24  10:30AM  <DIR>  name") form; nothing for "total" lines and what is not an entry.
// `now` places dates listed without a year: in the last twelve months up to now.
std::optional<TFtpListItem> parse_list_line(std::string_view line, TDateTime now);

// A whole listing body, line by line; "." and ".." are dropped.
TIdFTPListItems parse_listing(std::string_view body, bool mlsd, TDateTime now);

// A listed name that is safe to use as a local file name: not empty, not "." or "..", without
// "/", NUL or other control characters.
bool safe_remote_name(std::string_view name);

// Whether a listed name matches a listing mask; an empty mask and "*" match everything.
bool list_mask_matches(std::string_view name, std::string_view mask, bool case_sensitive);

// Keeps the entries that match mask and have safe names; the unsafe names go to skipped.
TIdFTPListItems filter_listing(TIdFTPListItems items, std::string_view mask, bool case_sensitive,
                               std::vector<std::string>& skipped);

} // namespace qorvex::transports
