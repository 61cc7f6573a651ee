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

int32_t removeRows(const std::shared_ptr<gem::Connection>& connection,
                   const std::vector<std::shared_ptr<MutableOpenFile>>& rows,
                   std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                   const std::set<std::string>& keep) {
    int32_t kept = 0;
    for (const auto& row : rows) {
        if (!keep.empty() && keep.count(row->itemId()) != 0) {
            ++kept;
            continue;
        }
        if (row->type() == "dir") {
            RemoveChildRows(connection, static_cast<int64_t>(row->rid()), removed, onlyWithoutUpload, {});
        } else {
            removed.push_back(row);
        }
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

void ReparentChildRows(const std::shared_ptr<gem::Connection>& connection, const std::string& newFolder,
                       int64_t parentRid, const std::shared_ptr<zorvel_gen::LocalCache>& cache, bool preserveDir,
                       const std::string& newParentItemId) {
    auto query = OpenFile::queryWithCondition(kChildrenCondition, connection, true);
    if (!query) return;
    query->bind(parentRid);
    const std::string folder = newFolder.empty() || newFolder.back() != '/' ? newFolder + "/" : newFolder;
    auto fileManager = files();
    for (const auto& row : MutableOpenFilesFromQuery(query)) {
        std::string oldPath;
        if (row->type() == "file" && cache && fileManager) {
            oldPath = LocalPathOfOpenFile(row, cache, preserveDir);
            if (!oldPath.empty() && !fileManager->IsFileExist(oldPath)) oldPath.clear();
        }
        row->setDir(folder);
        if (!newParentItemId.empty()) row->setParentItemId(newParentItemId);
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
            ReparentChildRows(connection, JoinNetDiskPath(row->dir(), row->name()), static_cast<int64_t>(row->rid()),
                              cache, preserveDir, row->itemId());
        }
    }
}

int32_t RemoveChildRows(const std::shared_ptr<gem::Connection>& connection, int64_t parentRid,
                        std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                        const std::set<std::string>& keep) {
    auto query = OpenFile::queryWithCondition(onlyWithoutUpload ? kChildrenWithoutUploadCondition : kChildrenCondition,
                                              connection, true);
    if (!query) return 0;
    query->bind(parentRid);
    return removeRows(connection, MutableOpenFilesFromQuery(query), removed, onlyWithoutUpload, keep);
}

int32_t RemoveTaggedRows(const std::shared_ptr<gem::Connection>& connection, const std::string& tag,
                         std::vector<std::shared_ptr<OpenFile>>& removed, bool onlyWithoutUpload,
                         const std::set<std::string>& keep) {
    auto query = OpenFile::queryWithCondition(onlyWithoutUpload ? kTaggedWithoutUploadCondition : kTaggedCondition,
                                              connection, true);
    if (!query) return 0;
    // The element as the column's JSON text writes it.
    query->bind(json11::Json(tag).dump());
    return removeRows(connection, MutableOpenFilesFromQuery(query), removed, onlyWithoutUpload, keep);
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
