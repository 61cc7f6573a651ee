#pragma once

// Page cipher: encrypted database files on the system SQLite.
//
// A VFS of our own, registered as the process default, sits over the stock
// unix VFS and encrypts every page of a keyed database (and the pages carried
// in its write-ahead log and rollback journal) with AES-128, each 16-byte
// block on its own. Unkeyed databases pass through untouched. Debian's
// SQLite is built without codec hooks, so the codec callbacks SQLite would
// call itself (attach, get-key, the pager's page and size callbacks),
// ATTACH ... KEY and sqlite3_activate_see (which unlocks such a codec) do not
// exist here: the VFS transforms the page images, and attachDatabase() stands
// in for an ATTACH with a key.
//
// Usage
//   gem::registerPageCipher();            // once, before the first open
//   sqlite3_open_v2(path, &db, flags, nullptr);
//   gem::sqlite3_key(db, key, n);         // right after the open
//
// Attaching a keyed database:
//   gem::attachDatabase(db, path, "aux", key, n);
// registers the key for the file's path, runs the ATTACH (path and name
// bound as parameters) and drops the registration again. Callers that run
// their own ATTACH use registerAttachKey() before and forgetAttachKey()
// after it, and must set "PRAGMA temp_store=MEMORY" on the connection. An
// ATTACH without a key leaves the attached file in the clear.
//
// registerPageCipher() initialises SQLite (registering a VFS does), so any
// sqlite3_config() call must come before it.
//
// Keys
// - A key is bytes with a length; it is never logged or stored. Only the
//   first 16 bytes count: longer keys are cut, shorter ones are filled up to
//   16 bytes with kKeyFillByte. A key of length 0 means "no key".
// - The layer keeps the expanded round keys only for as long as a keyed file
//   is open and wipes them when the last handle closes.

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace gem {

// Byte used to fill keys shorter than 16 bytes. A key of 3 bytes "abc" is the
// same key as "abc" followed by thirteen 0x00 bytes.
inline constexpr std::uint8_t kKeyFillByte = 0x00;

// Name of the VFS (also the process default after registerPageCipher()).
inline constexpr const char* kPageCipherVfsName = "gem-page-cipher";

// Registers the cipher VFS once per process as the default VFS. Idempotent
// and thread-safe.
void registerPageCipher();

// Sets the key of database "main" (sqlite3_key) or of the named attached
// database (sqlite3_key_v2; db_name null means "main"). Must be called before
// the first read of the database. A brand-new (empty) file becomes an
// encrypted database; an existing file must be encrypted with this key, or
// the first read fails with SQLITE_NOTADB ("file is encrypted or is not a
// database"); a wrong key is not detected here. A null key or n <= 0 does
// nothing and returns SQLITE_OK; an in-memory database is left as it is.
// Also switches the connection to in-memory temporary files.
// Returns SQLITE_MISUSE when the database was not opened through the cipher
// VFS (so that a key is never silently ignored) and SQLITE_ERROR for an
// unknown database name. The name is honoured rather than ignored: keying
// "main" when the caller names another database would put the wrong file
// under the key.
int sqlite3_key(sqlite3* db, const void* key, int n);
int sqlite3_key_v2(sqlite3* db, const char* db_name, const void* key, int n);

// Changes the key of database "main" (or the named one): the database is
// copied page for page under the new key into path + "-rekey" and synced,
// which is renamed over the old file, and the folder is synced so that the
// rename survives a crash; the handle then continues on the new file. A copy
// rather than every page rewritten in place: in place, the journal would
// keep the old pages under the new key while the file still holds the old
// one, so a crash halfway could leave a database that neither key recovers.
// A null key or n <= 0 removes the key: the result is a plain file that stock
// SQLite reads. Rekeying an unkeyed database with n > 0 encrypts it.
// Returns SQLITE_BUSY while the connection has an open transaction or a
// running statement, or while another handle has the file open (no other
// connection may use the file during and after a rekey).
// A failure before the rename leaves the old file and key in force and the
// handle as it was. Once the rename is done the file is under the new key,
// also when a later step fails: a failed folder sync (SQLITE_IOERR_DIR_FSYNC)
// leaves the handle on the new file, which a crash before the system writes
// the folder may still undo; a failed reopen leaves a handle that fails
// every further read and write (close it, open the file with the new key).
// `rekeyDatabase` says which key is in force in every case.
int sqlite3_rekey(sqlite3* db, const void* key, int n);
int sqlite3_rekey_v2(sqlite3* db, const char* db_name, const void* key, int n);

// Which key the database file on disk is under when a rekey returns.
enum class KeyInForce { kOld, kNew };

// sqlite3_rekey_v2, also answering which key is in force (`in_force` may be
// null). A rekey that has nothing to do answers kOld.
int rekeyDatabase(sqlite3* db, const char* db_name, const void* key, int n, KeyInForce* in_force);

// Fault injection for tests: the steps of a rekey from the rename on. When
// a fault function is set, it is asked before each step; an answer other
// than SQLITE_OK makes the step fail with that code as if the system had
// failed it (a failed reopen leaves the handle as a real one would). Null
// removes the function. Process-wide; never set outside tests.
enum class RekeyStep { kRename, kSyncFolder, kReopen };
void setRekeyFaultForTesting(std::function<int(RekeyStep)> fault);

// Whether the named database of the connection (null: "main") is keyed.
bool isKeyed(sqlite3* db, const char* db_name = nullptr);

// After a read failed with SQLITE_NOTADB: whether the file is an encrypted
// database whose key does not fit (wrong key, or no key for an encrypted
// file, or a key for a plain file) rather than a damaged one. A caller must
// not treat such a file as damaged.
bool keyRejected(sqlite3* db, const char* db_name = nullptr);

// ATTACHes the file at path as schema, encrypted with the key when n > 0.
int attachDatabase(sqlite3* db, const std::string& path, const std::string& schema, const void* key,
                   int n);

// Key for a file about to be attached; consumed when the file is opened as
// a database. n <= 0 drops a registered key.
int registerAttachKey(const std::string& path, const void* key, int n);
void forgetAttachKey(const std::string& path);

}  // namespace gem
