// File-level operations on a database that no connection of this layer has
// open: the integrity check, a page-by-page copy, and the repair that dumps
// everything readable and reloads it into a fresh file that then takes the
// old file's place. Each opens its own short-lived handles, blocks the
// calling thread, and answers an integer result code.
//
// Keys are bytes (empty for none) and are handed only to the page cipher.
#pragma once

#include <string>

struct sqlite3;

namespace gem {

// 0 the check answered "ok"; -1 problems, corruption, or the check cannot
// run (a wrong key); 2 the file cannot be opened; 3 it does not exist (it is
// not created); 6 the key cannot be set.
int checkDatabaseIntegrity(const std::string& path, const std::string& key = std::string());

// Copies every page of `source` over `destination` with the backup API: into
// a file beside it, renamed over it once whole, so a failed copy leaves the
// destination as it was. A locked source is tried again for about a second.
// Neither handle is keyed. 0 copied; 2 a file cannot be opened; 3 the source
// does not exist; 4 the copy failed (or the source stayed locked).
int copyDatabase(const std::string& source, const std::string& destination);

// Rebuilds the database at `path` from everything SQLite can still read:
// the schema and rows are dumped as SQL text in memory (never to disk) and
// executed on a new file base + "_backup.db", keyed with `key` when given,
// which then replaces `path`. The damaged file and its "-wal" and "-shm"
// companions are moved into the folder `folderName` beside it when a name is
// given, else removed. Nothing is changed unless the rebuild succeeded.
// 0 repaired; 2 the source cannot be opened, keyed or read, or the new file
// cannot be opened; 3 the file does not exist; 4 loading the dump failed;
// 5 the linked SQLite is older than 3.8.7; 6 the key cannot be set on the
// new file.
int dumpAndReloadDatabase(const std::string& path, const std::string& folderName = std::string(),
                          const std::string& key = std::string());

// The repair's SQL text for the database open on `db` (for tests and
// diagnostics); `ok` tells whether the source could be read.
std::string dumpDatabaseToText(sqlite3* db, bool* ok);

// Compares dotted version texts field by field as decimal numbers: negative
// when `have` is older than `need`, 0 when equal, positive when newer. A
// text that ends first while the other goes on is the older one.
int compareVersions(const std::string& have, const std::string& need);

}  // namespace gem
