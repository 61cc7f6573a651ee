#include "UI/Components/Zorvel/Attachment/attachment_opener.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/xdg_applications.h"

namespace kvm::attachment {

namespace {

class DesktopOpener final : public AttachmentOpener {
public:
    bool openFile(const QString& path) override {
        // A file of a type no application is registered for is neither
        // marked nor handed on.
        if (!QFileInfo(path).isFile() || applicationsForFile(path).isEmpty()) return false;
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

}  // namespace

AttachmentOpener& attachmentOpener() {
    static DesktopOpener desktop;
    if (auto& opener = installed()) return *opener;
    return desktop;
}

void setAttachmentOpener(std::shared_ptr<AttachmentOpener> opener) { installed() = std::move(opener); }

bool markFileOpened(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    if (::setxattr(file.constData(), kvm::string::kModifiedAttribute, "1", 1, 0) == 0) return true;
    // The file opens all the same; its size is then checked as ever.
    qCritical("setxattr(QuenrakExtModified, %s) error %s", file.constData(), std::strerror(errno));
    return false;
}

}  // namespace kvm::attachment
