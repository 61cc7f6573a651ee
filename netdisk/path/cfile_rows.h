// Row routines of the drive's table shared by the service and its tasks:
// finding a folder's row, re-pathing what lies below a folder that moved or
// was renamed, deleting the rows below a folder or carrying a tag, and two
// existence checks.
//
// Each runs synchronously inside a job on the caller's database queue, with
// a connection that allows what it does (the read-write connection for the
// ones that change rows). Conditions are constants; every value is bound.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/zorvel_gen/local_cache.h"
#include "gem/connection.h"
#include "gem/sql_query.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

// Every row of a query on the drive's table, as writable rows.
std::vector<std::shared_ptr<MutableOpenFile>> MutableOpenFilesFromQuery(const std::shared_ptr<gem::SQLQuery>& query);

// The row of the folder at `folderPath` in the partition and context. The
// two root folders ("/#user/", "/#user/fromshare/") are given as unsaved
// placeholders when no row holds them; any other folder without a row gives
// null. A folder row directly below the root that carries the root's id is
// never taken.
std::shared_ptr<MutableOpenFile> FindFolderRow(const std::shared_ptr<gem::Connection>& connection,
                                               const std::string& folderPath, const std::string& partition,
                                               int32_t mimeType);

// The row id and those of the folders above it, up to a row without a
// parent. A row is never stored below one of these: it would become its own
// ancestor.
std::set<int64_t> SelfAndAncestorRids(const std::shared_ptr<gem::Connection>& connection, int64_t rid);

// Gives every row below `parentRid` the folder path `newFolder` (and the
// parent id when not empty), down the tree; a local copy whose place depends
// on the folder is moved along, never outside the cache.
//
// The walks down the tree here end on any table: a row met again (on a loop
// of parents that an earlier version stored) is detached, its parentRid
// cleared, and neither changed further nor deleted.
void ReparentChildRows(const std::shared_ptr<gem::Connection>& connection, const std::string& newFolder,
                       int64_t parentRid, const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir,
                       const std::string& newParentItemId);

// Deletes the rows directly below `parentRid` (only those without a pending
// upload when asked) and everything below deleted folders, except the rows
// whose item id is in `keep`. Deleted file rows are appended to `removed`.
// Answers the number of kept rows.
int32_t RemoveChildRows(const std::shared_ptr<gem::Connection>& connection, int64_t parentRid,
                        std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                        const std::set<std::string>& keep);

// The same for the rows whose tag set holds exactly `tag`.
int32_t RemoveTaggedRows(const std::shared_ptr<gem::Connection>& connection, const std::string& tag,
                         std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                         const std::set<std::string>& keep);

bool HasChildNamed(const std::shared_ptr<gem::Connection>& connection, const std::string& name, int64_t parentRid,
                   const std::string& type);
bool HasChildWithItemId(const std::shared_ptr<gem::Connection>& connection, const std::string& itemId,
                        int64_t parentRid);

}  // namespace wan
