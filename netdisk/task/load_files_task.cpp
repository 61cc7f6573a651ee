/*
 * Fetches one page of a drive listing, by folder or by tag, and merges it into the stored rows in
 * one transaction. A folder listing first reads the folder's row and sends its version; the key
 * that comes back chooses between a first load, a full sync and adding a page. A tag listing has
 * no folder row and goes straight to its request. The write job fills results and creators_, which
 * the later steps use only once it has committed. Creators without a known name are then asked for
 * in a second request and written in a second transaction before the task completes. The callbacks
 * hold the task weakly and do nothing once it is gone.
 */
#include "netdisk/task/load_files_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/cache/cache_center.h"
#include "driver/util/log_line.h"
#include "driver/util/pinyin.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/path/cfile_paths.h"
#include "netdisk/path/cfile_rows.h"
#include "netdisk/task/drive_task_support.h"
#include "open_file.h"
#include "src/skeleton/account/requests/user_requests.h"
#include "src/skeleton/account/string_set.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kItemCondition = "partition = ? and itemId = ?";
// A page's items are looked up at once through the item id's index, named:
// the planner's statistics may be from a moment the table was nearly empty
// (right after a folder's rows were deleted), and would then have it read the
// whole table for a list of ids. A page holds at most `kPageSize` items, so
// the write connection keeps the few texts compiled.
std::string itemsLookup(size_t count) {
    // A count of 3 ends in "IN (?,?,?)". The first placeholder is always there, so a count of 0
    // must not get here. INDEXED BY makes the statement fail when the index does not exist, which
    // the caller has to expect.
    std::string sql = "SELECT * FROM OpenFile INDEXED BY OpenFile_itemId_idx WHERE partition = ? and itemId IN (?";
    for (size_t i = 1; i < count; ++i) sql += ",?";
    return sql + ")";
}
constexpr const char* kPartitionCondition = "partition = ?";

std::shared_ptr<zorvel_gen::PlatformFileManager> listingFiles() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

}  // namespace

// For a folder listing the offset passed here stays 0 and is not sent: LoadInFolder takes the real
// one from the folder's row.
LoadFilesTask::LoadFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                             std::string partition, std::string folderPath, std::shared_ptr<IAliasNameCache> aliases,
                             std::shared_ptr<zorvel_gen::LocalCache> fileCache, bool loadMore, bool preserveDir,
                             int32_t mtType)
    : BizBaseTask(std::move(context), std::move(account)),
      partition_(std::move(partition)),
      pathOrTag_(NormalizeNetDiskDirPath(folderPath)),
      aliases_(std::move(aliases)),
      fileCache_(std::move(fileCache)),
      offset_(0),
      byTag_(false),
      loadMore_(loadMore),
      preserveDir_(preserveDir),
      mtType_(mtType) {}

// The tag is kept as given, while a folder path is normalized. The offset is the caller's, and 0
// has a meaning of its own in Write.
LoadFilesTask::LoadFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                             std::string partition, std::string tag, std::shared_ptr<IAliasNameCache> aliases,
                             std::shared_ptr<zorvel_gen::LocalCache> fileCache, int32_t offset, bool preserveDir,
                             int32_t mtType)
    : BizBaseTask(std::move(context), std::move(account)),
      partition_(std::move(partition)),
      pathOrTag_(std::move(tag)),
      aliases_(std::move(aliases)),
      fileCache_(std::move(fileCache)),
      offset_(offset),
      byTag_(true),
      loadMore_(true),
      preserveDir_(preserveDir),
      mtType_(mtType) {}

void LoadFilesTask::fail(const ErrorPtr& error) { complete(error); }

void LoadFilesTask::process() {
    if (byTag_) {
        ProcessByTag();
    } else {
        ProcessByFolder();
    }
}

