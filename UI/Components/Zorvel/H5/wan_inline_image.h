// A picture pasted or dropped into an editor, as a PNG file handed to the
// core as an embedded asset. Files go under "inlineImage/" of the
// program's data folder when the editor keeps its inline pictures (a
// signature's), else of its temporary folder. A persisted copy's file is
// named by its content (a hash of the bytes before the name), so two
// pictures of the same name never replace one another; the asset keeps the
// picture's own name. Names from a page pass as one safe path component.
// Files are written 0600 in a 0700 folder. Nothing here deletes a file.
//
// Threads: made on the GUI thread; the members only read the fields and
// the file.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

namespace zorvel {

class WANInlineImage final : public WANAsset {
public:
    struct Folders {
        QString persistent;  // ".../inlineImage" of the data folder
        QString temporary;   // ".../inlineImage" of the temporary folder
    };
    static Folders defaultFolders(const QString& bundleId);

    // The picture in `data` as "<base name>.png" (the extension argument is
    // not used: every picture becomes a PNG). Data that is no picture
    // writes nothing and gives size 0.
    static std::shared_ptr<WANInlineImage> fromData(const QByteArray& data, const QString& baseName,
                                                    const QString& extension, bool persist, const Folders& folders);
    // As `fromData`, at twice the size in each direction; PDF data gives
    // its first page.
    static std::shared_ptr<WANInlineImage> fromPDFData(const QByteArray& data, const QString& baseName,
                                                       const QString& extension, bool persist,
                                                       const Folders& folders);
    // The largest picture file `fromPath` copies into the persistent folder.
    static constexpr qint64 kMaxKeptBytes = 200LL * 1024 * 1024;

    // An existing file: used where it is, or, with `persist`, copied into
    // the persistent folder; none when `persist` and the file is larger
    // than `kMaxKeptBytes` (the picture is refused, not kept in part).
    static std::shared_ptr<WANInlineImage> fromPath(const QString& path, bool persist, const Folders& folders);

    QString localUrl() const override;
    QString thumbnailUrl() const override { return {}; }
    QString resourceName() const override { return fileName_; }
    qint64 byteSize() const override { return size_; }
    bool isEmbedded() const override { return true; }
    QString thumbnailPath() const override { return {}; }
    QByteArray contentData() const override;
    QByteArray thumbnail() const override { return {}; }
    QString localPath() const override { return localPath_; }
    QString fileName() const override { return fileName_; }
    qint32 size() const { return size_; }

    // The name a persisted copy of `bytes` named `fileName` is stored under.
    static QString persistedName(const QByteArray& bytes, const QString& fileName);

private:
    static std::shared_ptr<WANInlineImage> fromImage(const QByteArray& png, const QString& baseName, bool persist,
                                                     const Folders& folders);

    qint32 size_ = 0;
    QString localPath_;
    QString fileName_;
};

}  // namespace zorvel
