// The table step of the contacts kit in a user's database: the kit's
// factory hands it to the service registry, which calls it while the
// database is set up (register, then bring to schema) and when the user's
// data is cleared.
//
// Two triggers keep the tables consistent: deleting a contact folder (types
// 100 to 199) deletes its contacts, and deleting a contact, by whatever
// statement, deletes its extension fields. Without the second, extension
// rows would outlive their contact; the rid counter, seeded from the
// largest stored rid, hands a freed rid to the next new contact, which
// would then show a stranger's fields.
//
// The company-directory tables the kit also owns (CompanyName, Department,
// Member, Organization) are set up here too, in their place among the
// seven; clearing the user's data empties Contact alone.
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

class ContactPersistentService final : public PersistentService {
public:
    static constexpr const char* kFolderTrigger =
        "CREATE TRIGGER IF NOT EXISTS contact_folder_trigger AFTER DELETE ON Folder WHEN OLD.type >= 100 AND "
        "OLD.type < 200 BEGIN DELETE FROM Contact WHERE folderRID = OLD.rid; END;";
    static constexpr const char* kExtensionTrigger =
        "CREATE TRIGGER IF NOT EXISTS contact_extension_trigger AFTER DELETE ON Contact BEGIN DELETE FROM "
        "BadKeyValue WHERE belongToRID = OLD.rid; END;";

    // The number the local keyword search keeps its in-memory copy of the
    // searched fields against (see contact_keyword_index.h): one row, seeded
    // at random so that a table made again never repeats the numbers of the
    // one before, and bumped by the triggers below on every write that
    // changes what the search compares, by whatever statement.
    static constexpr const char* kSearchStampTable =
        "CREATE TABLE IF NOT EXISTS ContactSearchStamp (id INTEGER PRIMARY KEY CHECK (id = 1), stamp INTEGER NOT "
        "NULL)";
    static constexpr const char* kSearchStampSeed =
        "INSERT OR IGNORE INTO ContactSearchStamp (id, stamp) VALUES (1, random() & 281474976710655)";
    struct SearchStampTrigger {
        const char* name;
        const char* statement;
    };
    static constexpr SearchStampTrigger kSearchStampTriggers[] = {
        {"contact_search_stamp_insert",
         "CREATE TRIGGER IF NOT EXISTS contact_search_stamp_insert AFTER INSERT ON Contact BEGIN UPDATE "
         "ContactSearchStamp SET stamp = stamp + 1; END;"},
        {"contact_search_stamp_update",
         "CREATE TRIGGER IF NOT EXISTS contact_search_stamp_update AFTER UPDATE OF rid, name, pinYinName, jianPinName, "
         "email, folderRID ON Contact BEGIN UPDATE ContactSearchStamp SET stamp = stamp + 1; END;"},
        {"contact_search_stamp_delete",
         "CREATE TRIGGER IF NOT EXISTS contact_search_stamp_delete AFTER DELETE ON Contact BEGIN UPDATE "
         "ContactSearchStamp SET stamp = stamp + 1; END;"},
        {"contact_further_stamp_insert",
         "CREATE TRIGGER IF NOT EXISTS contact_further_stamp_insert AFTER INSERT ON BadKeyValue BEGIN UPDATE "
         "ContactSearchStamp SET stamp = stamp + 1; END;"},
        {"contact_further_stamp_update",
         "CREATE TRIGGER IF NOT EXISTS contact_further_stamp_update AFTER UPDATE OF flag, value, belongToRID ON "
         "BadKeyValue BEGIN UPDATE ContactSearchStamp SET stamp = stamp + 1; END;"},
        {"contact_further_stamp_delete",
         "CREATE TRIGGER IF NOT EXISTS contact_further_stamp_delete AFTER DELETE ON BadKeyValue BEGIN UPDATE "
         "ContactSearchStamp SET stamp = stamp + 1; END;"},
    };

    // The seven tables under their class ids, in the set-up's order.
    void RegisterTables(const std::shared_ptr<gem::Context>& context) override;
    // Brings the seven tables to their schema, records their column
    // positions, seeds their row ids and creates the two triggers and the
    // search stamp with its triggers (a database of an older build gets
    // them here, on its next opening).
    void SetupTables(const std::shared_ptr<gem::Context>& context,
                     const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void Upgrade(int32_t version, const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
    void PrepareLocalData(const std::shared_ptr<gem::Context>& context,
                          const std::shared_ptr<gem::ReadWriteConnection>& connection,
                          const std::shared_ptr<Account>& account) override;
    // Empties Contact (its extension rows go with it through the trigger);
    // the company contacts stay.
    void ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;

    // What SetupTables did: false when a table or trigger could not be set
    // up; every step is tried, and `failed` (when given) hears the name of
    // each table or trigger that failed, in order.
    static bool SetupAllTables(const std::shared_ptr<gem::Context>& context,
                               const std::shared_ptr<gem::ReadWriteConnection>& connection,
                               std::vector<std::string>* failed = nullptr);
};

}  // namespace wan
