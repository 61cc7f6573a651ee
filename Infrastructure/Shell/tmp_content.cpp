/*
 * Seals a text and writes it to a file on a single background thread. A save copies the installed
 * sealer under a lock and queues a job; the job seals the bytes and replaces the file named by the
 * key's digest. The sealer must be installed before the first save, as earlier ones are dropped.
 */
#include "Infrastructure/Shell/tmp_content.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QThreadPool>

#include "Infrastructure/Shell/app_folders.h"

namespace biz {

namespace {

// One thread: the writes run in the order they were asked for.
QThreadPool& tmpContentQueue() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("com.marvex.quenrak.tmp.content.queue"));
        // More threads could let an older save of the same key finish after a newer one and
        // overwrite it.
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

struct SealerSlot {
    QMutex mutex;
    TmpContentSealer sealer;
};
SealerSlot& sealerSlot() {
    static auto* const slot = new SealerSlot;
    return *slot;
}

// Errors show up only in commit: after a failed write it fails too, and the file from the previous
// save stays as it was.
void write(const QString& folder, const QString& path, const QByteArray& bytes) {
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    file.commit();
}

// Gives 32 hexadecimal digits, so a key with slashes or odd characters still makes a plain file
// name.
QString fileNameOf(const QString& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
}

}  // namespace

void installTmpContentSealer(TmpContentSealer sealer) {
    SealerSlot& slot = sealerSlot();
    QMutexLocker lock(&slot.mutex);
    slot.sealer = std::move(sealer);
}

void saveTmpContent(const QString& folder, const QString& key, const QString& content) {
    if (key.isEmpty() || content.isEmpty()) return;
    TmpContentSealer sealer;
    {
        SealerSlot& slot = sealerSlot();
        QMutexLocker lock(&slot.mutex);
        // The job gets its own copy, so the lock is not held while sealing, and a sealer installed
        // later affects only later saves.
        sealer = slot.sealer;
    }
    if (!sealer) return;
    const QString path = QDir(folder).filePath(fileNameOf(key));
    const QByteArray plain = content.toUtf8();
    tmpContentQueue().start([folder, path, plain, sealer = std::move(sealer)] {
        const QByteArray sealed = sealer(plain);
        if (!sealed.isEmpty()) write(folder, path, sealed);
    });
}

void saveTmpContent(const QString& key, const QString& content) {
    QString bundleId = QCoreApplication::applicationName();
    if (bundleId.isEmpty()) bundleId = QStringLiteral("quenrak");
    saveTmpContent(applicationTmpDir(bundleId), key, content);
}

void flushTmpContent() { tmpContentQueue().waitForDone(); }

}  // namespace biz
