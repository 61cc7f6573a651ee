// Declares the schema of the SDK's two kinds of database and runs their
// set-up: the account database (every signed-in account) and each account's
// user database (the kits' tables through their persistent services, and
// the "PayloadDAO" table of offline tasks). Keeps no state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace gem {
class Context;
}

namespace wan {

class SDKRoot;

class DatabaseMigrateHelper {
public:
    static constexpr int32_t kMasterVersion = 3;
    static constexpr int32_t kUserVersion = 5;
    static constexpr uint32_t kPayloadClassID = 1;
    static constexpr const char* kCreatePayloadTable =
        "CREATE TABLE IF NOT EXISTS PayloadDAO (  rid              BIGINT PRIMARY KEY,  collection\t\tTEXT,  "
        "content          TEXT);";

    // Synchronous; answers whether the set-up committed.
    static bool MigrateMasterDB(const std::shared_ptr<gem::Context>& context);
    // Asynchronous; `completion` (with whether the set-up committed) is
    // called by the database layer once the set-up has finished.
    static void migrate(const std::shared_ptr<gem::Context>& context, SDKRoot* root,
                        std::function<void(bool committed)> completion);
};

}  // namespace wan
