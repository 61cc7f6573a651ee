// The mail kit's table step in a user's database: the fourteen mail tables
// with their class ids, the mail triggers, the upgrade steps to schema
// version 5, the local folders and flag tags, and the reset of the kit's
// rows. The mail kit's factory owns one instance for the process; the
// service registry calls it while a user's database is set up and reset.
//
// Triggers (replaced at every open, so that an older database gets the
// current text): deleting a folder of a type below 100 deletes its mails;
// deleting a mail deletes its body, its own attachment rows (parent type 0,
// never a signature's or a calendar's that shares the number), its attendee
// relations and its tag relations, so that a later mail given the same rid
// inherits nothing.
//
// Threads: RegisterTables runs before the database's connections are used;
// the others run inside the set-up, login or reset job on the write queue,
// with its read-write connection. Statements that fail are logged by the
// database layer and the step goes on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/skeleton/registry/service_factory.h"

namespace wan {

// The five operations keep the names of the registry's interface they
// override (SetupTables, Upgrade, PrepareLocalData and ClearTables are the
// create, upgrade, default-data and clear steps).
class MailPersistentService : public PersistentService {
public:
    // The fourteen tables, in the order they are registered and created.
    static const std::vector<std::string>& TableNames();
    // Inserts the local folder of `type` unless a folder of that type exists:
    // its id and name texts, path name + "/", ancestor type the type, group
    // type 0, local, and the more-flag when asked.
    static void EnsureLocalFolder(const std::shared_ptr<gem::Context>& context,
                                  const std::shared_ptr<gem::ReadWriteConnection>& connection, int32_t type,
                                  const std::string& folderID, const std::string& name, bool hasMore);

    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    // Creates or migrates the tables, replaces the triggers and drops the
    // mails of the first folder of type 500.
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    // The step of `version` (2 to 5); other versions do nothing.
    void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    // Inserts the missing local folders (types 1, 7, 9, 11) and flag tags
    // ("1"; "2" and "11" for accounts of protocol 0).
    void PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection,
                          const std::shared_ptr<Account>& account) override;
    // Deletes the rows of nine mail tables (the triggers empty the bodies,
    // attachments and relations of the mails).
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    // Sets up every table, also after one failed. False when a table could
    // not be created or migrated (its name then goes to `failed`, when
    // given).
    static bool SetupAllTables(const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               std::vector<std::string>* failed = nullptr);
    static void CreateTriggers(const std::shared_ptr<gem::ReadWriteConnection>& connection);
    // The relation rebuild of versions 3 and 4.
    static void RebuildSessionTagRelations(const std::shared_ptr<gem::ReadWriteConnection>& connection);
};

}  // namespace wan
