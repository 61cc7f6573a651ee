// The one way an attachment's file leaves the application: opened with the
// desktop's default application for its type, or with an application the
// user picked from the type's desktop entries. Every opening marks the file
// with the extended attribute `user.QuenrakExtModifyed` first, since the
// other program may change it. Tests replace the opener with a recorder
// (`setAttachmentOpener`). GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kvm::attachment {

class AttachmentOpener {
public:
    virtual ~AttachmentOpener() = default;
    // False when nothing could be started.
    virtual bool openFile(const QString& path) = 0;
    // `desktopEntry` is the path of the application's .desktop file.
    virtual bool openFileWithApplication(const QString& path, const QString& desktopEntry) = 0;
};

// The installed opener; the desktop's until a test installs another.
AttachmentOpener& attachmentOpener();
// Installs an opener (null: the desktop's again).
void setAttachmentOpener(std::shared_ptr<AttachmentOpener> opener);

// Whether a file would run code when the desktop opens it: desktop entries
// (launchers), scripts (a "#!" first line or a script type), executables
// and installers of any system, and files with the execute bit. The name
// and the content are both looked at. Such attachments are saved, never
// opened with a default application.
bool isLaunchableFile(const QString& path);

// Marks the file as handed to another program; false when the file system
// refused the attribute.
bool markFileOpened(const QString& path);

}  // namespace kvm::attachment
