#include "ui/common/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>

#include "shared/system_info.h"

namespace qorvex::ui {

namespace {

constexpr int kConnectTimeoutMs = 1000;
const QByteArray kRaiseMessage = QByteArrayLiteral("5120\n");
const QByteArray kStopMessage = QByteArrayLiteral("STOP\n");

} // namespace

SingleInstance::SingleInstance(const QString& program, const QString& data_folder, QObject* parent)
    : QObject(parent) {
    // The folder as typed and with or without its last "/" is the same folder.
    const QString folder = QDir::cleanPath(QDir(data_folder).absolutePath());
    const QByteArray key = (QString::fromStdString(f_UsuarioLogado()) + u'\n' + folder).toUtf8();
    name_ = program + u'-' +
            QString::fromLatin1(
                QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    return;
                }
                const QByteArray line = socket->readLine();
                if (line == kRaiseMessage) {
                    emit raiseRequested();
                } else if (line == kStopMessage) {
                    emit stopRequested();
                }
            });
        }
    });
}

bool SingleInstance::tell_running_instance(Request request) {
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(request == Request::stop ? kStopMessage : kRaiseMessage);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::claim() {
    // Two programs started at the same moment must not both find no server and both listen: the
    // check and the listen happen under one lock file.
    QLockFile lock(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
    lock.lock();
    if (tell_running_instance(Request::raise)) {
        return false;
    }
    // A socket file left by an instance that crashed answers no one; it goes.
    QLocalServer::removeServer(name_);
    // A socket that cannot be made (no temporary folder) must not keep the operator from the
    // window: this instance goes on without hand-over.
    server_.listen(name_);
    return true;
}

} // namespace qorvex::ui
