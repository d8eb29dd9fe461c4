/*
 * Keeps a tree view and a list view over one shared model and shows one of them at a time.
 * Activation from either view leaves as rowActivated with the row number, and clicks on the tree's
 * header leave as headerClicked. set_view_style picks the page and reshapes the list view for the
 * styles other than 3, and current_view follows the style it stored.
 */
#include "ui/config/task_list_view.h"

#include <QHeaderView>
#include <QListView>
#include <QStandardItemModel>
#include <QTreeView>

namespace qorvex::ui {

TaskListView::TaskListView(QStandardItemModel* model, QWidget* parent)
    : QStackedWidget(parent), model_(model), details_(new QTreeView(this)),
      icons_(new QListView(this)) {
    details_->setObjectName(QStringLiteral("lvTarefasDetalhes"));
    icons_->setObjectName(QStringLiteral("lvTarefasIcones"));
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(details_), static_cast<QAbstractItemView*>(icons_)}) {
        view->setModel(model_);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Besides the edit key, a click on an item already selected starts editing, so a double
        // click remains free for rowActivated.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
        // The popup menu belongs to the whole list, whichever view shows it.
        view->setContextMenuPolicy(Qt::NoContextMenu);
        connect(view, &QAbstractItemView::doubleClicked, this,
                [this](const QModelIndex& index) { emit rowActivated(index.row()); });
        addWidget(view);
    }
    // This has to follow setModel, which gives a view a new selection model of its own and would
    // undo the sharing.
    icons_->setSelectionModel(details_->selectionModel());
    details_->setRootIsDecorated(false);
    details_->setUniformRowHeights(true);
    details_->setAllColumnsShowFocus(true);
    details_->header()->setSectionsClickable(true);
    details_->header()->setSortIndicatorShown(false);
    connect(details_->header(), &QHeaderView::sectionClicked, this, &TaskListView::headerClicked);
    set_view_style(3);
}

void TaskListView::set_view_style(int style) {
    style_ = style;
    if (style == 3) {
        setCurrentWidget(details_);
        return;
    }
    // Style 0 gets 32-pixel icons; the other styles of the list view get 16.
    const int icon = style == 0 ? 32 : 16;
    icons_->setIconSize(QSize(icon, icon));
    icons_->setViewMode(style == 2 ? QListView::ListMode : QListView::IconMode);
    icons_->setFlow(style == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    // An empty size turns the fixed grid off, so each item takes its own width.
    icons_->setGridSize(style == 0 ? QSize(110, 64) : QSize());
    setCurrentWidget(icons_);
}

QAbstractItemView* TaskListView::current_view() const {
    return style_ == 3 ? static_cast<QAbstractItemView*>(details_)
                       : static_cast<QAbstractItemView*>(icons_);
}

QItemSelectionModel* TaskListView::selection() const {
    // Either view would give the same object, so callers need not ask which one is showing.
    return details_->selectionModel();
}

void TaskListView::edit_caption(int row) {
    // Column 0 is the cell edited in both views, and the visible one must open the editor.
    current_view()->edit(model_->index(row, 0));
}

} // namespace qorvex::ui
