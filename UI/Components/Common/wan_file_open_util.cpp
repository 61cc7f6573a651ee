/*
 * Decides whether a file or picture may be handed to the desktop, and in which form. Ordinary
 * files must lie under an openable folder and are opened, shown in their folder when they look
 * like programs, or refused. Pictures are judged by their leading bytes: one whose name agrees is
 * opened in place, while others, and decoded data URLs, are first written under a fresh name with
 * a matching extension. Calls to the desktop go through one replaceable object, and the openable
 * folders can be replaced too; both settings are process-wide.
 */
#include "UI/Components/Common/wan_file_open_util.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/xdg_applications.h"
#include "driver/cache/safe_path_component.h"

namespace kvm {

namespace {

Q_LOGGING_CATEGORY(lcFileOpen, "quenrak.fileopen")

class SystemDesktop final : public FileOpenDesktop {
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    bool showInFileManager(const QString& path) override {
        // The folder's handler is the file manager; the file is not touched.
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    }
    bool hasApplicationFor(const QString& path) override { return !attachment::applicationsForFile(path).isEmpty(); }
};

// Null until setDesktop installs one; desktop() then falls back to its own system object.
std::shared_ptr<FileOpenDesktop>& installedDesktop() {
    static std::shared_ptr<FileOpenDesktop> desktop;
    return desktop;
}

// No value means the default folder. setOpenableFolders stores only non-empty lists, so an empty
// list goes back to the default rather than forbidding everything.
std::optional<QStringList>& configuredFolders() {
    static std::optional<QStringList> folders;
    return folders;
}

// The temp folder stands in when the platform names no cache location, and a fixed name when the
// application has none, so the result has a last component of its own.
QString programCacheFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    const QString name = QCoreApplication::applicationName();
    return base + u'/' + (name.isEmpty() ? QStringLiteral("quenrak") : name);
}

// Types whose default handler runs what the file says, or installs it.
// Subtypes are caught through `inherits` (text/x-python inherits
// application/x-executable-script in shared-mime-info, for example).
const char* const kProgramTypes[] = {
    "application/x-desktop",
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-executable-script",
    "application/x-perl",
    "application/x-ruby",
    "text/x-python",
    "text/x-python3",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-ms-shortcut",
    "application/x-msi",
    "application/vnd.microsoft.portable-executable",
    "application/x-bat",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-java",
    "application/x-appimage",
    "application/vnd.appimage",
    "application/x-deb",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/x-flatpak",
    "application/vnd.flatpak.ref",
    "application/x-sh",
    "application/javascript",
    "application/x-powershell",
};

// Extensions that run code on some desktop, whether or not this machine's
// type database knows them.
const char* const kProgramExtensions[] = {
    "desktop", "sh",  "bash", "zsh", "csh", "ksh",  "fish",     "py",      "pyw", "pl",  "rb",
    "php",     "run", "bin",  "appimage", "exe", "com", "bat", "cmd", "scr", "pif", "msi",
    "jar",     "jnlp", "class", "js", "vbs", "ps1", "lnk", "deb", "rpm", "flatpakref", "command",
    "app",     "elf", "so",   "out",
};

bool isProgramType(const QMimeType& type) {
    if (!type.isValid()) return false;
    for (const char* name : kProgramTypes) {
        // inherits() is also true for the type itself, so the table needs no separate equality
        // test.
        if (type.inherits(QString::fromLatin1(name))) return true;
    }
    return false;
}

// Resolved links and "..": the real place of an existing path.
QString realPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

// Both sides are resolved first, so a link inside the folder that points outside is judged by its
// target. A path that does not exist resolves to an empty string and is rejected.
bool isUnderOpenableFolder(const QString& path) {
    const QString file = realPath(path);
    if (file.isEmpty()) return false;
    for (const QString& folder : WANFileOpenUtil::openableFolders()) {
        const QString root = realPath(folder);
        // The added slash keeps a sibling out: with root /cache/app, the file /cache/app2/x does
        // not match, while /cache/app/x does.
        if (!root.isEmpty() && file.startsWith(root + u'/')) return true;
    }
    return false;
}

bool markOpened(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    // Flags of 0 create the attribute or replace an existing one, so opening a file again is no
    // error. A file system without extended attributes fails here and is logged.
    if (::setxattr(file.constData(), string::kModifiedAttribute, "1", 1, 0) == 0) return true;
    qCCritical(lcFileOpen, "setxattr(QuenrakExtModified, %s) error %s", file.constData(), std::strerror(errno));
    return false;
}

// Gives an empty array when the file cannot be opened, which sniffRasterType reports as no known
// type. The default of 64 bytes covers every signature tested in this program unit.
QByteArray headOf(const QString& path, qint64 size = 64) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(size);
}