void LoadFilesTask::ProcessByFolder() {
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    auto database = GetContext();
    // Called from the read job or directly below, so it posts to the main thread before it touches
    // the task. A null folder ends the task with kFolderNotFound.
    auto answer = [weak](std::shared_ptr<MutableOpenFile> folder) {
        postToMain([weak, folder = std::move(folder)] {
            auto self = weak.lock();
            if (!self) return;
            if (folder) {
                self->LoadInFolder(folder);
            } else {
                self->fail(std::make_shared<CFileError>(kFolderNotFound));
            }
        });
    };
    // Copied to locals because the read job captures them by value and may run after the task is
    // gone.
    const std::string path = pathOrTag_;
    const std::string partition = partition_;
    const int32_t mtType = mtType_;
    // A missing database, or a read that was not accepted, is answered like a folder that was not
    // found; otherwise the task would never end.
    if (!database || !database->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
            answer(FindFolderRow(c, path, partition, mtType));
        })) {
        answer(nullptr);
    }
}

void LoadFilesTask::LoadInFolder(const std::shared_ptr<MutableOpenFile>& folder) {
    // The stored child count doubles as the offset of the next page: with 50 children counted,
    // loading more asks from 50, and a plain load asks from 0. SaveItems raises the count, so the
    // next call goes on from there.
    const int32_t offset = loadMore_ ? folder->childrenCount() : 0;
    auto request =
        std::make_shared<ApiListFilesRequest>(folder->partition(), folder->version(), folder->itemId(), offset,
                                              kPageSize, std::make_shared<MtUser>("", MtTypeName(mtType_)));
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    // The folder's row travels with the callback, so the row whose version was sent is the one
    // compared and written afterwards.
    request->onSuccess = [weak, folder](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiListFilesResponse>(response);
        if (!answer) return self->fail(MakeError(300));
        self->ProcessResponse(answer, folder);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A failure without any response is reported with code -999 and an empty message.
        self->fail(
            MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "", true));
    };
    sendRequest(request);
}

void LoadFilesTask::ProcessByTag() {
    auto request = std::make_shared<ApiNetDiskListByTagIdRequest>(
        partition_, pathOrTag_, std::make_shared<MtUser>("", MtTypeName(mtType_)), offset_, kPageSize);
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiListFilesResponse>(response);
        if (!answer) return self->fail(MakeError(300));
        // ProcessResponse is skipped because it compares a folder's version, and a tag listing has
        // no folder.
        self->Write(Mode::kLoadMore, answer, nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->fail(
            MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "", true));
    };
    sendRequest(request);
}

// Chooses the mode from the stored and the answered key. Stored "" is a first load; stored "k1"
// with answer "k2" is a full sync; "k1" with "k1", or with an empty key, adds the page if it has
// items and otherwise completes without a write. The empty stored key has to be tested first, or a
// folder that was never listed would count as changed and go through the full sync.
void LoadFilesTask::ProcessResponse(const std::shared_ptr<ApiListFilesResponse>& answer,
                                    const std::shared_ptr<MutableOpenFile>& folder) {
    const std::string stored = folder->version();
    LogInfo("LoadFileTask", "ProcessResponse", identifier(), "dir{%s},loadMore{%d},changeKey{%s},items{%d},old_key{%s}",
            pathOrTag_.c_str(), loadMore_ ? 1 : 0, answer->changedKey.c_str(),
            static_cast<int>(answer->itemInfos.size()), stored.c_str());
    if (stored.empty()) return Write(Mode::kFirstLoad, answer, folder);
    if (!answer->changedKey.empty() && answer->changedKey != stored) return Write(Mode::kFullSync, answer, folder);
    // Nothing changed and nothing more to add: nothing is written.
    if (answer->itemInfos.empty()) return complete(nullptr);
    Write(Mode::kLoadMore, answer, folder);
}

