/*
 * Rewrites tab captions in place, so the brackets themselves tell which caption is marked.
 * mark_active_tab marks the current page, then a page-change handler moves the marking and a mouse
 * filter repeats it.
 */
#include "ui/config/tab_marking.h"

#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

namespace qorvex::ui {

namespace {

void mark(QTabWidget* tabs, int index) {
    if (index >= 0) {
        tabs->setTabText(index, marked_caption(tabs->tabText(index)));
    }
}

// Mouse moves over the tabs mark the page in front again (a caption changed meanwhile).
class MouseMoveMarker : public QObject {
public:
    explicit MouseMoveMarker(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove) {
            mark(tabs_, tabs_->currentIndex());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QTabWidget* tabs_;
};

} // namespace

// Leaves a bracketed caption as it is, which lets mark run on each mouse move without piling up
// brackets.
QString marked_caption(const QString& caption) {
    return caption.startsWith(QLatin1Char('[')) ? caption
                                                : QLatin1Char('[') + caption + QLatin1Char(']');
}

QString unmarked_caption(const QString& caption) {
    return caption.startsWith(QLatin1Char('[')) ? caption.mid(1, caption.size() - 2) : caption;
}

void mark_active_tab(QTabWidget* tabs) {
    mark(tabs, tabs->currentIndex());
    // The index is shared with the handler because currentChanged gives only the new page; the
    // range check covers pages removed since.
    auto previous = std::make_shared<int>(tabs->currentIndex());
    QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [tabs, previous](int index) {
        if (*previous >= 0 && *previous < tabs->count()) {
            tabs->setTabText(*previous, unmarked_caption(tabs->tabText(*previous)));
        }
        mark(tabs, index);
        *previous = index;
    });
    // Without tracking, moves arrive only while a mouse button is held.
    tabs->tabBar()->setMouseTracking(true);
    tabs->tabBar()->installEventFilter(new MouseMoveMarker(tabs));
}

} // namespace qorvex::ui
