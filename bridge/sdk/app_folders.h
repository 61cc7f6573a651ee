// Where the program keeps its files, by bundle id: the data folder
// ($XDG_DATA_HOME/<bundle id>) and the cache folder ($XDG_CACHE_HOME/<bundle
// id>), each the system's temporary folder's when the system names none.
// Nothing is made on disk. Any thread.
#pragma once

#include <QString>

namespace bridge {

QString dataFolder(const QString& bundleId);
QString cacheFolder(const QString& bundleId);

}  // namespace bridge