// Runs the mode's preparation and then SaveItems in one job, so the folder's key and count and the
// page's rows commit or roll back together. The folder is null only for a tag listing, which comes
// with kLoadMore; that is why the first two branches use it without a check.
void LoadFilesTask::Write(Mode mode, std::shared_ptr<ApiListFilesResponse> answer,
                          std::shared_ptr<MutableOpenFile> folder) {
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    auto database = GetContext();
    // A page adds or refreshes rows the service lists again at any time, so
    // it does not wait for the disk: a power cut loses at most the latest
    // pages, with their folder's key and count alike, and the next listing
    // writes them again. A resync deletes rows and their local copies, and
    // that stays on the disk before the task ends.
    const auto durability = mode == Mode::kFullSync ? gem::WriteDurability::kDisk : gem::WriteDurability::kProcess;
    RunDriveWrite(
        database,
        [weak, mode, answer, folder, database](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto self = weak.lock();
            if (!self) return;
            if (mode == Mode::kFirstLoad) {
                // Without a key in the answer the version stays empty, and the next listing of the
                // folder is a first load again.
                if (!answer->changedKey.empty()) folder->setVersion(answer->changedKey);
                // The count starts at 0 because SaveItems adds the rows it inserts. A total of 0
                // in the answer leaves the stored total as it is.
                folder->setChildrenCount(0);
                if (answer->totalItemCnt > 0) folder->setChildrenTotal(answer->totalItemCnt);
            } else if (mode == Mode::kFullSync) {
                std::set<std::string> listed;
                for (const auto& item : answer->itemInfos) listed.insert(item["itemId"].string_value());
                std::vector<std::shared_ptr<OpenFile>> removed;
                // The returned number becomes the folder's child count, and SaveItems adds the new
                // rows to it: 30 kept and 5 inserted give 35.
                const int32_t kept = RemoveChildRows(c, static_cast<int64_t>(folder->rid()), removed, true, listed);
                // Only with preserveDir_ are the local copies of the removed rows deleted here,
                // each at the path its row gives. A row without such a path is passed over.
                if (self->preserveDir_) {
                    auto files = listingFiles();
                    for (const auto& row : removed) {
                        const std::string path = LocalPathOfOpenFile(row, self->fileCache_, true);
                        if (path.empty() || !files) continue;
                        LogInfo("CFile", "LoadFileTask", "", "Sync, Delete File(%s, %s)", row->name().c_str(),
                                path.c_str());
                        files->DeleteTheFile(path);
                    }
                }
                // The key is not empty here: ProcessResponse chooses this mode only for an
                // answered key that differs from the stored one.
                folder->setVersion(answer->changedKey);
                folder->setChildrenCount(kept);
                if (answer->totalItemCnt > 0) folder->setChildrenTotal(answer->totalItemCnt);
            } else if (self->byTag_ && self->offset_ == 0) {
                // The first page of a tag listing starts the partition's
                // shares afresh.
                auto query = OpenFile::queryWithCondition(kPartitionCondition, c, true);
                if (query) {
                    query->bind(self->partition_);
                    // Rows that are on this page get their tags and shares again in SaveItems; the
                    // others stay cleared. A later page, say offset 50, skips this, or it would
                    // wipe what the first page has just set.
                    for (const auto& row : MutableOpenFilesFromQuery(query)) {
                        row->setTags({});
                        row->setShareList({});
                        row->updateObject(c);
                    }
                }
            }
            // Has to come last: it adds to the child count set above and reads rows that the tag
            // branch may have cleared.
            self->SaveItems(folder, c, *answer);
        },
        [weak](bool committed) {
            auto self = weak.lock();
            if (!self) return;
            // A rolled back job ends the task with 300, and no creator names are asked for.
            if (!committed) return self->fail(MakeError(300));
            self->AfterWrite();
        },
        durability);
}

