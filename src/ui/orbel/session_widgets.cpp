#include "ui/orbel/session_widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "ui/common/named.h"
#include "ui/orbel/event_rows_model.h"

namespace qorvex::ui {

QLabel* status_line(const char* name, QWidget* parent) {
    auto* label = named(new QLabel(parent), name);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Long status texts are cut at the window's edge instead of widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QTableView* report_view(const char* name, EventRowsModel* model, QWidget* parent) {
    auto* view = named(new QTableView(parent), name);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setShowGrid(true);
    view->verticalHeader()->hide();
    // Fixed row heights let the view place any of many thousand rows without measuring them.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    return view;
}

} // namespace qorvex::ui
