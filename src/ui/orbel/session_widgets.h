#pragma once

// The kinds of control a session window is made of, set up alike wherever they appear.

class QLabel;
class QTableView;
class QWidget;

namespace qorvex::ui {

class EventRowsModel;

// Columns of lvTarefas ("Detalhes").
inline constexpr int kColHorario = 0;
inline constexpr int kColTarefa = 1;
inline constexpr int kColDescricao = 2;
// Columns of lvAtividades.
inline constexpr int kColAtividadeTarefa = 0;
inline constexpr int kColAtividadeStatus = 1;
inline constexpr int kColAtividadeEvento = 2;
inline constexpr int kColAtividadeHorario = 3;

// A one-text status bar that cuts long texts at the window's edge.
QLabel* status_line(const char* name, QWidget* parent);
// A read-only report list with grid lines, whole-row selection and fixed row heights.
QTableView* report_view(const char* name, EventRowsModel* model, QWidget* parent);

} // namespace qorvex::ui
