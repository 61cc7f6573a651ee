/*
 * Builds a program's data and cache paths by joining a base folder, a slash and the bundle id.
 */
#include "bridge/sdk/app_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace bridge {

namespace {

QString under(QStandardPaths::StandardLocation location, const QString& bundleId) {
    QString base = QStandardPaths::writableLocation(location);
    if (base.isEmpty()) base = QDir::tempPath();
    return base + u'/' + bundleId;
}

}  // namespace

// The generic locations carry no application name, so the bundle id alone keeps programs apart.
QString dataFolder(const QString& bundleId) { return under(QStandardPaths::GenericDataLocation, bundleId); }

QString cacheFolder(const QString& bundleId) { return under(QStandardPaths::GenericCacheLocation, bundleId); }

}  // namespace bridge
