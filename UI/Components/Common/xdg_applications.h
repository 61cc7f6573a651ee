// The desktop's applications for a file type, read from the desktop entries
// and mimeapps.list files of the XDG data and configuration folders, and
// the start of one of them on a file without a shell. Any thread for the
// reads; `launchDesktopEntry` on the GUI thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kvm::attachment {

struct DesktopApplication {
    QString name;       // the entry's Name, as the "open with" menu shows it
    QString entryPath;  // the .desktop file
};

// The applications that handle the type of a file-name extension: the
// type's defaults first, then its added associations, then every other
// entry that lists the type (or a type it inherits) in MimeType, without
// removed associations, hidden entries and entries that cannot run. Each
// entry once, by desktop id, as the first folder that has it says.
QList<DesktopApplication> applicationsForExtension(const QString& extension);
// The same over given folders of applications and mimeapps.list files,
// most important first (the XDG ones above).
QList<DesktopApplication> applicationsForExtension(const QString& extension, const QStringList& applicationFolders,
                                                   const QStringList& mimeAppsFiles);

// The applications that handle the type of a file, read from its name and
// its content as the desktop's opener reads it; none when the desktop would
// have nothing to open it with.
QList<DesktopApplication> applicationsForFile(const QString& path);
QList<DesktopApplication> applicationsForFile(const QString& path, const QStringList& applicationFolders,
                                              const QStringList& mimeAppsFiles);

// The arguments of an entry's Exec line for one file: the line split as
// the desktop entry format quotes it, %f %F %u %U replaced by the file (a
// path, or a file URL for %u %U), %% by "%", the other field codes left
// out; the file is appended when no field code names it. Empty when the
// line is malformed.
QStringList desktopExecArguments(const QString& exec, const QString& filePath);

// Starts the entry's program on the file, detached, without a shell; false
// when the entry has no program or it could not start.
bool launchDesktopEntry(const QString& entryPath, const QString& filePath);

}  // namespace kvm::attachment
