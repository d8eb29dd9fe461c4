/*
 * Turns a widget's focus loss into a plain callback through an event filter that the widget itself
 * owns, so both are destroyed together.
 */
#include "ui/common/focus_out.h"

#include <QApplication>
#include <QEvent>

namespace qorvex::ui {

namespace {

class FocusOutFilter : public QObject {
public:
    FocusOutFilter(QObject* parent, std::function<void()> handler)
        : QObject(parent), handler_(std::move(handler)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            handler_();
        }
        // The base class returns false, so the widget still receives the event, after the handler
        // has run.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> handler_;
};

} // namespace

void on_focus_out(QWidget* widget, std::function<void()> handler) {
    widget->installEventFilter(new FocusOutFilter(widget, std::move(handler)));
}

void release_focus(QWidget* window) {
    // isAncestorOf() is false for the window itself: only focus held by a descendant is cleared.
    if (QWidget* focus = QApplication::focusWidget();
        focus != nullptr && window->isAncestorOf(focus)) {
        focus->clearFocus();
    }
}

} // namespace qorvex::ui
