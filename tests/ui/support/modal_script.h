#pragma once

// Answers the modal windows a test's action opens, in order: each step gets the modal widget and
// answers it (a click, a key, typing). The texts of the message windows met on the way are kept,
// so a test checks what the operator was told. A modal window with no step left is rejected and
// fails the test, so a forgotten question never hangs the run.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

namespace qorvex::test {

using ModalStep = std::function<void(QWidget* modal)>;

class ModalScript {
public:
    explicit ModalScript(std::vector<ModalStep> steps);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // "lbMensagem" of every message window met, in order.
    const QStringList& messages() const { return messages_; }
    // Window titles of every modal met, in order.
    const QStringList& titles() const { return titles_; }
    bool finished() const { return next_ == steps_.size(); }

private:
    void poll();

    std::vector<ModalStep> steps_;
    std::size_t next_ = 0;
    QWidget* answering_ = nullptr;
    QStringList messages_;
    QStringList titles_;
    QTimer timer_;
};

// Clicks the child button of that object name.
ModalStep click(const char* button);
// Sends the key to the modal window.
ModalStep key(Qt::Key k);
// Types text into the child line edit of that object name (any when name is empty), then clicks
// the button (presses Return when the name is empty).
ModalStep type_and_click(const char* edit, const QString& text, const char* button);

} // namespace qorvex::test
