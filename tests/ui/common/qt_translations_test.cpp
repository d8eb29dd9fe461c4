// Qt's own texts in the programs: the edit menu of a text field and a standard button speak
// Portuguese once the translation is loaded.
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <memory>

#include <gtest/gtest.h>

#include "ui/common/qt_translations.h"

namespace qorvex::test {
namespace {

QStringList menu_texts(QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator()) {
            out << action->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        }
    }
    return out;
}

TEST(QtTranslations, EditMenuAndStandardButtonsArePortuguese) {
    ASSERT_TRUE(ui::load_qt_translations(*qApp));
    QLineEdit edit;
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = menu_texts(*menu);
    EXPECT_TRUE(texts.contains(QStringLiteral("Desfazer"))) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Selecionar tudo")))
        << texts.join(", ").toStdString();
    for (const char* english : {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"}) {
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english;
    }
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancelar"));
}

} // namespace
} // namespace qorvex::test
