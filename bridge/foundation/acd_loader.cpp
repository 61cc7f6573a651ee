/*
 * Registers the account and folder wrappers once, with concurrent first callers waiting until both
 * are in.
 */
#include "bridge/foundation/acd_loader.h"

#include <mutex>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"

void WANACDLoader::loadClassMap() {
    static std::once_flag once;
    std::call_once(once, [] {
        WANAccount::registerListClass();
        WANFolder::registerListClass();
    });
}
