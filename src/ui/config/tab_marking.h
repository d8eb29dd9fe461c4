#pragma once

// Active-tab marking of the configuration forms: the caption of the page in front is shown
// between "[" and "]", so the operator sees at once which page of several rows of tabs is open.

#include <QString>

class QTabWidget;

namespace qorvex::ui {

// Marks the page in front now and keeps the marking as pages change or the mouse moves over the
// tabs.
void mark_active_tab(QTabWidget* tabs);

// The caption with and without the marking ("[Tarefas]" and "Tarefas").
QString marked_caption(const QString& caption);
QString unmarked_caption(const QString& caption);

} // namespace qorvex::ui