// The extensions a raster type may carry for its viewer to be chosen right.
QStringList extensionsOf(const QString& type) {
    if (type == QLatin1String("jpeg")) return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")};
    if (type == QLatin1String("tiff")) return {QStringLiteral("tif"), QStringLiteral("tiff")};
    return {type};
}

// Writes `bytes` to a new file of its own in the picture folder, whole
// (the name appears only once everything is written).
QString writeUniqueImage(const QByteArray& bytes, const QString& type) {
    const QString folder = WANFileOpenUtil::imageTempFolder();
    if (!QDir().mkpath(folder)) return {};
    // The folder is narrowed to its owner before any picture is written into it.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = folder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'.' +
                         extensionsOf(type).first();
    QSaveFile file(path);
    // The tests run in order, so a short write never reaches commit(), and QSaveFile then drops
    // its temporary file instead of leaving half a picture under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) return {};
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

WANFileOpenUtil::Result openRaster(const QString& path, const QString& type) {
    if (!WANFileOpenUtil::desktop().openUrl(QUrl::fromLocalFile(path))) {
        qCInfo(lcFileOpen) << "the desktop opened no viewer for a picture of type" << type;
    }
    return WANFileOpenUtil::Result::Opened;
}

}  // namespace

// An installed object is looked up on every call, so a replacement takes effect at once. The
// reference must not be kept across setDesktop, which may destroy the object behind it.
FileOpenDesktop& WANFileOpenUtil::desktop() {
    static SystemDesktop system;
    if (auto& desktop = installedDesktop()) return *desktop;
    return system;
}

void WANFileOpenUtil::setDesktop(std::shared_ptr<FileOpenDesktop> desktop) { installedDesktop() = std::move(desktop); }

QStringList WANFileOpenUtil::openableFolders() {
    if (configuredFolders()) return *configuredFolders();
    // The program's cache holds the account caches and the temp folder.
    return {programCacheFolder()};
}

void WANFileOpenUtil::setOpenableFolders(const QStringList& folders) {
    if (folders.isEmpty()) configuredFolders().reset();
    else configuredFolders() = folders;
}

// Sits below the first openable folder, so pictures written here also pass the folder test if
// their path comes back to openImageFile.
QString WANFileOpenUtil::imageTempFolder() {
    const QStringList folders = openableFolders();
    return (folders.isEmpty() ? programCacheFolder() : folders.first()) + QStringLiteral("/temp/openedImages");
}

// Only the last component is cleaned, by wan::SafePathComponent; `folder` is used as it stands and
// must come from the program itself.
QString WANFileOpenUtil::safeChildPath(const QString& folder, const QString& remoteName) {
    return folder + u'/' + QString::fromStdString(wan::SafePathComponent(remoteName.toStdString()));
}

// Returns an empty string for anything that is not one of these raster formats; SVG, being text,
// is among those.
QString WANFileOpenUtil::sniffRasterType(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("png");
    if (head.startsWith("\xff\xd8\xff")) return QStringLiteral("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return QStringLiteral("gif");
    // Two letters alone could begin ordinary text, so a minimum length is asked for as well.
    if (head.startsWith("BM") && head.size() >= 14) return QStringLiteral("bmp");
    // RIFF is a container that other formats use too, so the form name at bytes 8 to 11 has to be
    // checked.
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP") return QStringLiteral("webp");
    // The explicit length keeps the zero bytes in the pattern. Without it the text would end at
    // the first zero, and the icon pattern below would become empty and match every input.
    if (head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))) {
        return QStringLiteral("tiff");
    }
    if (head.startsWith(QByteArray("\0\0\1\0", 4)) && head.size() >= 6) return QStringLiteral("ico");
    return {};
}

