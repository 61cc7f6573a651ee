/*
 * Keys open databases, changes their keys and attaches keyed files; the page transformation itself
 * is left to the VFS and PageCodec. Keying, rekeying and the two key queries first resolve a
 * connection and database name to a VFS file handle, then act on the codec of that handle.
 * Rekeying builds a copy under the new key, renames it over the file and makes the open handle
 * follow; the rename divides failures that keep the old key from those that keep the new one. An
 * attach has no handle yet, so its key waits under the path until ATTACH opens the file.
 */
#include "gem/cipher/page_cipher.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "gem/cipher/cipher_vfs.h"
#include "gem/cipher/page_codec.h"

namespace gem {
namespace {

const char* schemaOf(const char* db_name) { return db_name != nullptr ? db_name : "main"; }

// The main file of the named database, or null for an in-memory database.
int databaseFile(sqlite3* db, const char* db_name, sqlite3_file** out) {
    *out = nullptr;
    sqlite3_file* f = nullptr;
    const int rc = sqlite3_file_control(db, schemaOf(db_name), SQLITE_FCNTL_FILE_POINTER, &f);
    if (rc != SQLITE_OK) return rc;
    // SQLITE_OK with a null `out` tells callers that there is no file to work on; they must check
    // both before using the handle.
    if (f == nullptr || f->pMethods == nullptr) return SQLITE_OK;
    if (!cipher_vfs::isMainFile(f)) return SQLITE_MISUSE;  // not opened through the cipher
    *out = f;
    return SQLITE_OK;
}

// Null stands for two cases, no key given and allocation failed. Callers tell them apart by
// looking at the key and its length again.
std::shared_ptr<const PageCodec> makeCodec(const void* key, int n) {
    if (key == nullptr || n <= 0) return nullptr;
    return std::shared_ptr<const PageCodec>(new (std::nothrow) PageCodec(key, static_cast<std::size_t>(n)));
}

// Keyed pages must not reach the disk through temporary files either: those
// carry no name that leads to a key, so they are kept in memory.
int keepTemporaryFilesInMemory(sqlite3* db) { return sqlite3_exec(db, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr); }

std::string quoteIdentifier(const char* name) {
    std::string out = "\"";
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '"') out += '"';
        out += *p;
    }
    out += '"';
    return out;
}

// Autocommit is off between BEGIN and its COMMIT or ROLLBACK. A statement is busy once it has been
// stepped but neither run to its end nor reset, such as a SELECT read halfway.
bool connectionIdle(sqlite3* db) {
    if (!sqlite3_get_autocommit(db)) return false;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s != nullptr; s = sqlite3_next_stmt(db, s)) {
        if (sqlite3_stmt_busy(s)) return false;
    }
    return true;
}

// Answers an empty string when the mode cannot be read. `schema` must already be quoted, since it
// goes into the SQL text as it is.
std::string journalMode(sqlite3* db, const std::string& schema) {
    std::string mode;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "PRAGMA " + schema + ".journal_mode";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        if (text != nullptr) mode = reinterpret_cast<const char*>(text);
    }
    sqlite3_finalize(stmt);
    return mode;
}

// `mode` must be spelled in lower case, as SQLite reports it, because the answer is compared with
// it exactly. A step that yields no row counts as a failure, and its code is returned.
int setJournalMode(sqlite3* db, const std::string& schema, const char* mode) {
    const std::string sql = "PRAGMA " + schema + ".journal_mode=" + mode;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt);
    std::string now;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // Copied now because the column text belongs to the statement and is gone after the
        // finalize.
        if (text != nullptr) now = reinterpret_cast<const char*>(text);
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK) return rc;
    // SQLite answers with the mode in force: leaving WAL fails quietly
    // while another connection has the file open.
    return now == mode ? SQLITE_OK : SQLITE_BUSY;
}

void removeCopy(const std::string& copy) {
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    std::filesystem::remove(copy + "-journal", ec);
}

// Writes the whole database, page for page, into copy under the new codec.
int writeKeyedCopy(sqlite3* db, const char* schema, const std::string& copy, const void* key, int n) {
    // A copy left by an interrupted rekey may be under another key; opening it with this one would
    // fail, so the backup starts from no file.
    removeCopy(copy);
    sqlite3* dest = nullptr;
    int rc = sqlite3_open_v2(copy.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kPageCipherVfsName);
    if (rc == SQLITE_OK && n > 0) rc = sqlite3_key(dest, key, n);
    if (rc == SQLITE_OK) rc = sqlite3_exec(dest, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup* backup = sqlite3_backup_init(dest, "main", db, schema);
        if (backup == nullptr) {
            rc = sqlite3_errcode(dest);
            if (rc == SQLITE_OK) rc = SQLITE_ERROR;
        } else {
            do {
                // -1 asks for all remaining pages in one step. The loop ends on SQLITE_DONE or on
                // an error; SQLITE_BUSY and SQLITE_LOCKED count as errors and are not retried.
                rc = sqlite3_backup_step(backup, -1);
            } while (rc == SQLITE_OK);
            const int finish = sqlite3_backup_finish(backup);
            // The backup must be finished in either case to release the source. The code of the
            // finish counts only after a complete copy; otherwise the step's own error is kept.
            rc = rc == SQLITE_DONE ? finish : rc;
        }
    }
    // Also reached after a failed open, which usually still hands back a handle that has to be
    // closed; closing null does nothing. A failing close makes the copy count as failed.
    const int close_rc = sqlite3_close(dest);
    if (rc == SQLITE_OK) rc = close_rc;
    if (rc != SQLITE_OK) removeCopy(copy);
    return rc;
}

