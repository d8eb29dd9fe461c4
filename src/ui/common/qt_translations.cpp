#include "ui/common/qt_translations.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace qorvex::ui {

bool load_qt_translations(QCoreApplication& app) {
    // "qt_pt_BR" brings the catalogues of the Qt modules it names with it.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qt_pt_BR"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace qorvex::ui
