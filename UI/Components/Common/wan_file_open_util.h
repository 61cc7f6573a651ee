// Opening a downloaded attachment or a clicked picture in another program.
// A file from a mail is the sender's, so it is handed to the desktop only
// when it is safe to:
// - it lies (after links are resolved) under one of the openable folders:
//   the program's cache (which holds the account's mail cache) and temp
//   folder, never somewhere a remote name climbed to;
// - it is whole: a caller that knows the attachment's size gives it, and a
//   file of another size opens only once the user has changed it (the
//   "QuenrakExtModifyed" mark);
// - it would not run code: ELF programs, scripts, desktop launchers,
//   Windows and Java programs, AppImages and package installers, known by
//   name, content or mode, are never opened, only shown in the file
//   manager;
// - a picture opens only as a sniffed raster type (PNG, JPEG, GIF, BMP,
//   WebP, TIFF, ICO) with the desktop's viewer for that type; a picture
//   whose name says otherwise, or one given as "data:image/...", is
//   written to a unique file of the temp folder first.
// A file of a type no application is registered for is neither marked nor
// opened. A file that opens is marked with "QuenrakExtModifyed" = "1"
// first, as the other program may change it.
//
// What reaches the desktop goes through one seam (`FileOpenDesktop`),
// which tests replace with a recorder. GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace kvm {

class FileOpenDesktop {
public:
    virtual ~FileOpenDesktop() = default;
    // Opens a file with the desktop's application for its type.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the folder holding `path` in the file manager.
    virtual bool showInFileManager(const QString& path) = 0;
    // Whether the desktop has an application registered for the file.
    virtual bool hasApplicationFor(const QString& path) = 0;
};

class WANFileOpenUtil {
public:
    enum class Result {
        Opened,
        // An executable: its folder was shown instead.
        ShownInFileManager,
        // Missing, partial, outside the openable folders, or (for a
        // picture) not a raster image.
        Refused,
    };

    // `expectedSize`: the attachment's byte length when the caller knows it.
    static Result openFile(const QString& path, std::optional<qint64> expectedSize = std::nullopt);
    // A path or a "file://" URL (percent-decoded) of a picture.
    static Result openImageFile(const QString& pathOrFileUrl);
    // A "data:image/<type>;base64,..." URL.
    static Result openDataImage(const QString& dataUrl);

    // `remoteName` reduced to one safe component under `folder`.
    static QString safeChildPath(const QString& folder, const QString& remoteName);
    // Whether the file would run code when the desktop opens it, by name,
    // content or mode: desktop entries (launchers), scripts (a "#!" first
    // line or a script type), programs and installers of any system, and
    // files with the execute bit.
    static bool isExecutableFile(const QString& path);
    // "png", "jpeg", "gif", "bmp", "webp", "tiff", "ico" from the leading
    // bytes; empty for anything else.
    static QString sniffRasterType(const QByteArray& head);

    // The folders files may open from; default: the program's cache and
    // temp folders.
    static QStringList openableFolders();
    static void setOpenableFolders(const QStringList& folders);
    // Where pictures are written before they open (a folder of the temp
    // folder).
    static QString imageTempFolder();

    static FileOpenDesktop& desktop();
    // Null: the desktop's again.
    static void setDesktop(std::shared_ptr<FileOpenDesktop> desktop);
};

}  // namespace kvm
