#pragma once

// One window of a desktop program per data folder and user. The first instance listens on a local
// socket named after the program, the user and the data folder; a later one connects, sends
// "5120" (the message that asks the running window to come forward) and leaves. A program that
// wants to bring its window forward connects to raiseRequested(); one that does not simply leaves
// the signal unconnected. A program may also ask the running one to end ("STOP",
// stopRequested()). The socket accepts only the same user.

#include <QLocalServer>
#include <QObject>
#include <QString>

namespace qorvex::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    SingleInstance(const QString& program, const QString& data_folder, QObject* parent = nullptr);

    enum class Request { raise, stop };

    // True when this process is now the one instance (it listens from here on). False when
    // another instance answered and was told "5120".
    bool claim();

    // Tells the running instance, when there is one; true when it answered.
    bool tell_running_instance(Request request);

    const QString& server_name() const { return name_; }

signals:
    void raiseRequested();
    void stopRequested();

private:
    QString name_;
    QLocalServer server_;
};

} // namespace qorvex::ui