void LoadFilesTask::SaveItems(const std::shared_ptr<MutableOpenFile>& folder,
                              const std::shared_ptr<gem::ReadWriteConnection>& c, const ApiListFilesResponse& answer) {
    auto database = GetContext();
    // Taken before addToContext and used at the end to choose insert or update. The folder joins
    // the context before the items are read, since each item copies the folder's rid as its
    // parent.
    const bool folderIsNew = folder && folder->rid() == 0;
    if (folderIsNew) folder->addToContext(database);
    results.clear();
    std::vector<std::shared_ptr<MutableOpenFile>> updates;
    std::vector<std::shared_ptr<MutableOpenFile>> inserts;
    // Must run before the loop, as FileFromItem looks each item up in the map this fills.
    StoredRowsOfItems(answer.itemInfos, c);
    // An answer that names the folder, or a folder above it, among the
    // folder's children would make that row its own ancestor.
    lineage_ = folder && !folderIsNew ? SelfAndAncestorRids(c, static_cast<int64_t>(folder->rid()))
                                      : std::set<int64_t>();
    for (const auto& item : answer.itemInfos) {
        bool isNew = false;
        auto row = FileFromItem(item, folder, c, isNew);
        if (!row) continue;
        // A folder row that has no item id yet learns it from the first item kept, which names its
        // parent.
        if (folder && folder->itemId().empty()) folder->setItemId(row->parentItemId());
        // A tag listing reports each row it saves, a folder listing only the new ones.
        // UpdateCreatorAlias later writes names to these same rows.
        if (byTag_ || isNew) results.push_back(row);
        if (isNew) {
            row->addToContext(database);
            inserts.push_back(row);
        } else {
            updates.push_back(row);
        }
    }
    for (const auto& row : updates) {
        // A row the listing left unchanged costs no statement.
        if (row->changeBits() != 0) row->updateObject(c);
    }
    int32_t inserted = 0;
    // Only inserts that succeeded count: a folder with 50 children and a page of 20 items, 12 of
    // them newly inserted, ends at 62.
    for (const auto& row : inserts) inserted += row->insertObject(c) ? 1 : 0;
    if (!folder) return;
    folder->setChildrenCount(folder->childrenCount() + inserted);
    if (folderIsNew) {
        folder->insertObject(c);
    } else {
        folder->updateObject(c);
    }
}

