// The table step of the mail-common kit in a user's database: the mail root
// hands it to the service registry, which calls it while the database is set
// up (register, then bring to schema) and when the user's data is cleared.
//
// Threads: RegisterTables runs before the database's connections are used;
// the other operations run inside the set-up or clearing job, on the write
// queue, with its read-write connection.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/skeleton/registry/service_factory.h"

namespace wan {

class CommonBizPersistentService : public PersistentService {
public:
    // Registers Attendee, Folder, ComposeSignature, Attachment,
    // AccountConfig and Space under their class ids.
    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    // For each table: brings it to its declared schema (created, missing
    // columns added, indexes of the indexed columns kept), records its
    // column positions in this database and seeds its row ids. A table that
    // fails is logged by name and the others are still set up; its failed
    // statement makes the set-up's transaction roll back.
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    // The kit's tables change with no schema version: nothing to do.
    void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    // The kit keeps no local rows of its own.
    void PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection,
                          const std::shared_ptr<Account>& account) override;
    // Deletes every row of the six tables and empties the folder and tag
    // sync keys of every Account row (the rows stay).
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    // What SetupTables did: false when a table could not be set up (its
    // name then goes to `failed`, when given).
    static bool SetupAllTables(const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               std::vector<std::string>* failed = nullptr);
};

}  // namespace wan
