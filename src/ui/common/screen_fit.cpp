#include "ui/common/screen_fit.h"

#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace qorvex::ui {

namespace {

// A title bar and borders of the usual window managers.
constexpr QSize kFrameReserve{16, 48};

} // namespace

void scroll_pages(QTabWidget* tabs) {
    for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        QLayout* contents_layout = page->layout();
        if (contents_layout == nullptr) {
            continue;
        }
        // Setting a widget's layout on another widget moves the layout and its widgets there.
        auto* contents = new QWidget;
        contents->setLayout(contents_layout);
        // Widgets of the page outside its layout go along, as they were shown or hidden.
        for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const bool hidden = child->isHidden();
            child->setParent(contents);
            child->setHidden(hidden);
        }
        auto* area = new QScrollArea(page);
        area->setFrameShape(QFrame::NoFrame);
        area->setWidgetResizable(true);
        area->setWidget(contents);
        auto* outer = new QVBoxLayout(page);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(area);
        page->updateGeometry();
    }
    // The sizes the window's layout keeps of the tab widget are those of the pages as they were.
    tabs->updateGeometry();
}

void fit_to_screen(QWidget* window, QSize natural) {
    const QSize room = window->screen()->availableGeometry().size() - kFrameReserve;
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
    window->resize(natural.boundedTo(room).expandedTo(window->minimumSizeHint()));
}

} // namespace qorvex::ui
