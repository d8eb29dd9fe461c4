#pragma once

// Qt's own texts (the file and print dialogs, the edit menu of text fields, the standard buttons)
// in the programs' language: Portuguese, whatever the session's locale, like every other text.

#include <QCoreApplication>

namespace qorvex::ui {

// Installs Qt's Brazilian Portuguese translation into the application. False when its files are
// not installed; Qt's texts then stay in English.
bool load_qt_translations(QCoreApplication& app);

} // namespace qorvex::ui