// Turns one item into a row ready to be saved: a mutable copy of the stored row, or a new one,
// with the item's values set on it. The row itself is not written here; the caller updates or
// inserts it according to isNew. Null means the item is to be left out. A renamed folder is the
// exception to the waiting: its children are changed at once, over the same connection.
std::shared_ptr<MutableOpenFile> LoadFilesTask::FileFromItem(const json11::Json& item,
                                                             const std::shared_ptr<MutableOpenFile>& folder,
                                                             const std::shared_ptr<gem::ReadWriteConnection>& c,
                                                             bool& isNew) {
    std::shared_ptr<MutableOpenFile> row;
    const std::string itemId = item["itemId"].string_value();
    // While storedValid_ holds, an id missing from the map is a new item and no query is made.
    // Once it is false, each item gets a query of its own.
    if (storedValid_) {
        auto found = stored_.find(itemId);
        if (found != stored_.end()) row = found->second->mutableCopy();
    } else if (auto query = OpenFile::queryWithCondition(kItemCondition, c, true)) {
        query->bind(partition_);
        query->bind(itemId);
        if (query->next()) row = OpenFile::objectFromQuery(query, 0, true)->mutableCopy();
    }
    if (row && lineage_.count(static_cast<int64_t>(row->rid())) != 0) {
        LogInfo("CFile", "LoadFilesTask", "", "item %s is the listed folder or above it, left out", itemId.c_str());
        return nullptr;
    }
    isNew = !row;
    // What this branch sets, such as type, size and creator, is taken from the item only when the
    // row is first made. The assignments after the branch are repeated for stored rows on each
    // listing.
    if (isNew) {
        row = std::make_shared<MutableOpenFile>();
        const std::string type = item["type"].string_value();
        row->setPartition(partition_);
        row->setItemId(item["itemId"].string_value());
        row->setType(type);
        row->setBytesOffset(0);
        row->setSize(item["size"].longLong_value());
        row->setCTime(item["cTime"]["second"].longLong_value());
        // The creator wins over the owner when the item names both; with neither, the creator's
        // address stays unset.
        if (item["creator"].is_string()) {
            row->setCreatorEmail(item["creator"].string_value());
        } else if (item["owner"].is_string()) {
            row->setCreatorEmail(item["owner"].string_value());
        }
        const std::string& alias = aliases_ ? aliases_->GetAlias(row->creatorEmail()) : std::string();
        if (!alias.empty()) {
            row->setCreatorAlias(alias);
        } else {
            // Collected for GetCreatorAlias, which AfterWrite calls only when something was added
            // here.
            creators_.insert(row->creatorEmail());
        }
        row->setStatus(type == "file" ? 1 : 0);
        row->setMimeType(mtType_);
    }
    // Name and path have to be read before the new name and folder are set below, because the path
    // is worked out from the row. A row with a localFilePath of its own gets an empty old path, so
    // a rename leaves that file where it is.
    const std::string oldName = isNew ? std::string() : row->name();
    const std::string oldPath = !oldName.empty() && row->localFilePath().empty()
                                    ? LocalPathOfOpenFile(row, fileCache_, preserveDir_)
                                    : std::string();
    // A tag listing has no folder, and a stored row then keeps the parent it had.
    if (folder) row->setParentRid(static_cast<int64_t>(folder->rid()));
    const auto& shares = item["shareList"];
    const bool shared = shares.is_array() && !shares.array_items().empty();
    const std::string master = account ? account->masterAccount() : std::string();
    // Shared by the account itself; an unknown creator is nobody's.
    if (shared && !master.empty() && row->creatorEmail() == master) {
        row->setTags({kOwnShareTag});
    } else {
        row->setTags({});
    }
    row->setShareList(shared ? JsonArrayToStringVector(shares) : std::vector<std::string>());
    const std::string name = item["name"].string_value();
    row->setName(name);
    std::string pinyin = PinyinOfString(name);
    zorvel::StringUtils::to_lowercase(pinyin);
    row->setPinyinName(pinyin);
    row->setLastErrCode(0);
    row->setUploadFlag(0);
    row->setParentItemId(item["parentItemId"].string_value());
    row->setDir(ParentDirOfNetDiskPath(item["path"].string_value()));
    row->setUTime(item["uTime"]["second"].longLong_value());
    // Comes after the new name and folder are set, since both branches derive the new place from
    // them. A new row has an empty old name and is never taken for a rename.
    if (!oldName.empty() && oldName != name) {
        if (row->type() == "file") {
            RenameLocalFile(row, oldName, oldPath);
        } else {
            LogInfo("CFile", "LoadFilesTask", "", "rename folder %s --> %s, recursive repath", oldName.c_str(),
                    name.c_str());
            // The rows found before are those of before the move: later
            // items of the page are looked up one by one again.
            storedValid_ = false;
            ReparentChildRows(c, JoinNetDiskPath(row->dir(), name), static_cast<int64_t>(row->rid()), fileCache_,
                              preserveDir_, row->itemId());
        }
    }
    return row;
}

