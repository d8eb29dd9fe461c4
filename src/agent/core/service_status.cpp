#include "agent/core/service_status.h"

#include <utility>

#include "agent/core/logging/log_writer.h"
#include "shared/activity_constants.h"
#include "shared/utf8.h"

namespace qorvex::agent {
namespace {

// Each part of the line; systemd keeps the whole, but a terminal line is what operators read.
constexpr std::size_t kPartLimit = 160;

enum class Direction { none, sending, receiving };

Direction direction_of(int kind) {
    switch (kind) {
    case 0:
    case 4:
    case 6:
        return Direction::receiving;
    case 1:
    case 2:
    case 5:
    case 7:
        return Direction::sending;
    default:
        return Direction::none;
    }
}

// On one line: a line break would end the notice's assignment half way.
std::string part(std::string_view line) {
    const std::string flat = one_line(line);
    return flat.substr(0, utf8_offset(flat, kPartLimit));
}

} // namespace

void ServiceStatus::note_event(int kind, std::string_view line) {
    const Direction direction = direction_of(kind);
    if (direction == Direction::none) {
        return;
    }
    std::lock_guard lock(mutex_);
    (direction == Direction::sending ? sent_ : received_) = part(line);
}

void ServiceStatus::note_error(std::string_view line) {
    std::lock_guard lock(mutex_);
    error_ = part(line);
}

std::string ServiceStatus::text(const std::array<bool, 8>& running) const {
    std::string kinds;
    for (std::size_t kind = 0; kind < running.size(); ++kind) {
        if (running[kind]) {
            kinds += (kinds.empty() ? "" : ", ") + std::string(kSessionShortNames[kind]);
        }
    }
    std::string line = "Ativas: " + (kinds.empty() ? std::string("nenhuma") : kinds);
    std::lock_guard lock(mutex_);
    for (const auto& [label, value] :
         {std::pair{" | Envio: ", &sent_}, std::pair{" | Recebimento: ", &received_},
          std::pair{" | Erro: ", &error_}}) {
        if (!value->empty()) {
            line += label + *value;
        }
    }
    return line;
}

} // namespace qorvex::agent
