// One running program per user: the first process listens on a local
// socket in $XDG_RUNTIME_DIR named for the bundle id and the user; a later
// one hands its documents (mail links, .eml paths) over to it and exits
// before it starts anything else. Only the user may connect.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace biz {

class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(const QString& bundleId, QObject* parent = nullptr);
    ~SingleInstance() override;
    QString socketPath() const { return path_; }

    // Hands `documents` to a running first process; true when one took
    // them (within `timeoutMs`).
    bool handOver(const QStringList& documents, int timeoutMs = 1000) const;
    // Becomes the first process; false when the socket cannot be made.
    bool listen();

signals:
    // A later process's documents (empty: it was only started again).
    void received(const QStringList& documents);

private:
    QString path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace biz