// Looks up the whole page with one statement and keeps the rows by item id. storedValid_ tells
// FileFromItem whether the map can be relied on; it is cleared first, so that the early return
// after a failed statement leaves the look-up of single items in force.
void LoadFilesTask::StoredRowsOfItems(const std::vector<json11::Json>& items,
                                      const std::shared_ptr<gem::ReadWriteConnection>& c) {
    stored_.clear();
    storedValid_ = false;
    if (items.empty()) {
        // An empty page is valid with an empty map. Returning here also keeps a count of 0 away
        // from itemsLookup, whose text would still hold one placeholder for an id.
        storedValid_ = true;
        return;
    }
    const uint64_t failures = c->statementFailures();
    const auto rows = OpenFile::objectsWithKeptSelect(itemsLookup(items.size()), c, [&](gem::SQLQuery& query) {
        // The binds follow the order of the placeholders: the partition, then one id per item, so
        // 3 items make 4 binds.
        query.bind(partition_);
        for (const auto& item : items) query.bind(item["itemId"].string_value());
    });
    // Without the index (a table not set up yet) each item is looked up on
    // its own.
    if (c->statementFailures() != failures) return;
    for (const auto& row : rows) {
        if (!row) continue;
        // The earliest row of an id, as the look-up of one item finds it.
        auto [at, added] = stored_.emplace(row->itemId(), row);
        // With rows 12 and 7 for the same id, 7 stays whichever of them comes first.
        if (!added && row->rid() < at->second->rid()) at->second = row;
    }
    storedValid_ = true;
}

// Needs a row that already has its new name, while oldPath was worked out before the change. An
// empty oldPath moves only the thumbnail.
void LoadFilesTask::RenameLocalFile(const std::shared_ptr<MutableOpenFile>& row, const std::string& oldName,
                                    const std::string& oldPath) {
    LogInfo("CFile", "LoadFilesTask", "", "rename file %s --> %s", oldName.c_str(), row->name().c_str());
    MoveLocalCopyAfterRename(row, oldName, oldPath, fileCache_, preserveDir_, accountKey);
}

// Runs on the main thread after the commit, so the rows are stored whatever becomes of the request
// for names.
void LoadFilesTask::AfterWrite() {
    if (!creators_.empty()) return GetCreatorAlias();
    complete(nullptr);
}

void LoadFilesTask::GetCreatorAlias() {
    std::vector<std::string> emails(creators_.begin(), creators_.end());
    // A task without a context of its own uses the shared one for the language; with neither, the
    // request goes out with an empty language.
    auto ctx = context ? context : SDKContext::sharedInstance();
    auto request =
        std::make_shared<ApiDisplayNameRequest>(emails, ctx ? ctx->GetConfigValue(kConfigLanguage) : std::string());
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiDisplayNameResponse>(response);
        // An answer of another type is treated like a failed request: the rows are already stored,
        // so the task completes without an error.
        if (!answer) return self->complete(nullptr);
        if (self->aliases_) {
            // The names go to the cache as well as to the rows, so FileFromItem can find them for
            // later items without another request.
            for (const auto& [email, name] : answer->displayNames) self->aliases_->AddAlias(email, name);
        }
        self->UpdateCreatorAlias(answer->displayNames);
    };
    // Without names the listing still succeeds.
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->complete(nullptr);
    };
    sendRequest(request);
}

// Writes the names in a transaction of its own, to the rows the first one has stored. Going
// through results is enough, since creators_ is filled only from new rows and new rows are added
// to results. A creator the answer does not name is passed over, and its rows keep the alias they
// had.
void LoadFilesTask::UpdateCreatorAlias(const std::unordered_map<std::string, std::string>& names) {
    std::weak_ptr<LoadFilesTask> weak = weak_from_this();
    RunDriveWrite(
        GetContext(),
        [weak, names](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto self = weak.lock();
            if (!self) return;
            for (const auto& row : self->results) {
                auto it = names.find(row->creatorEmail());
                if (it == names.end()) continue;
                row->setCreatorAlias(it->second);
                row->updateObject(c);
            }
        },
        [weak](bool) {
            // The outcome is ignored on purpose of the listing itself: it has committed before, so
            // a failed write of names still completes without an error.
            if (auto self = weak.lock()) self->complete(nullptr);
        },
        // Names the service gives again with the next page, as the page.
        gem::WriteDurability::kProcess);
}

}  // namespace wan
