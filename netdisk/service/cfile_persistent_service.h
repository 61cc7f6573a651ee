// The cloud drive's table step in a user's database: the "OpenFile" table
// (class id 40) with its three single-column indexes. The drive keeps no
// local rows of its own and has no upgrade steps; a reset deletes its rows.
//
// Threads: RegisterTables runs before the database's connections are used;
// the others inside the set-up or reset job on the write queue.
#pragma once

#include <memory>

#include "src/skeleton/registry/service_factory.h"

namespace wan {

class CFilePersistentService : public PersistentService {
public:
    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection,
                          const std::shared_ptr<Account>& account) override;
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    // False when the table could not be created or migrated.
    static bool SetupAllTables(const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection);
};

}  // namespace wan
