#pragma once

// The "OK" / "Cancelar" row of the desktop programs' dialogs (btOk accepts, the cancel button,
// btCancel unless the form calls it otherwise, rejects).

class QDialog;
class QDialogButtonBox;

namespace qorvex::ui {

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog, const char* cancel_name = "btCancel");

} // namespace qorvex::ui