struct RekeyFault {
    std::mutex mutex;
    std::function<int(RekeyStep)> fault;
};

RekeyFault& rekeyFault() {
    static RekeyFault* holder = new RekeyFault();  // outlives every handle
    return *holder;
}

// SQLITE_OK, or the failure a test asked for at `step`.
int injectedFault(RekeyStep step) {
    // The function is copied under the lock and called after its release, so a fault function may
    // itself call setRekeyFaultForTesting without deadlock.
    std::function<int(RekeyStep)> fault;
    {
        std::lock_guard<std::mutex> lock(rekeyFault().mutex);
        fault = rekeyFault().fault;
    }
    return fault ? fault(step) : SQLITE_OK;
}

// The folder's entry for a renamed file reaches the disk only with the
// folder's own sync.
int syncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/data/a.db" gives "/data", "/a.db" gives "/", and "a.db" gives ".", the working folder.
    const std::string folder = slash == std::string::npos ? std::string(".") : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return SQLITE_IOERR_DIR_FSYNC;
    const int rc = ::fsync(fd);
    ::close(fd);
    return rc == 0 ? SQLITE_OK : SQLITE_IOERR_DIR_FSYNC;
}

}  // namespace

void setRekeyFaultForTesting(std::function<int(RekeyStep)> fault) {
    std::lock_guard<std::mutex> lock(rekeyFault().mutex);
    rekeyFault().fault = std::move(fault);
}

void registerPageCipher() { cipher_vfs::registerOnce(); }

int sqlite3_key(sqlite3* db, const void* key, int n) { return sqlite3_key_v2(db, nullptr, key, n); }

int sqlite3_key_v2(sqlite3* db, const char* db_name, const void* key, int n) {
    if (db == nullptr) return SQLITE_MISUSE;
    // Checked before the name is looked up, so a call without a key succeeds even for an unknown
    // database name.
    if (key == nullptr || n <= 0) return SQLITE_OK;
    sqlite3_file* file = nullptr;
    int rc = databaseFile(db, db_name, &file);
    if (rc != SQLITE_OK || file == nullptr) return rc;  // in-memory databases stay as they are
    auto codec = makeCodec(key, n);
    if (!codec) return SQLITE_NOMEM;
    cipher_vfs::setCodec(file, std::move(codec));
    return keepTemporaryFilesInMemory(db);
}

int sqlite3_rekey(sqlite3* db, const void* key, int n) { return rekeyDatabase(db, nullptr, key, n, nullptr); }

int sqlite3_rekey_v2(sqlite3* db, const char* db_name, const void* key, int n) {
    return rekeyDatabase(db, db_name, key, n, nullptr);
}