// Any one sign is enough, and the cheap tests on name and permissions come before those that read
// the file. Name and content are tested separately because either can point to a program while the
// other looks harmless.
bool WANFileOpenUtil::isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    for (const char* extension : kProgramExtensions) {
        if (suffix == QLatin1String(extension)) return true;
    }
    if (info.isFile() && info.isExecutable()) return true;
    const QMimeDatabase types;
    // Several types can claim the same file name, so each candidate is tested and not just the
    // preferred one.
    for (const QMimeType& type : types.mimeTypesForFileName(info.fileName())) {
        if (isProgramType(type)) return true;
    }
    const QByteArray head = headOf(path);
    // The literal is split because E is a hex digit: joined, the escape would swallow it and no
    // longer mean the byte 0x7f.
    if (head.startsWith("\x7f" "ELF") || head.startsWith("#!") || head.startsWith("MZ") ||
        head.startsWith("\xca\xfe\xba\xbe")) {
        return true;
    }
    // Leading white space is skipped, so blank lines before the group header do not hide a desktop
    // entry.
    if (head.trimmed().startsWith("[Desktop Entry]")) return true;
    // Matching by content alone ignores the extension, so a script renamed to look like a text
    // file is still judged by its bytes.
    return isProgramType(types.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

// The order matters: existence and folder come first, then size, then the program test, and only a
// file that passes them all is marked and opened. Without an expected size the size test is
// skipped.
WANFileOpenUtil::Result WANFileOpenUtil::openFile(const QString& path, std::optional<qint64> expectedSize) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists() || !info.isFile()) return Result::Refused;
    if (!isUnderOpenableFolder(path)) {
        qCWarning(lcFileOpen) << "a file outside the program's folders is not opened";
        return Result::Refused;
    }
    // A download still being written has another size; a file the user has
    // changed since it opened may have one.
    if (expectedSize && info.size() != *expectedSize && !string::isFileAtPathModified(path)) {
        return Result::Refused;
    }
    // From here on the resolved path is used, so the program test and the desktop see the same
    // target and not the name of a link.
    const QString file = realPath(path);
    if (isExecutableFile(file)) {
        desktop().showInFileManager(file);
        return Result::ShownInFileManager;
    }
    if (!desktop().hasApplicationFor(file)) return Result::Refused;
    // A failure to mark is only logged; the file is opened all the same.
    markOpened(file);
    desktop().openUrl(QUrl::fromLocalFile(file));
    return Result::Opened;
}

WANFileOpenUtil::Result WANFileOpenUtil::openImageFile(const QString& pathOrFileUrl) {
    QString path = pathOrFileUrl;
    if (path.startsWith(QLatin1String("file://")) && path.size() > 7) {
        path = QUrl::fromPercentEncoding(path.mid(7).toUtf8());
    }
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !isUnderOpenableFolder(path)) return Result::Refused;
    const QString file = realPath(path);
    const QString type = sniffRasterType(headOf(file));
    if (type.isEmpty()) return Result::Refused;
    // JPEG bytes in photo.jpg open in place, while the same bytes in photo.png are copied to a new
    // .jpg file. A picture with its execute permission set is copied too, and the copy gets only
    // owner read and write.
    if (extensionsOf(type).contains(info.suffix().toLower()) && !isExecutableFile(file)) return openRaster(file, type);
    // A name that says otherwise would choose another program: the bytes
    // go to a file named by what they are.
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) return Result::Refused;
    const QString copy = writeUniqueImage(source.readAll(), type);
    if (copy.isEmpty()) return Result::Refused;
    return openRaster(copy, type);
}

// Accepts only the base64 form, such as "data:image/png;base64," followed by the data. Everything
// before the first comma is the header, and a URL without a comma is refused.
WANFileOpenUtil::Result WANFileOpenUtil::openDataImage(const QString& dataUrl) {
    if (!dataUrl.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive)) return Result::Refused;
    const qsizetype comma = dataUrl.indexOf(u',');
    if (comma < 0) return Result::Refused;
    const QString header = dataUrl.left(comma);
    if (!header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return Result::Refused;
    // By default Qt skips characters outside the base64 alphabet; this option makes them an error,
    // so damaged data is refused instead of being decoded into something else.
    const auto decoded = QByteArray::fromBase64Encoding(dataUrl.mid(comma + 1).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return Result::Refused;
    // The declared type is the sender's word; the bytes decide.
    const QString type = sniffRasterType(decoded.decoded.left(64));
    if (type.isEmpty()) return Result::Refused;
    // The extension comes from the sniffed type: a URL declaring image/png around GIF bytes ends
    // up in a .gif file.
    const QString path = writeUniqueImage(decoded.decoded, type);
    if (path.isEmpty()) return Result::Refused;
    return openRaster(path, type);
}

}  // namespace kvm
