// A file dropped or pasted into an editor, as an asset the compose window
// hands on: one that already exists on disk, or one made from text. A file
// made from text is written under "<caches>/<bundle id>/temp/" with a name
// reduced to one safe path component (a pasted name cannot reach outside
// the folder or replace a hidden file), readable by the user alone (0600;
// the folder 0700), in the background and atomically. GUI thread, apart from
// the write.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

namespace zorvel {

// What the compose window needs of a file or image it adds to a mail.
class WANAsset {
public:
    virtual ~WANAsset() = default;
    virtual QString localUrl() const = 0;
    virtual QString thumbnailUrl() const { return localUrl(); }
    virtual QString resourceName() const = 0;
    virtual qint64 byteSize() const = 0;
    virtual bool isEmbedded() const { return false; }
    virtual int width() const { return 0; }
    virtual int height() const { return 0; }
    virtual QString thumbnailPath() const { return {}; }
    virtual QByteArray contentData() const = 0;
    virtual QByteArray thumbnail() const { return {}; }
    virtual QString localPath() const = 0;
    virtual QString fileName() const { return resourceName(); }
};

class WANWebKitFile final : public WANAsset {
public:
    // A file that already exists.
    WANWebKitFile(QString name, qint64 size, QString path);
    // A file made from `text`, written in the background under
    // `cachesFolder` (the user's caches folder of the program when empty).
    static std::shared_ptr<WANWebKitFile> withData(const QString& name, qint64 size, const QString& text,
                                                   const QString& cachesFolder = {});

    // Writes the text to localPath; `written` (optional) hears the result on
    // the writing thread.
    void startLoad(const QString& text, std::function<void(bool)> written = {});

    QString localUrl() const override;
    QString resourceName() const override { return fileName_; }
    qint64 byteSize() const override { return size_; }
    QByteArray contentData() const override;
    QString localPath() const override { return localPath_; }
    QString fileName() const override { return fileName_; }
    const QString& tempDir() const { return tempDir_; }
    const QString& url() const { return url_; }

    // Kept, never run.
    std::function<void()> onLoad;

    // One path component for a name from outside.
    static QString safeName(const QString& name);
    // Writes `bytes` to `path` through a temporary file in the same folder
    // (made 0700 when missing), the file 0600; false when any step fails.
    static bool writePrivateFile(const QString& path, const QByteArray& bytes);

private:
    WANWebKitFile() = default;

    QString fileName_;
    qint64 size_ = 0;
    QString url_;
    QString localPath_;
    QString tempDir_;
};

}  // namespace zorvel