int rekeyDatabase(sqlite3* db, const char* db_name, const void* key, int n, KeyInForce* in_force) {
    KeyInForce ignored = KeyInForce::kOld;
    KeyInForce& force = in_force != nullptr ? *in_force : ignored;
    // Set before the first return, so that each early exit reports the old key.
    force = KeyInForce::kOld;
    if (db == nullptr) return SQLITE_MISUSE;
    if (key == nullptr) n = 0;
    if (n < 0) n = 0;
    sqlite3_file* file = nullptr;
    int rc = databaseFile(db, db_name, &file);
    if (rc != SQLITE_OK || file == nullptr) return rc;

    auto codec = makeCodec(key, n);
    if (n > 0 && !codec) return SQLITE_NOMEM;
    const auto current = cipher_vfs::codecOf(file);
    if (!current && !codec) return SQLITE_OK;
    // Compares the 16-byte AES keys, not the bytes passed in: "abc" and "abc" plus a zero byte are
    // the same key, as are two long keys that differ only after byte 16. Nothing is rewritten
    // then.
    if (current && codec && current->sameKey(*codec)) return SQLITE_OK;

    // The file is replaced underneath this handle: nobody else may be using
    // it, and this handle must be between transactions.
    if (!connectionIdle(db)) return SQLITE_BUSY;
    // The count includes this handle, so 1 means that it is alone in this process.
    if (cipher_vfs::openHandleCount(file) > 1) return SQLITE_BUSY;

    const char* path = sqlite3_db_filename(db, schemaOf(db_name));
    // A temporary database has an empty name, and without a path there is nothing to rename over.
    if (path == nullptr || *path == '\0') return SQLITE_MISUSE;
    const std::string target = path;
    // The copy lies in the same folder as the file because a rename cannot cross file systems.
    const std::string copy = target + "-rekey";
    const std::string schema = quoteIdentifier(schemaOf(db_name));

    // Leaving WAL mode checkpoints the log and removes it; it fails while
    // another connection, in any process, still has the file open.
    const bool wal = journalMode(db, schema) == "wal";
    if (wal) {
        rc = setJournalMode(db, schema, "delete");
        if (rc != SQLITE_OK) return rc;
    }
    auto restoreWal = [&] {
        if (wal) setJournalMode(db, schema, "wal");
    };

    // The copy is written with synchronous=FULL: on disk before the rename.
    rc = writeKeyedCopy(db, schemaOf(db_name), copy, key, n);
    if (rc != SQLITE_OK) {
        restoreWal();
        return rc;
    }
    // reopen() requires a handle without locks. This is checked while the old file is still in
    // place, so the rekey can still be called off.
    if (!cipher_vfs::isUnlocked(file)) {
        removeCopy(copy);
        restoreWal();
        return SQLITE_BUSY;
    }
    rc = injectedFault(RekeyStep::kRename);
    if (rc == SQLITE_OK) {
        std::error_code ec;
        std::filesystem::rename(copy, target, ec);
        if (ec) rc = SQLITE_IOERR;
    }
    if (rc != SQLITE_OK) {
        removeCopy(copy);
        restoreWal();
        return rc;
    }
    // From here on the file on disk is the new one, whatever fails next; the
    // handle follows it.
    force = KeyInForce::kNew;
    // A failed folder sync is held back until the end: the rename has happened, so the handle must
    // still move to the new file.
    int folder_rc = injectedFault(RekeyStep::kSyncFolder);
    if (folder_rc == SQLITE_OK) folder_rc = syncFolderOf(target);
    rc = cipher_vfs::reopen(file, injectedFault(RekeyStep::kReopen));
    // Installed before the result of the reopen is checked, so the codec matches the file on disk
    // even when the handle is unusable. A null codec makes the handle plain.
    cipher_vfs::setCodec(file, std::move(codec));
    if (rc != SQLITE_OK) return rc;
    if (n > 0) keepTemporaryFilesInMemory(db);
    // Comes after the reopen and the new codec because entering WAL mode writes to the database
    // file, which must be the new one under the new key.
    restoreWal();
    return folder_rc;
}

bool isKeyed(sqlite3* db, const char* db_name) {
    if (db == nullptr) return false;
    sqlite3_file* file = nullptr;
    // A failed lookup and an in-memory database both answer false, so false does not prove that a
    // plain file is open.
    if (databaseFile(db, db_name, &file) != SQLITE_OK || file == nullptr) return false;
    return cipher_vfs::codecOf(file) != nullptr;
}

bool keyRejected(sqlite3* db, const char* db_name) {
    if (db == nullptr) return false;
    sqlite3_file* file = nullptr;
    if (databaseFile(db, db_name, &file) != SQLITE_OK || file == nullptr) return false;
    return cipher_vfs::keyRejected(file);
}

int registerAttachKey(const std::string& path, const void* key, int n) {
    auto codec = makeCodec(key, n);
    if (!codec) {
        // A null codec despite a usable key means that memory ran out. Without a key the call
        // instead drops what was registered for the path.
        if (key != nullptr && n > 0) return SQLITE_NOMEM;
        cipher_vfs::clearPendingKey(path.c_str());
        return SQLITE_OK;
    }
    return cipher_vfs::setPendingKey(path.c_str(), std::move(codec));
}

void forgetAttachKey(const std::string& path) { cipher_vfs::clearPendingKey(path.c_str()); }

int attachDatabase(sqlite3* db, const std::string& path, const std::string& schema, const void* key, int n) {
    if (db == nullptr) return SQLITE_MISUSE;
    const bool keyed = key != nullptr && n > 0;
    int rc = SQLITE_OK;
    if (keyed) {
        rc = keepTemporaryFilesInMemory(db);
        // Must precede the ATTACH, since the VFS takes up the key when that statement opens the
        // file.
        if (rc == SQLITE_OK) rc = registerAttachKey(path, key, n);
        if (rc != SQLITE_OK) return rc;
    }
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, schema.c_str(), -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    // Runs whether or not the ATTACH succeeded; otherwise a key left unused by a failure could be
    // applied to a later open of the same path.
    if (keyed) forgetAttachKey(path);
    return rc;
}

}  // namespace gem
