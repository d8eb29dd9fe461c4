#pragma once

// libcurl's failures in our words. Its own texts ("Failed to connect to 127.0.0.1 port 46399
// after 0 ms: Couldn't connect to server") are English and name what it tried; operators read ours
// first, with the server, and the library's after it for the detail.

#include <curl/curl.h>
#include <string>
#include <string_view>

#include "transports/failure_texts/peer_failure.h"

namespace qorvex::transports {

// The text of a failed transfer: ours for the code, then the library's words (its error buffer,
// or curl_easy_strerror when that is empty). os_error is the handle's CURLINFO_OS_ERRNO, which
// tells a refused connection from one that got no answer.
std::string curl_failure_text(CURLcode code, const PeerName& peer, long os_error,
                              std::string_view library_text);

// The library's words for a failure: its error buffer, or curl_easy_strerror when that is empty.
std::string_view curl_library_text(CURLcode code, const char* error_buffer);

// The same, reading the error number and the library's words from the handle and its buffer.
std::string curl_failure_text(CURL* handle, CURLcode code, const PeerName& peer,
                              const char* error_buffer);

} // namespace qorvex::transports
