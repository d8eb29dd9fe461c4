#pragma once

// The "OK" / "Cancelar" row of the desktop programs' dialogs (btOk accepts, btCancel rejects).

class QDialog;
class QDialogButtonBox;

namespace qorvex::ui {

QDialogButtonBox* ok_cancel_buttons(QDialog* dialog);

} // namespace qorvex::ui
