/*
 * Polls for the active modal window on a timer and hands each newly met one to the next scripted
 * step. A modal dialog runs its own event loop, in which the timer keeps firing, so a step can act
 * while the code that opened the dialog is still waiting inside it. The factory functions at the
 * end build steps that capture names now and look the controls up when the window is there.
 */
#include "support/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace qorvex::test {

ModalScript::ModalScript(std::vector<ModalStep> steps) : steps_(std::move(steps)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

ModalScript::~ModalScript() {
    timer_.stop();
}

void ModalScript::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // One step per window: a step's answer may leave the window open for a moment.
    if (modal == nullptr || modal == answering_ || !modal->isVisible()) {
        return;
    }
    // Marked before the step runs: a step that lets events through can re-enter poll, which must
    // not spend a second step on this window.
    answering_ = modal;
    titles_.push_back(modal->windowTitle());
    if (auto* label = modal->findChild<QLabel*>(QStringLiteral("lbMensagem"))) {
        messages_.push_back(label->text());
    }
    // The step may close and delete the window; the guarded pointer turns null then instead of
    // dangling.
    const QPointer<QWidget> guard(modal);
    if (next_ < steps_.size()) {
        steps_[next_++](modal);
    } else {
        ADD_FAILURE() << "unexpected modal window: " << modal->windowTitle().toStdString() << " "
                      << (messages_.empty() ? "" : messages_.back().toStdString());
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        }
    }
    // Forgetting a closed window lets the same dialog, shown again, count as a new one.
    if (guard.isNull() || !guard->isVisible()) {
        answering_ = nullptr;
    }
}

ModalStep click(const char* button) {
    return [name = QString::fromLatin1(button)](QWidget* modal) {
        auto* b = modal->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    };
}

ModalStep key(Qt::Key k) {
    return [k](QWidget* modal) { QTest::keyClick(modal, k); };
}

ModalStep type_and_click(const char* edit, const QString& text, const char* button) {
    const ModalStep then = *button != '\0' ? click(button) : key(Qt::Key_Return);
    return [edit_name = QString::fromLatin1(edit), text, then](QWidget* modal) {
        auto* line = edit_name.isEmpty() ? modal->findChild<QLineEdit*>()
                                         : modal->findChild<QLineEdit*>(edit_name);
        ASSERT_NE(line, nullptr) << edit_name.toStdString();
        line->setFocus();
        // With the old text selected, the first typed character replaces it.
        line->selectAll();
        QTest::keyClicks(line, text);
        then(modal);
    };
}

} // namespace qorvex::test
