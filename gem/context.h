// The single entry to one database file.
//
// Every kit reaches its tables through a context: it runs work on a read
// connection or on the read-write connection, takes row ids for new rows,
// registers the tables it owns, sets up their schema, and listens for
// committed changes. A context is always held by a shared pointer;
// connections, rows and jobs hold it weakly.
//
// Threads: the execute operations may be called from any thread; their
// functions run on the chosen connection's queue (reads) or on the database's
// write queue (writes, each in one transaction). A waiting call must not be
// made from the queue it would wait on. Class registration happens during
// set-up, before rows of any class are made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/values/iacd_unknown.h"
#include "gem/change_responder.h"
#include "gem/connection.h"
#include "gem/database.h"
#include "gem/schema.h"
#include "gem/transaction_result.h"

namespace gem {

class IDatabaseMonitor;

struct ManagedClassInfo {
    std::string tableName;
    // The last row id handed out (0: not loaded yet, or the table is empty).
    uint64_t lastRID = 0;
    bool seeded = false;
    // Set during set-up; read by every read queue (under the lock).
    std::shared_ptr<const std::vector<int32_t>> columnPositions;
};

struct ContextMutexHolder {
    std::mutex rids;
    std::mutex responders;
};

// What `setDBPath` found when it tried the file.
enum class OpenOutcome {
    kOpened,
    // The file was damaged and has been rebuilt from what was readable; the
    // damaged original sits in `keptIn`.
    kRepaired,
    // The file is not a database with this key, or is corrupt beyond repair:
    // it and its companions were moved to `movedTo`, and the next connection
    // starts a new file.
    kMovedAside,
    // The file could not be tried now (busy, locked by another process, I/O,
    // permissions, full disk...). Nothing was moved; try again later.
    kRetryableFailure,
    // The file is an encrypted database that this key does not open (a wrong
    // or missing key, or a key for a plain file). It is the user's data, not
    // damage: nothing was moved and the open fails.
    kKeyRejected,
};

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::kOpened;
    int code = 0;  // SQLite's result of the trial open
    std::string message;
    std::string domain = "gem.open";
    std::vector<std::string> movedTo;
    std::string keptIn;

    bool usable() const {
        return outcome != OpenOutcome::kRetryableFailure && outcome != OpenOutcome::kKeyRejected;
    }
};

class Context : public IACDUnknown, public std::enable_shared_from_this<Context> {
public:
    using ReadFunction = std::function<void(const std::shared_ptr<ReadConnection>&)>;
    using WriteFunction = std::function<void(const std::shared_ptr<ReadWriteConnection>&)>;
    using WriteFunction2 = std::function<void(const std::shared_ptr<ReadWriteConnection>&, TransactionCompletion&)>;
    using TransactionFunction = std::function<void(const std::shared_ptr<ReadWriteConnection>&, bool& rollback)>;
    using TransactionFunction2 = std::function<void(const std::shared_ptr<ReadWriteConnection>&, bool& rollback,
                                                    TransactionCompletion&)>;
    using MigrationStep = std::function<void(const std::shared_ptr<ReadWriteConnection>&)>;
    using TableCallback = std::function<void(const std::shared_ptr<ReadWriteConnection>&)>;

    Context();
    ~Context() override;
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    // Set by the owner before `setDBPath`.
    void setName(const std::string& name) { name_ = name; }
    const std::string& name() const { return name_; }
    void setMonitor(std::shared_ptr<IDatabaseMonitor> monitor);
    std::shared_ptr<IDatabaseMonitor> monitor() const { return monitor_; }

    // Makes the Database for `path` and tries the file. A damaged file is
    // repaired; a file that is confirmed not to be a database (with this key)
    // or corrupt beyond repair is moved aside, which is logged at error level
    // and reported; transient failures move nothing and are reported as
    // retryable.
    OpenResult setDBPath(const std::string& path, KeyProvider keyProvider);

    // Reads. The waiting forms return false when nothing ran (no connection,
    // or the wait was refused because the connection's queue waits on the
    // caller) or the function threw; the others when no connection could be
    // had.
    virtual bool executeReadAndWait(const ReadFunction& fn);
    virtual bool executeRead(ReadFunction fn);
    virtual bool executeReadAndWaitWithIdentifier(const std::string& identifier, const ReadFunction& fn);
    virtual bool executeReadWithIdentifier(const std::string& identifier, ReadFunction fn);
    // Writes, each in one transaction of the read-write connection. A
    // function that throws rolls its transaction back; the waiting forms
    // then answer kRolledBack.
    virtual TransactionResult executeReadWriteAndWait(const WriteFunction& fn);
    virtual void executeReadWrite(WriteFunction fn);
    virtual void executeReadWrite2(WriteFunction2 fn);
    virtual TransactionResult executeReadWriteAndWaitInTransaction(const TransactionFunction& fn);
    virtual void executeReadWriteInTransaction(TransactionFunction fn);
    virtual void executeReadWriteInTransaction2(TransactionFunction2 fn);
    // The general asynchronous write: `onDone` is called exactly once with
    // the outcome, also when nothing could run.
    // `durability` says how far its commit is made durable (see
    // WriteDurability).
    void executeWrite(TransactionFunction2 fn, TransactionCompletion onDone,
                      WriteDurability durability = WriteDurability::kDisk);

