/*
 * Shows an int field as a combo box selection and reads it back, with -1 meaning no selection.
 */
#include "ui/config/combo_item.h"

#include <QComboBox>

namespace qorvex::ui {

void set_item(QComboBox* box, int index) {
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

void take_item(const QComboBox* box, int& field) {
    if (box->currentIndex() >= 0) {
        field = box->currentIndex();
    }
}

} // namespace qorvex::ui
