#include "Biz/Launch/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "Biz/System/system_util.h"

namespace biz {

namespace {

// The process listening at the other end of a connected socket (0: not
// known, as for one of another pid namespace).
qint64 listenerOf(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
        return 0;
    }
    return peer.pid;
}

// Whether a first copy that listens is still there to read what it is
// sent. The kernel still takes connections on the socket of one that was
// killed or crashed until its last thread has closed it, which for a big
// process comes a while after its main thread ended; none of them is ever
// read.
bool running(qint64 listener) { return listener <= 0 || !processEnding(listener); }

}  // namespace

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
    const qint64 first = listenerOf(socket);
    if (!running(first)) return false;
    QByteArray message;
    for (const QString& document : documents) message += document.toUtf8().replace('\n', ' ') + '\n';
    message += '\n';  // the end of the list
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // The first process closes once it has read the list; one that ended
    // meanwhile took nothing, and this process starts in its place.
    socket.waitForDisconnected(timeoutMs);
    return running(first);
}

bool SingleInstance::listen() {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path_)) {
        // A socket left by a process that is gone or on its way out: no one
        // answers on it.
        QLocalSocket probe;
        probe.connectToServer(path_);
        if (probe.waitForConnected(200) && running(listenerOf(probe))) return false;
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