    std::shared_ptr<ReadConnection> readConn();
    std::shared_ptr<ReadWriteConnection> readWriteConn();
    std::shared_ptr<Database> database() const { return database_; }

    static bool checkIntegrity(const std::string& path, const KeyProvider& keyProvider);

    // Class registry, row ids and column positions.
    void registerManagedClass(const std::string& tableName, uint32_t classID);
    void loadMaxRIDForClassID(uint32_t classID, const std::shared_ptr<Connection>& connection);
    uint64_t nextRID(uint32_t classID);
    size_t managedClassCount();
    bool classIDForTable(const std::string& tableName, uint32_t& classID);
    // Where each declared column of a registered class's table sits in
    // "SELECT * FROM table" of this database (set-up records it: a column
    // added by a later version comes last in an older file). Null before it
    // is set, or for a class that is not registered: the declared order.
    // The positions live as long as the context; a reader keeps the ones it
    // got for as long as it holds them.
    void setColumnPositions(uint32_t classID, std::vector<int32_t> positions);
    std::shared_ptr<const std::vector<int32_t>> columnPositions(uint32_t classID) const;

    // Change responders, held weakly, in registration order.
    void addChangeResponder(const std::shared_ptr<ChangeResponder>& responder);
    void removeChangeResponder(const std::shared_ptr<ChangeResponder>& responder);
    void notifyChangeResponders(const std::string& table, const RowIdSet& rids);

    // Schema set-up (versions, upgrade steps, table migration).
    void setLatestVersion(int32_t version) { latest_version_ = version; }
    void setMinimumVersion(int32_t version) { minimum_version_ = version; }
    int32_t latestVersion() const { return latest_version_; }
    int32_t minimumVersion() const { return minimum_version_; }
    void addMigration(int32_t version, MigrationStep step);
    // Runs the set-up as one transaction: the stored version is read, a
    // schema older than the minimum is dropped, `tableCallback` reconciles
    // the tables, the upgrade steps run and the latest version is stored.
    // The first failing statement stops it: everything is rolled back and the
    // stored version stays as it was. (Not committed regardless: a half-made
    // schema stamped with the latest version would never be set up again.)
    TransactionResult setupWithTableMigrationCB(const TableCallback& tableCallback);
    // The same as a job of its own; `completion` is called once with the
    // outcome (also when the table callback threw). The job holds the
    // context weakly: a context gone before it runs answers "not run".
    void asyncSetupWithTableMigrationCB(TableCallback tableCallback, TransactionCompletion completion);
    // Drops every table (except "sqlite_sequence") and index, in one
    // transaction; `completion` gets the outcome.
    void dropAllTables(TransactionCompletion completion);
    // Brings one table to its description; false when a statement failed
    // (the caller's transaction is then to be rolled back).
    bool migrateTable(const std::string& tableName, const std::vector<ColumnSchema>& columns,
                      const std::string& createStatement, const std::vector<IndexSchema>& indexes,
                      const std::shared_ptr<ReadWriteConnection>& connection);
    // The stored position of each declared column (0 for a missing one).
    std::vector<int32_t> columnsOfTable(const std::string& tableName, const std::vector<ColumnSchema>& columns,
                                        const std::shared_ptr<Connection>& connection);

    int32_t storedVersion() const { return stored_version_.load(); }
    bool versionChanged() const { return version_changed_.load(); }
    bool versionWritten() const { return version_written_.load(); }

private:
    // The set-up job; returns false (with the failure in `result`) when it
    // must be rolled back.
    bool runSetup(const std::shared_ptr<ReadWriteConnection>& connection, const TableCallback& tableCallback,
                  TransactionResult& failure, bool& writesVersion);
    bool dropSchema(const std::shared_ptr<ReadWriteConnection>& connection);
    bool createIndexes(const std::string& table, const std::vector<ColumnSchema>& columns,
                       const std::vector<IndexSchema>& indexes, const std::shared_ptr<ReadWriteConnection>& conn);
    bool syncIndexes(const std::string& table, const std::vector<ColumnSchema>& columns,
                     const std::vector<IndexSchema>& indexes, const std::shared_ptr<ReadWriteConnection>& conn);
    bool rebuildTable(const std::string& table, const std::vector<ColumnSchema>& columns,
                      const std::string& createStatement, const std::vector<IndexSchema>& indexes,
                      const std::shared_ptr<ReadWriteConnection>& conn);
    OpenResult moveAside(const std::string& path, int code, const std::string& message);

    std::shared_ptr<IDatabaseMonitor> monitor_;
    std::string name_;
    int32_t latest_version_ = 0;
    int32_t minimum_version_ = 0;
    std::map<int32_t, MigrationStep> migrations_;
    std::atomic<int32_t> stored_version_{0};
    std::atomic<bool> version_changed_{false};
    std::atomic<bool> version_written_{false};
    std::shared_ptr<Database> database_;
    std::vector<std::shared_ptr<ManagedClassInfo>> registry_;
    std::vector<std::weak_ptr<ChangeResponder>> responders_;
    KeyProvider key_provider_;
    std::shared_ptr<ContextMutexHolder> mutexes_;
    std::unordered_map<std::string, uint32_t> class_ids_;
};

}  // namespace gem
