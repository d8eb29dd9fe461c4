#pragma once

// lvTarefas: one list of tasks shown four ways (large icons, small icons, list, details). The
// details view is a tree view with the columns; the other three are one list view in its icon
// and list modes. Both show the same model with one selection, so a switch keeps the selection.

#include <QStackedWidget>

class QAbstractItemView;
class QListView;
class QStandardItemModel;
class QTreeView;
class QItemSelectionModel;
class QModelIndex;

namespace qorvex::ui {

class TaskListView : public QStackedWidget {
    Q_OBJECT
public:
    TaskListView(QStandardItemModel* model, QWidget* parent = nullptr);

    // 0 large icons, 1 small icons, 2 list, 3 details.
    void set_view_style(int style);
    int view_style() const { return style_; }

    QTreeView* details() const { return details_; }
    QListView* icons() const { return icons_; }
    QAbstractItemView* current_view() const;
    QItemSelectionModel* selection() const;
    // Starts editing the caption of the row (rename in place).
    void edit_caption(int row);

signals:
    void rowActivated(int row);
    void headerClicked(int column);

private:
    QStandardItemModel* model_;
    QTreeView* details_;
    QListView* icons_;
    int style_ = 3;
};

} // namespace qorvex::ui
