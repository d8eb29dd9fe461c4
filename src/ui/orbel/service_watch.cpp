#include "ui/orbel/service_watch.h"

#include <QMetaObject>
#include <exception>
#include <utility>

namespace qorvex::ui {

TServiceWatch::TServiceWatch(ServiceControl& services, Answer on_answer, QObject* parent)
    : QObject(parent), services_(services), on_answer_(std::move(on_answer)) {}

TServiceWatch::~TServiceWatch() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool TServiceWatch::ask(const std::string& service_name) {
    if (busy_.exchange(true)) {
        return false;
    }
    if (thread_.joinable()) {
        thread_.join(); // the previous query, finished: its answer is queued or delivered
    }
    thread_ = std::thread([this, service_name] {
        ServiceStatus status;
        std::string thrown;
        try {
            status = services_.query(service_name);
        } catch (const std::exception& error) {
            thrown = error.what();
            status.state = kServiceMissing;
        } catch (...) {
            thrown = "?";
            status.state = kServiceMissing;
        }
        // Queued to this object: dropped if it is destroyed first, which joins this thread.
        QMetaObject::invokeMethod(
            this,
            [this, status, thrown] {
                busy_.store(false);
                on_answer_(status, thrown);
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace qorvex::ui
