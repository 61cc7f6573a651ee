// Where the program keeps its files, by bundle id. Any thread.
#pragma once

#include <QString>
#include <string>

namespace biz {

// The program's data and cache folders: <XDG data or cache home>/<bundle id>.
QString dataFolder(const QString& bundleId);
QString cacheFolder(const QString& bundleId);
// The program's state folder (logs, crash reports): $XDG_STATE_HOME/<bundle
// id>, else ~/.local/state/<bundle id>, else under the temporary folder.
std::string stateFolder(const std::string& bundleId);

// <XDG cache home>/<bundle id>/temp: compose content kept in the background.
QString applicationTmpDir(const QString& bundleId);

}  // namespace biz
