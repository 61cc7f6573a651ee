#include "netdisk/path/cfile_rows.h"

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "netdisk/path/cfile_paths.h"
#include "open_file.h"

namespace wan {

namespace {

constexpr const char* kFolderCondition = "partition = ? and dir = ? and name = ? and type = ?";
constexpr const char* kChildrenCondition = "parentRid = ?";
constexpr const char* kChildrenWithoutUploadCondition = "parentRid = ? and uploadFlag = 0";
// The tag as its quoted JSON element: "10" is not found inside "100".
constexpr const char* kTaggedCondition = "instr(CAST(tags AS TEXT), ?) > 0";
constexpr const char* kTaggedWithoutUploadCondition = "instr(CAST(tags AS TEXT), ?) > 0 and uploadFlag = 0";
constexpr const char* kNamedChildCondition = "parentRid = ? and name = ? and type = ?";
constexpr const char* kChildWithIdCondition = "parentRid = ? and itemId = ?";

std::shared_ptr<zorvel_gen::PlatformFileManager> files() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

std::vector<std::shared_ptr<MutableOpenFile>> childRows(const std::shared_ptr<gem::Connection>& connection,
                                                        int64_t parentRid, bool onlyWithoutUpload) {
    auto query = OpenFile::queryWithCondition(onlyWithoutUpload ? kChildrenWithoutUploadCondition : kChildrenCondition,
                                              connection, true);
    if (!query) return {};
    query->bind(parentRid);
    return MutableOpenFilesFromQuery(query);
}

// A row met again below a folder whose rows are being walked is on a loop
// of parents an earlier version stored: it no longer hangs below anything,
// and the next listing of its real folder takes it in again.
void detach(const std::shared_ptr<gem::Connection>& connection, const std::shared_ptr<MutableOpenFile>& row) {
    row->setParentRid(0);
    row->updateObject(connection);
}

// Deletes `rows` and everything below the deleted folders, children before
// their folder, except the rows among `rows` whose item id is in `keep`.
// Without recursion: a loop of parents can never make the walk deeper than
// the rows there are. `walking` holds the folders whose rows are being
// walked (the one walked from too): a row among them, met again, is
// detached instead of deleted.
int32_t removeRows(const std::shared_ptr<gem::Connection>& connection,
                   std::vector<std::shared_ptr<MutableOpenFile>> rows,
                   std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                   const std::set<std::string>& keep, std::set<int64_t> walking) {
    struct Level {
        std::vector<std::shared_ptr<MutableOpenFile>> rows;
        size_t next = 0;
        std::shared_ptr<MutableOpenFile> folder;  // deleted once its rows are
    };
    std::set<int64_t> deleted;
    std::vector<Level> levels;
    levels.push_back(Level{std::move(rows), 0, nullptr});
    int32_t kept = 0;
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.rows.size()) {
            auto folder = std::move(level.folder);
            levels.pop_back();
            if (!folder) continue;
            const auto rid = static_cast<int64_t>(folder->rid());
            walking.erase(rid);
            deleted.insert(rid);
            folder->deleteObject(connection);
            continue;
        }
        auto row = level.rows[level.next++];
        const auto rid = static_cast<int64_t>(row->rid());
        if (deleted.count(rid) != 0) continue;
        if (walking.count(rid) != 0) {
            detach(connection, row);
            continue;
        }
        if (levels.size() == 1 && !keep.empty() && keep.count(row->itemId()) != 0) {
            ++kept;
            continue;
        }
        if (row->type() == "dir") {
            walking.insert(rid);
            auto children = childRows(connection, rid, onlyWithoutUpload);
            levels.push_back(Level{std::move(children), 0, std::move(row)});
            continue;
        }
        removed.push_back(row);
        deleted.insert(rid);
        row->deleteObject(connection);
    }
    return kept;
}

bool anyRow(const std::shared_ptr<gem::SQLQuery>& query) { return query && query->next(); }

}  // namespace

std::vector<std::shared_ptr<MutableOpenFile>> MutableOpenFilesFromQuery(const std::shared_ptr<gem::SQLQuery>& query) {
    std::vector<std::shared_ptr<MutableOpenFile>> rows;
    for (const auto& row : OpenFile::objectsFromQuery(query)) rows.push_back(row->mutableCopy());
    return rows;
}

std::shared_ptr<MutableOpenFile> FindFolderRow(const std::shared_ptr<gem::Connection>& connection,
                                               const std::string& folderPath, const std::string& partition,
                                               int32_t mimeType) {
    const std::string parent = ParentDirOfNetDiskPath(folderPath);
    const std::string name = NameOfNetDiskPath(folderPath);
    const bool isRoot = name == "#user";
    const bool isShareRoot = name == "fromshare" && parent == kNetDiskRoot;
    // Every listing page looks its folder up: the statement stays compiled.
    const auto rows = OpenFile::objectsWithKeptCondition(kFolderCondition, connection, [&](gem::SQLQuery& query) {
        query.bind(partition);
        query.bind(parent);
        query.bind(name);
        query.bind("dir");
    });
    for (const auto& row : rows) {
        if (row->mimeType() != mimeType) continue;
        if (isRoot || isShareRoot || row->itemId() != kNetDiskRoot) return row->mutableCopy();
    }
    if (!isRoot && !isShareRoot) return nullptr;
    auto placeholder = std::make_shared<MutableOpenFile>();
    placeholder->setPartition(partition);
    placeholder->setDir(parent);
    placeholder->setName(name);
    placeholder->setType("dir");
    placeholder->setVersion("");
    placeholder->setItemId(isShareRoot ? kNetDiskShareRoot : kNetDiskRoot);
    placeholder->setMimeType(mimeType);
    return placeholder;
}

