#include "UI/Components/Zorvel/Attachment/attachment_opener.h"

#include <sys/xattr.h>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Zorvel/Attachment/xdg_applications.h"

namespace kvm::attachment {

namespace {

class DesktopOpener final : public AttachmentOpener {
public:
    bool openFile(const QString& path) override {
        markFileOpened(path);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }
    bool openFileWithApplication(const QString& path, const QString& desktopEntry) override {
        markFileOpened(path);
        return launchDesktopEntry(desktopEntry, path);
    }
};

std::shared_ptr<AttachmentOpener>& installed() {
    static std::shared_ptr<AttachmentOpener> opener;
    return opener;
}

// Types whose default handler runs what the file says. Subtypes are caught
// through `inherits` (text/x-python inherits application/x-executable-script
// in shared-mime-info, for example).
const char* const kLaunchableTypes[] = {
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
const char* const kLaunchableExtensions[] = {
    "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "py", "pyw", "pl", "rb", "php", "run", "bin",
    "appimage", "exe", "com", "bat", "cmd", "scr", "pif", "msi", "jar", "jnlp", "js", "vbs", "ps1", "lnk",
    "deb", "rpm", "flatpakref", "command", "app",
};

bool isLaunchableType(const QMimeType& type) {
    if (!type.isValid()) return false;
    for (const char* name : kLaunchableTypes) {
        if (type.inherits(QString::fromLatin1(name))) return true;
    }
    return false;
}

}  // namespace

AttachmentOpener& attachmentOpener() {
    static DesktopOpener desktop;
    if (auto& opener = installed()) return *opener;
    return desktop;
}

void setAttachmentOpener(std::shared_ptr<AttachmentOpener> opener) { installed() = std::move(opener); }

bool isLaunchableFile(const QString& path) {
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    for (const char* extension : kLaunchableExtensions) {
        if (suffix == QLatin1String(extension)) return true;
    }
    if (info.isFile() && info.isExecutable()) return true;
    const QMimeDatabase types;
    for (const QMimeType& type : types.mimeTypesForFileName(info.fileName())) {
        if (isLaunchableType(type)) return true;
    }
    if (isLaunchableType(types.mimeTypeForFile(info, QMimeDatabase::MatchContent))) return true;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray head = file.read(64);
        // Scripts and launchers whatever their name says.
        if (head.startsWith("#!") || head.startsWith("\x7f" "ELF") || head.startsWith("MZ")) return true;
        if (head.trimmed().startsWith("[Desktop Entry]")) return true;
    }
    return false;
}

bool markFileOpened(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    return ::setxattr(file.constData(), kvm::string::kModifiedAttribute, "1", 1, 0) == 0;
}

}  // namespace kvm::attachment
