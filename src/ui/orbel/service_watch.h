#pragma once

// The service manager asked off the window's thread: a state query can take up to systemctl's
// minute when the manager is slow, and the window must go on painting and answering meanwhile.
// One query at a time; its answer comes back on the window's thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "shared/service_control.h"

namespace qorvex::ui {

class TServiceWatch final : public QObject {
public:
    // `on_answer` runs on the thread that owns this object; `thrown` is the text of an exception
    // the query threw (the status then reads as a missing service), else empty.
    using Answer = std::function<void(const ServiceStatus& status, const std::string& thrown)>;

    TServiceWatch(ServiceControl& services, Answer on_answer, QObject* parent = nullptr);
    // Waits for a query under way: the service control must not be used after the window.
    ~TServiceWatch() override;
    TServiceWatch(const TServiceWatch&) = delete;
    TServiceWatch& operator=(const TServiceWatch&) = delete;

    // Asks for the service's state unless a query is under way already (its answer will do);
    // whether this call started one.
    bool ask(const std::string& service_name);
    bool busy() const { return busy_.load(); }

private:
    ServiceControl& services_;
    Answer on_answer_;
    std::atomic<bool> busy_{false};
    std::thread thread_;
};

} // namespace qorvex::ui
