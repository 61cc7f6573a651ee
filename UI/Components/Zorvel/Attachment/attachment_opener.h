// The one way an attachment's file leaves the application: opened with the
// desktop's default application for its type, or with an application the
// user picked from the type's desktop entries. Every opening marks the file
// with the extended attribute `user.QuenrakExtModifyed` first, since the
// other program may change it. Tests replace the opener with a recorder
// (`setAttachmentOpener`). Whether a file may be opened at all (it would
// not run code) is WANFileOpenUtil::isExecutableFile's to say. GUI thread.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace kvm::attachment {

class AttachmentOpener {
public:
    virtual ~AttachmentOpener() = default;
    // False when nothing could be started; a missing file, or one of a type
    // no application is registered for, is not marked either.
    virtual bool openFile(const QString& path) = 0;
    // `desktopEntry` is the path of the application's .desktop file.
    virtual bool openFileWithApplication(const QString& path, const QString& desktopEntry) = 0;
};

// The installed opener; the desktop's until a test installs another.
AttachmentOpener& attachmentOpener();
// Installs an opener (null: the desktop's again).
void setAttachmentOpener(std::shared_ptr<AttachmentOpener> opener);

// Marks the file as handed to another program; false when the file system
// refused the attribute.
bool markFileOpened(const QString& path);

}  // namespace kvm::attachment
