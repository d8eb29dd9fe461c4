#pragma once

// Connections a finished control leaves open, for the next control to the same service. The
// agent sets up a control for every file it moves; without this each one would pay a new TCP
// connection and TLS handshake on both sides. A few are kept, for a few seconds only (a thread of
// this module closes them then), so an idle agent holds none of the service's connections. A kept
// connection the service has closed meanwhile is noticed by libcurl before it is used, and a new
// one is opened.

#include <curl/curl.h>
#include <string>

namespace qorvex::quorvanel {

// A libcurl handle and the share that holds its connection cache and TLS sessions. Used by one
// thread at a time.
struct CurlHandles {
    CURL* curl = nullptr;
    CURLSH* share = nullptr;
};

// The handles kept for `service` (server, port and trust, as one text), or new ones. curl is null
// when libcurl could not make a handle.
CurlHandles take_handles(const std::string& service);

// Keeps the handles, with the connection they hold, for the next control to `service`; the
// oldest kept ones go when there are too many.
void give_back_handles(const std::string& service, CurlHandles handles);

} // namespace qorvex::quorvanel
