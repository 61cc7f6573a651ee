/*
 * Registers the row classes the drive's list needs, once per process, from whichever constructor
 * runs first; callers may also register earlier through the static method.
 */
#include "bridge/netdisk/wan_open_file_sql_model.h"

#include <mutex>

#include "bridge/foundation/acd_loader.h"

void WANOpenFileSQLModel::registerClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANOpenFile::registerListClass();
        WANACDLoader::loadClassMap();
    });
}

WANOpenFileSQLModel::WANOpenFileSQLModel() { registerClasses(); }

WANOpenFileSQLModel::WANOpenFileSQLModel(std::shared_ptr<Core> core, qint64 windowSize)
    : SQLListModel(std::move(core), windowSize) {
    registerClasses();
}
