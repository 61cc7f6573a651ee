#include "Infrastructure/Shell/app_folders.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>

namespace biz {

QString dataFolder(const QString& bundleId) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + u'/' + bundleId;
}

QString cacheFolder(const QString& bundleId) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + u'/' + bundleId;
}

std::string stateFolder(const std::string& bundleId) {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg == '/') {
        state = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        state = std::string(home) + "/.local/state";
    } else {
        state = std::filesystem::temp_directory_path().string();
    }
    return state + "/" + bundleId;
}

QString applicationTmpDir(const QString& bundleId) { return cacheFolder(bundleId) + QStringLiteral("/temp"); }

}  // namespace biz
