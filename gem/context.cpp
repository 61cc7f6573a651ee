/*
 * Sets up one database file and stands between callers and its connections. `setDBPath` makes the
 * `Database` and tries to open it; a file that SQLite confirms as bad is rebuilt or, failing that,
 * moved aside. Until it has run, reads and writes have no connection and are not run. The execute
 * operations fetch a connection with the stored key provider and hand the function to its queue,
 * the write forms through `runWaiting` or `runAsync`. Beside this, a registry indexed by class id
 * hands out row ids and column positions under one mutex, and weakly held responders are told of
 * changes under another.
 */
#include "gem/context.h"

#include <chrono>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/database_maintenance.h"
#include "gem/engine.h"
#include "gem/sql_query.h"

namespace gem {

namespace {

// Registered with the database in `setDBPath`, which gives each name a read connection of its own.
// The reads with an identifier look the connection up by this text, so both sides have to use the
// same spelling.
const char* const kSearchIdentifier = "searchMailInDB";
const char* const kBetweenIdentifier = "betweenMails";

int64_t secondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

// Only these answers say that the file itself is bad; everything else (busy,
// locked, I/O, permissions, a full disk, no memory) may pass.
bool confirmsBadFile(int code) {
    // Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT. Comparing the whole code would miss such variants.
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void logNoConnection(const char* operation) {
    zorvel::Logger::error(formatText("<Context> %s: no connection (database not set up); not run", operation));
}

}  // namespace

Context::Context() : mutexes_(std::make_shared<ContextMutexHolder>()) {}

Context::~Context() = default;

// The monitor is kept here as well as passed on, so it may be set before or after `setDBPath`,
// which hands it to the database it makes.
void Context::setMonitor(std::shared_ptr<IDatabaseMonitor> monitor) {
    monitor_ = std::move(monitor);
    if (database_) database_->setMonitor(monitor_);
}

// Opens in up to two attempts: a trial, then after signs of damage a rebuild and a second trial.
// The new `Database` replaces the previous one before the first trial and stays in place whatever
// the outcome. The context must already be owned by a shared_ptr, or `self` is null.
OpenResult Context::setDBPath(const std::string& path, KeyProvider keyProvider) {
    key_provider_ = std::move(keyProvider);
    auto self = weak_from_this().lock();
    database_ = std::make_shared<Database>(path, self, std::vector<std::string>{kSearchIdentifier, kBetweenIdentifier},
                                           name_);
    database_->setMonitor(monitor_);

    OpenResult result;
    std::string message;
    bool key_rejected = false;
    int code = database_->trialOpen(key_provider_, &message, &key_rejected);
    if (code == SQLITE_OK) return result;
    // Has to come before the test for damage: an encrypted file read with the wrong key looks like
    // one that is no database, and an intact file would otherwise be rebuilt or moved.
    if (key_rejected) {
        zorvel::Logger::error("<Context> the database key does not open this database; nothing moved");
        result.outcome = OpenOutcome::kKeyRejected;
        result.code = code;
        result.message = message;
        return result;
    }
    // A busy database (5) or a full disk (13), for example, ends here with the file untouched, so
    // the caller can try again later.
    if (!confirmsBadFile(code)) {
        zorvel::Logger::error(formatText("<Context> database could not be opened now (code %d, %s); nothing moved",
                                         code, message.c_str()));
        result.outcome = OpenOutcome::kRetryableFailure;
        result.code = code;
        result.message = message;
        return result;
    }

    // A damaged file may still hold most of the user's rows: rebuild it
    // before giving up on it. The damaged original is kept beside it.
    const std::string key = key_provider_ ? key_provider_() : std::string();
    // For "data/mail.db" the slash is at 4, the file name is "mail.db" and the folder name becomes
    // "mail.db_damaged_" plus the seconds. A path without a slash is all file name.
    const size_t slash = path.rfind('/');
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string keepFolder = fileName + "_damaged_" + std::to_string(secondsSinceEpoch());
    const int repair = dumpAndReloadDatabase(path, keepFolder, key);
    if (repair == 0) {
        // A rebuild that reports success counts only once the file opens again. The result then
        // still carries the code of the first trial, which tells what was wrong.
        const int again = database_->trialOpen(key_provider_, &message);
        if (again == SQLITE_OK) {
            // The folder lies beside the database: "data/" plus the folder name, or "./" plus it
            // when the path has no slash.
            const std::string kept = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/" +
                                     keepFolder;
            zorvel::Logger::error(
                formatText("<Context> damaged database rebuilt (code %d); the damaged file is kept", code));
            result.outcome = OpenOutcome::kRepaired;
            result.code = code;
            result.message = message;
            result.keptIn = kept;
            return result;
        }
        // From here on the newest answer decides, not the one that started the rebuild.
        code = again;
    } else {
        // The rebuild failed, but the file is tried once more as it stands. If it opens now, the
        // result is the same as for an ordinary open, without a word of repair.
        code = database_->trialOpen(key_provider_, &message);
        if (code == SQLITE_OK) return result;
    }
    // Checked again with the newest code, because moving the file away is the last resort: one
    // that is merely locked by now must stay where it is.
    if (!confirmsBadFile(code)) {
        result.outcome = OpenOutcome::kRetryableFailure;
        result.code = code;
        result.message = message;
        return result;
    }
    return moveAside(path, code, message);
}

// Renames the database file and its two companions so that a new database can start under the same
// path. A companion that does not exist is skipped; a failed move is logged, and `movedTo` names
// just the files that did move.
OpenResult Context::moveAside(const std::string& path, int code, const std::string& message) {
    OpenResult result;
    result.outcome = OpenOutcome::kMovedAside;
    result.code = code;
    result.message = message;
    // Taken once, before the loop, so that the files of one set share a suffix:
    // "mail.db1700000000" belongs with "mail.db-wal1700000000".
    const std::string suffix = std::to_string(secondsSinceEpoch());
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    // The -wal file has to go along: left under its old name, SQLite would take it for the log of
    // the new database.
    for (const std::string& file : {path, path + "-shm", path + "-wal"}) {
        if (!files->IsFileExist(file)) continue;
        const std::string target = file + suffix;
        if (files->MoveTheFile(file, target)) {
            result.movedTo.push_back(target);
        } else {
            zorvel::Logger::error("<Context> could not move a damaged database file aside");
        }
    }
    zorvel::Logger::error(formatText(
        "<Context> database is not readable (code %d, %s); %zu file(s) moved aside with suffix %s, a new one starts",
        code, message.c_str(), result.movedTo.size(), suffix.c_str()));
    return result;
}

// ---------------------------------------------------------------- connections

std::shared_ptr<ReadConnection> Context::readConn() {
    return database_ ? database_->readConn(key_provider_) : nullptr;
}

std::shared_ptr<ReadWriteConnection> Context::readWriteConn() {
    return database_ ? database_->readWriteConn(key_provider_) : nullptr;
}

// False covers a missing connection, an empty function, a throw and a refused wait alike. Only the
// missing connection is logged here.
bool Context::executeReadAndWait(const ReadFunction& fn) {
    auto connection = readConn();
    if (!connection || !fn) {
        if (!connection) logNoConnection("executeReadAndWait");
        return false;
    }
    // Capturing by reference is enough, since the call returns only after the job has run or was
    // refused.
    return connection->executeReadAndWait([&] { fn(connection); });
}

bool Context::executeRead(ReadFunction fn) {
    auto connection = readConn();
    if (!connection || !fn) {
        if (!connection) logNoConnection("executeRead");
        return false;
    }
    // The job keeps the connection alive until it has run.
    connection->executeRead([connection, fn = std::move(fn)] { fn(connection); });
    // True means queued, not done: a throw inside the function later is not reported to this
    // caller.
    return true;
}

bool Context::executeReadAndWaitWithIdentifier(const std::string& identifier, const ReadFunction& fn) {
    auto connection = database_ ? database_->readConnWithIdentifier(identifier, key_provider_) : nullptr;
    if (!connection || !fn) {
        if (!connection) logNoConnection("executeReadAndWaitWithIdentifier");
        return false;
    }
    return connection->executeReadAndWait([&] { fn(connection); });
}

bool Context::executeReadWithIdentifier(const std::string& identifier, ReadFunction fn) {
    auto connection = database_ ? database_->readConnWithIdentifier(identifier, key_provider_) : nullptr;
    if (!connection || !fn) {
        if (!connection) logNoConnection("executeReadWithIdentifier");
        return false;
    }
    connection->executeRead([connection, fn = std::move(fn)] { fn(connection); });
    return true;
}

// Also a transaction: the rollback flag is simply not passed to `fn`, so the work commits unless
// the function throws or the transaction fails.
TransactionResult Context::executeReadWriteAndWait(const WriteFunction& fn) {
    if (!fn) return TransactionResult::notRun("empty function");
    return executeReadWriteAndWaitInTransaction(
        [&fn](const std::shared_ptr<ReadWriteConnection>& connection, bool&) { fn(connection); });
}

void Context::executeReadWrite(WriteFunction fn) {
    if (!fn) return;
    executeWrite([fn = std::move(fn)](const std::shared_ptr<ReadWriteConnection>& connection, bool&,
                                      TransactionCompletion&) { fn(connection); },
                 nullptr);
}

// `fn` may fill `completion`, which then runs on the write queue once the transaction has ended.
void Context::executeReadWrite2(WriteFunction2 fn) {
    if (!fn) return;
    executeWrite([fn = std::move(fn)](const std::shared_ptr<ReadWriteConnection>& connection, bool&,
                                      TransactionCompletion& completion) { fn(connection, completion); },
                 nullptr);
}

TransactionResult Context::executeReadWriteAndWaitInTransaction(const TransactionFunction& fn) {
    if (!fn) return TransactionResult::notRun("empty function");
    auto connection = readWriteConn();
    if (!connection) {
        logNoConnection("executeReadWriteAndWait");
        return TransactionResult::notRun("no read-write connection");
    }
    // Both captures refer to this frame, which stays alive because the calling thread waits here
    // for the outcome.
    return connection->runWaiting(
        [&fn, &connection](bool& rollback, TransactionCompletion&) { fn(connection, rollback); }, nullptr);
}

void Context::executeReadWriteInTransaction(TransactionFunction fn) {
    if (!fn) return;
    executeWrite([fn = std::move(fn)](const std::shared_ptr<ReadWriteConnection>& connection, bool& rollback,
                                      TransactionCompletion&) { fn(connection, rollback); },
                 nullptr);
}

void Context::executeReadWriteInTransaction2(TransactionFunction2 fn) {
    if (!fn) return;
    executeWrite(std::move(fn), nullptr);
}

// `onDone` is answered on both paths. When nothing can be queued it runs on the calling thread
// before this returns; otherwise `runAsync` sees to it. A caller therefore must not hold a lock
// that its `onDone` takes.
void Context::executeWrite(TransactionFunction2 fn, TransactionCompletion onDone, WriteDurability durability) {
    auto connection = readWriteConn();
    if (!connection || !fn) {
        if (!connection) logNoConnection("executeReadWrite");
        if (onDone) onDone(TransactionResult::notRun(connection ? "empty function" : "no read-write connection"));
        return;
    }
    // The job holds the connection until it has run.
    connection->runAsync(
        [connection, fn = std::move(fn)](bool& rollback, TransactionCompletion& completion) {
            fn(connection, rollback, completion);
        },
        std::move(onDone), durability);
}

bool Context::checkIntegrity(const std::string& path, const KeyProvider& keyProvider) {
    return Database::checkIntegrity(path, keyProvider);
}

// ---------------------------------------------------------------- registry

void Context::registerManagedClass(const std::string& tableName, uint32_t classID) {
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    // The class id is the index: registering class 4 in a registry of size 2 grows it to 5 and
    // leaves slots 2 and 3 null, which is why the lookups below test the slot too. The cast comes
    // before the addition, since 0xffffffff + 1 would wrap to 0 in 32 bits.
    if (registry_.size() < static_cast<size_t>(classID) + 1) registry_.resize(static_cast<size_t>(classID) + 1);
    // Registering a class again keeps its entry, and with it the row id counter and column
    // positions.
    if (!registry_[classID]) {
        auto info = std::make_shared<ManagedClassInfo>();
        info->tableName = tableName;
        registry_[classID] = std::move(info);
    }
    class_ids_.emplace(tableName, classID);
}

size_t Context::managedClassCount() {
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    // Counts slots, not registered classes: with classes 0 and 4 the answer is 5. That makes it
    // the right size for an array indexed by class id.
    return registry_.size();
}

bool Context::classIDForTable(const std::string& tableName, uint32_t& classID) {
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    auto found = class_ids_.find(tableName);
    // `classID` is left untouched when the table is unknown.
    if (found == class_ids_.end()) return false;
    classID = found->second;
    return true;
}

void Context::loadMaxRIDForClassID(uint32_t classID, const std::shared_ptr<Connection>& connection) {
    // Held during the query too, so no id is handed out between reading the maximum and raising
    // the counter. The mutex is not recursive: nothing called from here may use the registry.
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    if (classID >= registry_.size() || !registry_[classID]) return;
    ManagedClassInfo& info = *registry_[classID];
    // Seeded once from the table. Ids handed out before the seed (rows made
    // before set-up) must not collide with stored rows, so an unseeded
    // counter still takes the table's maximum.
    if (info.seeded && info.lastRID != 0) return;
    auto query = SQLQuery::prepare(connection, "SELECT MAX(rid) FROM " + info.tableName, false);
    // A failed query leaves the class unseeded, so the next call tries again.
    if (!query || !query->next()) return;
    const auto stored = static_cast<uint64_t>(query->int64ValueAtIndex(0));
    // The counter only ever rises. With 3 ids handed out and a stored maximum of 120 it becomes
    // 120 and the next id is 121; with a stored maximum of 2 it stays at 3.
    if (stored > info.lastRID) info.lastRID = stored;
    info.seeded = true;
    zorvel::Logger::debug(formatText("<DB> (c:%x, info:%x) loadMaxRIDForClassID table(%s) rid = %lld",
                                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
                                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(&info)),
                                     info.tableName.c_str(), static_cast<long long>(stored)));
}

void Context::setColumnPositions(uint32_t classID, std::vector<int32_t> positions) {
    // The list is never changed in place. A new one replaces it whole, so a reader that fetched
    // the old pointer keeps a consistent list without holding the lock.
    auto shared = std::make_shared<const std::vector<int32_t>>(std::move(positions));
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    if (classID >= registry_.size() || !registry_[classID]) return;
    registry_[classID]->columnPositions = std::move(shared);
}

std::shared_ptr<const std::vector<int32_t>> Context::columnPositions(uint32_t classID) const {
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    if (classID >= registry_.size() || !registry_[classID]) return nullptr;
    return registry_[classID]->columnPositions;
}

uint64_t Context::nextRID(uint32_t classID) {
    std::lock_guard<std::mutex> lock(mutexes_->rids);
    if (classID >= registry_.size() || !registry_[classID]) return 0;
    // Incremented before it is returned, so a fresh counter starts at 1 and 0 is left to mean an
    // unregistered class.
    return ++registry_[classID]->lastRID;
}

// ---------------------------------------------------------------- responders

void Context::addChangeResponder(const std::shared_ptr<ChangeResponder>& responder) {
    std::lock_guard<std::mutex> lock(mutexes_->responders);
    // Held weakly: the list does not keep a responder alive. One added twice is told twice and
    // needs two removals.
    responders_.push_back(responder);
}

void Context::removeChangeResponder(const std::shared_ptr<ChangeResponder>& responder) {
    std::lock_guard<std::mutex> lock(mutexes_->responders);
    for (auto it = responders_.begin(); it != responders_.end(); ++it) {
        auto live = it->lock();
        // A null `responder` removes the first expired entry instead. A responder being destroyed
        // needs this form, as it can no longer produce a shared_ptr to itself. One call removes at
        // most one entry.
        if (responder ? live == responder : !live) {
            responders_.erase(it);
            return;
        }
    }
}

void Context::notifyChangeResponders(const std::string& table, const RowIdSet& rids) {
    // Declared before the lock: a responder whose last owner lets go during
    // the walk is destroyed only after the lock is released (its destructor
    // removes itself from this list).
    std::vector<std::shared_ptr<ChangeResponder>> alive;
    std::lock_guard<std::mutex> lock(mutexes_->responders);
    alive.reserve(responders_.size());
    bool expired = false;
    for (const auto& entry : responders_) {
        if (auto responder = entry.lock()) {
            // Called with the list locked, in the order of registration, so a responder must not
            // add or remove responders from within this call: the same thread would lock the mutex
            // twice.
            responder->didReceiveChanges(table, rids);
            alive.push_back(std::move(responder));
        } else {
            expired = true;
        }
    }
    // Swept after the walk, because erasing during it would invalidate the loop's iterators.
    if (expired) std::erase_if(responders_, [](const auto& entry) { return entry.expired(); });
}

}  // namespace gem
