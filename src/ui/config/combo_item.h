#pragma once

// A combo box's item as an index field of a configuration record. An index the box does not offer
// (a hand-edited file) shows as no item and is kept as it was, so opening and confirming a form
// never changes a value the operator did not touch.

class QComboBox;

namespace qorvex::ui {

void set_item(QComboBox* box, int index);
void take_item(const QComboBox* box, int& field);

} // namespace qorvex::ui