std::set<int64_t> SelfAndAncestorRids(const std::shared_ptr<gem::Connection>& connection, int64_t rid) {
    std::set<int64_t> lineage;
    // Up through the parents until a row without one, a row that is not
    // stored, or a row passed before (a loop an earlier version stored).
    while (rid > 0 && lineage.insert(rid).second) {
        auto row = OpenFile::objectWithRID(static_cast<uint64_t>(rid), connection);
        if (!row) break;
        rid = row->parentRid();
    }
    return lineage;
}

void ReparentChildRows(const std::shared_ptr<gem::Connection>& connection, const std::string& newFolder,
                       int64_t parentRid, const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir,
                       const std::string& newParentItemId) {
    struct Level {
        std::vector<std::shared_ptr<MutableOpenFile>> rows;
        size_t next = 0;
        std::string folder;        // the new path of the rows' folder, ending with "/"
        std::string parentItemId;  // given to the rows when not empty
    };
    auto fileManager = files();
    // Each row's own folder is re-pathed before the rows below it, as the
    // walk goes down; a row met again is on a loop of parents and detached.
    std::set<int64_t> walked{parentRid};
    std::vector<Level> levels;
    const std::string top = newFolder.empty() || newFolder.back() != '/' ? newFolder + "/" : newFolder;
    levels.push_back(Level{childRows(connection, parentRid, false), 0, top, newParentItemId});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.rows.size()) {
            levels.pop_back();
            continue;
        }
        auto row = level.rows[level.next++];
        const auto rid = static_cast<int64_t>(row->rid());
        if (!walked.insert(rid).second) {
            detach(connection, row);
            continue;
        }
        std::string oldPath;
        if (row->type() == "file" && cache && fileManager) {
            oldPath = LocalPathOfOpenFile(row, cache, preserveDir);
            if (!oldPath.empty() && !fileManager->IsFileExist(oldPath)) oldPath.clear();
        }
        row->setDir(level.folder);
        if (!level.parentItemId.empty()) row->setParentItemId(level.parentItemId);
        if (!oldPath.empty()) {
            const std::string newPath = LocalPathOfOpenFile(row, cache, preserveDir);
            if (!newPath.empty() && newPath != oldPath) {
                const std::string newDir = zorvel::FileUtils::fileDirFromFilePath(newPath);
                if (!fileManager->IsFileExist(newDir)) fileManager->MakeDir(newDir);
                fileManager->MoveTheFile(oldPath, newPath);
            }
        }
        row->updateObject(connection);
        if (row->type() == "dir") {
            std::string below = JoinNetDiskPath(row->dir(), row->name());
            if (below.empty() || below.back() != '/') below += "/";
            auto children = childRows(connection, rid, false);
            levels.push_back(Level{std::move(children), 0, std::move(below), row->itemId()});
        }
    }
}

int32_t RemoveChildRows(const std::shared_ptr<gem::Connection>& connection, int64_t parentRid,
                        std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                        const std::set<std::string>& keep) {
    return removeRows(connection, childRows(connection, parentRid, onlyWithoutUpload), removed, onlyWithoutUpload,
                      keep, {parentRid});
}

int32_t RemoveTaggedRows(const std::shared_ptr<gem::Connection>& connection, const std::string& tag,
                         std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                         const std::set<std::string>& keep) {
    auto query = OpenFile::queryWithCondition(onlyWithoutUpload ? kTaggedWithoutUploadCondition : kTaggedCondition,
                                              connection, true);
    if (!query) return 0;
    // The element as the column's JSON text writes it.
    query->bind(json11::Json(tag).dump());
    return removeRows(connection, MutableOpenFilesFromQuery(query), removed, onlyWithoutUpload, keep, {});
}

bool HasChildNamed(const std::shared_ptr<gem::Connection>& connection, const std::string& name, int64_t parentRid,
                   const std::string& type) {
    auto query = OpenFile::queryWithCondition(kNamedChildCondition, connection, true);
    if (!query) return false;
    query->bind(parentRid);
    query->bind(name);
    query->bind(type);
    return anyRow(query);
}

bool HasChildWithItemId(const std::shared_ptr<gem::Connection>& connection, const std::string& itemId,
                        int64_t parentRid) {
    auto query = OpenFile::queryWithCondition(kChildWithIdCondition, connection, true);
    if (!query) return false;
    query->bind(parentRid);
    query->bind(itemId);
    return anyRow(query);
}

}  // namespace wan
