#include "transports/failure_texts/peer_failure.h"

#include <cerrno>

namespace qorvex::transports {

std::string peer_text(const PeerName& peer) {
    if (peer.port <= 0) {
        return peer.host;
    }
    return peer.host + " porta " + std::to_string(peer.port);
}

std::string fill_peer(std::string_view text, const PeerName& peer) {
    constexpr std::string_view kPar = "{par}";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(kPar); at != std::string_view::npos;
         at = text.find(kPar, from)) {
        out.append(text.substr(from, at - from));
        out += peer_text(peer);
        from = at + kPar.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string unresolved_text(const PeerName& peer) {
    return "Não foi possível encontrar o servidor " + peer_text(peer);
}

std::string connect_failure_text(const PeerName& peer, int error_number) {
    std::string text = "Não foi possível conectar a " + peer_text(peer);
    switch (error_number) {
    case ECONNREFUSED:
        return text + " (recusada)";
    case ETIMEDOUT:
        return text + " (sem resposta)";
    case ENETUNREACH:
    case EHOSTUNREACH:
        return text + " (rede inacessível)";
    default:
        return text;
    }
}

std::string with_library_text(std::string ours, std::string_view library_text) {
    if (!library_text.empty()) {
        ours += ": ";
        ours.append(library_text);
    }
    return ours;
}

} // namespace qorvex::transports
