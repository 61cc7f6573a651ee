#include "Biz/Launch/single_instance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace biz {

SingleInstance::SingleInstance(const QString& bundleId, QObject* parent) : QObject(parent) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    path_ = QDir(folder).filePath(QStringLiteral("%1-%2.socket").arg(bundleId).arg(::getuid()));
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::handOver(const QStringList& documents, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(path_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& document : documents) message += document.toUtf8().replace('\n', ' ') + '\n';
    message += '\n';  // the end of the list
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The first process closes once it has read the list.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by a process that is gone: no one answers on it.
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(200)) return false;
        QLocalServer::removeServer(path_);
        if (!server_->listen(path_)) return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->endsWith("\n\n") && *buffer != "\n") return;
                QStringList documents;
                for (const QByteArray& line : buffer->split('\n')) {
                    if (!line.isEmpty()) documents.push_back(QString::fromUtf8(line));
                }
                buffer->clear();
                socket->disconnectFromServer();
                emit received(documents);
            });
        }
    });
    return true;
}

}  // namespace biz
