// What the shell asks of the system: starting the program again, and,
// in the new process, waiting for the old one to end; whether an earlier
// copy still runs, and its data folder's lock.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

#include "Infrastructure/Shell/app_folders.h"

class QLockFile;

namespace biz {

// Starts `program` (the running program's file when empty) as a process of
// its own with "--after-pid <this pid>" and `arguments`, as an argument
// vector: no shell reads the path. True when it started.
bool relaunch(const QStringList& arguments = {}, const QString& program = QString());

// The lock a running copy holds on its data folder.
QString dataLockFile(const QString& dataFolder);
// What a wipe of the data folder leaves in place: files the program did not
// write there as user data (the settings file the user keeps in the folder,
// the one named by `settingsFile`) and the lock this process holds.
QStringList keptThroughWipe(const QString& dataFolder, const QString& settingsFile);

// Removes everything in a folder but the paths in `keep` (and the folders
// that lead to them), making the folder when it is missing (0700).
void remakeFolder(const QString& folder, const QStringList& keep = {});

// The recovery: empties the program's data and cache folders but `keep`,
// then starts the program again; the caller ends this process. False when
// the new process did not start.
bool wipeAndRelaunch(const QString& dataFolder, const QString& cacheFolder, const QStringList& arguments = {},
                     const QString& program = QString(), const QStringList& keep = {});

// Whether process `pid` has ended: it is gone, or all its threads have
// ended and only its parent has not collected it yet (a zombie, which holds
// no file, socket or lock any more).
bool processEnded(qint64 pid);
// Whether process `pid` is on its way out or gone: its main thread has
// ended (killed or crashed, the other threads follow), though those may
// still hold its files for a moment.
bool processEnding(qint64 pid);

// Waits until process `pid` has ended (as `processEnded` tells it), and at
// least `minimumMs`; false when it is still running after `timeoutMs`.
bool waitForProcessEnd(qint64 pid, int minimumMs = 500, int timeoutMs = 10000);

// Takes `lock` (its stale time set by the caller) as QLockFile does, a lock
// left by a process of this machine that is gone taken over; one whose
// process is on its way out (`processEnding`) is waited for up to
// `endingWaitMs`. False when a running process holds it, or it cannot be
// made.
bool lockDataFolder(QLockFile& lock, int endingWaitMs = 10000);

}  // namespace biz
