/*
 * Represents a file on disk as an asset and makes new ones from text. Such an asset is returned at
 * once while a pool thread writes its file, so its path can be known before the file exists. The
 * private write used there is a static helper that needs no asset and reports failure only by its
 * result.
 */
#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>

#include "Infrastructure/Shell/app_folders.h"
#include "ZorvelSDK-Depends/common/util/file_utils.h"

namespace zorvel {

namespace {

QString programCachesFolder() {
    const QString name = QCoreApplication::applicationName();
    // A program that has set no application name still gets a folder of its own.
    return biz::cacheFolder(name.isEmpty() ? QStringLiteral("quenrak") : name);
}

}  // namespace

WANWebKitFile::WANWebKitFile(QString name, qint64 size, QString path)
    : fileName_(std::move(name)), size_(size), localPath_(std::move(path)) {}

std::shared_ptr<WANWebKitFile> WANWebKitFile::withData(const QString& name, qint64 size, const QString& text,
                                                       const QString& cachesFolder) {
    auto file = std::shared_ptr<WANWebKitFile>(new WANWebKitFile());
    // The asset keeps the name and size as given; only the path uses the safe name.
    file->fileName_ = name;
    file->size_ = size;
    const QString caches = cachesFolder.isEmpty() ? programCachesFolder() : cachesFolder;
    file->tempDir_ = caches + QStringLiteral("/temp");
    file->localPath_ = file->tempDir_ + QLatin1Char('/') + safeName(name);
    // Comes after the path is set, since the load copies it.
    file->startLoad(text);
    return file;
}

QString WANWebKitFile::safeName(const QString& name) {
    return QString::fromStdString(zorvel::FileUtils::safePathComponent(name.toStdString()));
}

bool WANWebKitFile::writePrivateFile(const QString& path, const QByteArray& bytes) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    // `mkpath` leaves the mode to the process's umask, so it is narrowed here. This also changes a
    // folder that already existed, so pass only paths in folders the program owns.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The bytes go to a temporary file that replaces `path` at commit. Each return before that
    // drops it and leaves a file already at `path` as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Before any byte is written: the temporary file is the user's alone.
    if (!file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) return false;
    // A short write, as on a full disk, counts as failure.
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

void WANWebKitFile::startLoad(const QString& text, std::function<void(bool)> written) {
    const QString path = localPath_;
    const QByteArray bytes = text.toUtf8();
    // The task holds copies and not `this`, so the asset may be destroyed before the write ends.
    // `written` runs on the pool thread and must not touch widgets.
    QThreadPool::globalInstance()->start([path, bytes, written = std::move(written)] {
        const bool ok = writePrivateFile(path, bytes);
        if (written) written(ok);
    });
}

QString WANWebKitFile::localUrl() const { return QUrl::fromLocalFile(localPath_).toString(QUrl::FullyEncoded); }

QByteArray WANWebKitFile::contentData() const {
    // Empty until the background write has committed.
    QFile file(localPath_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace zorvel
