// What the local keyword query compares, kept in memory per database: for
// every contact its row id, its folder, and the ASCII-folded text of its
// pinyin name, name, short pinyin, address and further addresses, laid end
// to end in one byte string per folder. A keyword is then found with one
// memmem over the folders searched instead of a LIKE per field of every
// row, and only the matching rows are read from the table.
//
// The copy is good for one state of the tables: the triggers that
// ContactPersistentService sets up bump the number in "ContactSearchStamp"
// on every write that changes a contact's searched fields, its folder, its
// row id or a further address, whatever statement makes it. A search reads
// that number in the same read transaction as the rows it hands back, and
// makes the copy again, after answering by its SQL query, when it differs
// from the one the copy was made at.
// Without the table or any of the triggers (a database set up by an older
// build that could not be brought up to date) there is no copy, and the
// caller runs its SQL query.
//
// The match is the one "contact_keyword_in" makes: for a keyword of ASCII
// characters other than NUL, "%" and "_", already lower-cased, a field
// matches when its text up to its first NUL, ASCII letters folded, holds the
// keyword; a NULL field never matches, not even the empty keyword; a number
// is compared as its text. The fields are kept apart by NULs, which no such
// keyword holds, so a hit never spans two fields.
//
// Threads: any read connection's queue; the copies are shared between the
// connections of a database and never change once made.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace gem {
class ReadConnection;
}  // namespace gem

namespace wan {

namespace contact_keyword_index {

// The keyword's fields: pinyin name 2, name 1, short pinyin 4, address 8,
// further addresses 16 (the scope bits of the local query).
constexpr int32_t kIndexedScope = 1 | 2 | 4 | 8 | 16;

// A read transaction on `handle` for the rest of a scope, unless one is
// open already (then the outer one holds).
class ReadTransaction {
public:
    explicit ReadTransaction(sqlite3* handle) : handle_(handle) {
        if (!handle_ || !sqlite3_get_autocommit(handle_) ||
            sqlite3_exec(handle_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
            handle_ = nullptr;
        }
    }
    ~ReadTransaction() {
        if (handle_ && !sqlite3_get_autocommit(handle_)) sqlite3_exec(handle_, "COMMIT", nullptr, nullptr, nullptr);
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    sqlite3* handle_;
};

// Whether `lowered` (the keyword, ASCII letters lower-cased) can be found in
// the folded copy as the query's function would find it.
bool Matchable(const std::string& lowered);

// Row ids of the contacts of `folderRIDs` whose fields of `scope` hold
// `lowered`, in the table's order (rising, as SQLite's signed integers);
// nothing when there is no copy of the tables' present state, the database
// keeps no stamp or `lowered` is not matchable (the caller then queries).
// Never makes the copy. Must run inside a read transaction of
// `connection`, which the rows handed back are then read in. `stamp`, when
// given, is set to the copy's stamp when there is an answer.
std::optional<std::vector<int64_t>> Find(const std::shared_ptr<gem::ReadConnection>& connection,
                                         const std::vector<uint64_t>& folderRIDs, const std::string& lowered,
                                         int32_t scope, int64_t* stamp = nullptr);

// The number the copies are made at, as the search reads it: nothing when
// the database keeps no stamp. Two read transactions that see one stamp see
// the same contacts in every searched field, folder and row id.
std::optional<int64_t> Stamp(const std::shared_ptr<gem::ReadConnection>& connection);

// Makes the copy of the tables' present state unless it is there or being
// made: after a search that had to query has answered, so that the search
// waits for nobody's copy and the next one finds it. Reads in a transaction
// of its own unless one is open.
void Refresh(const std::shared_ptr<gem::ReadConnection>& connection);

}  // namespace contact_keyword_index

}  // namespace wan
