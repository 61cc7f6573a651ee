#include "src/mail_common/folder/folder_sync_entity.h"

#include <optional>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "attendee.h"
#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/space_sync_entity.h"
#include "src/mail_common/sync/sync_params.h"
#include "src/mail_common/tables/folder_lookup.h"

namespace wan {

namespace {

constexpr const char* kLifecycle = "Folder_Lifecycle";

std::shared_ptr<SyncBizStoreContext> storeOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

// The first row with that service id inside one space (0: outside every
// space), so that a folder of another space with the same id is never
// taken for it.
std::shared_ptr<Folder> findInSpace(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId,
                                   uint64_t spaceRID) {
    static const std::string* const sql =
        new std::string("SELECT * FROM " + Folder::tableName() + " WHERE folderID = ? AND spaceRID = ? LIMIT 1");
    auto query = gem::SQLQuery::prepare(connection, *sql, true);
    if (!query) return nullptr;
    query->bind(folderId);
    query->bind(spaceRID);
    auto row = query->next() ? Folder::objectFromQuery(query, 0, true) : nullptr;
    query->reset();
    return row;
}


// What placing a child needs of its parent.
struct ParentPlace {
    int32_t ancestorType = 0;
    std::string path;
    int32_t type = 0;
};

// The first folder with that id in the same space (0: outside every space),
// read without building a row object: most items of a full answer ask for
// their parent. A folder of another space with the same id would give the
// child a path and ancestor type that are not its own.
std::optional<ParentPlace> findParent(const std::shared_ptr<gem::Connection>& connection, const std::string& folderId,
                                      uint64_t spaceRID) {
    static const std::string* const sql =
        new std::string("SELECT ancestorType, path, type FROM Folder WHERE folderID = ? AND spaceRID = ? LIMIT 1");
    auto query = gem::SQLQuery::prepare(connection, *sql, true);
    if (!query) return std::nullopt;
    query->bind(folderId);
    query->bind(spaceRID);
    std::optional<ParentPlace> place;
    if (query->next()) place = ParentPlace{query->int32ValueAtIndex(0), query->stringValueAtIndex(1), query->int32ValueAtIndex(2)};
    query->reset();
    return place;
}

bool deleteFolders(const std::shared_ptr<gem::Connection>& connection, const char* condition,
                   const std::function<void(gem::SQLQuery&)>& bind) {
    return Folder::deleteWithCondition(condition, connection, bind);
}

}  // namespace

void FolderSyncEntity::Parse(const json11::Json& item) {
    // Each member is looked up once: a full answer parses thousands of items.
    const json11::Json& id = item["id"];
    if (id.is_string()) folderId_ = id.string_value();
    const json11::Json& itemsTotal = item["itemsTotal"];
    if (itemsTotal.is_number()) itemsTotal_ = itemsTotal.int_value();
    const json11::Json& isSystem = item["isSystem"];
    if (isSystem.is_bool()) isLocal_ = !isSystem.bool_value();
    if (const json11::Json& v = item["folderId"]; !v.is_null()) folderId_ = v.string_value();
    if (const json11::Json& v = item["level"]; !v.is_null()) level_ = v.int_value();
    if (const json11::Json& v = item["name"]; !v.is_null()) name_ = v.string_value();
    if (const json11::Json& v = item["parentId"]; !v.is_null()) parentId_ = v.string_value();
    if (const json11::Json& v = item["pop"]; !v.is_null()) pop_ = v.bool_value();
    if (const json11::Json& v = item["type"]; !v.is_null()) serverType_ = v.int_value();
    if (const json11::Json& v = item["unread"]; !v.is_null()) unread_ = v.longLong_value();
    if (const json11::Json& v = item["folderAcl"]; !v.is_null()) folderAcl_ = v.string_value();
    if (const json11::Json& v = item["ownerEmail"]; !v.is_null()) ownerEmail_ = v.string_value();
    const json11::Json& order = item["order"];
    order_ = order.is_null() ? kNoOrder : int64_t{order.int_value()};
}

void FolderSyncEntity::OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const auto& connection = store->connection;
    const std::string spaceId = context->name();
    bool ok = true;
    if (!spaceId.empty()) {
        if (auto space = FindSpaceWithSpaceId(connection, spaceId)) {
            const uint64_t rid = space->rid();
            ok = deleteFolders(connection, "isLocalFolder = 0 and spaceRID = ?",
                               [rid](gem::SQLQuery& query) { query.bind(rid); });
        }
    } else {
        ok = deleteFolders(connection, "isLocalFolder = 0 and spaceRID = 0", nullptr) &&
             Attendee::deleteWithCondition("1=1", connection);
    }
    if (!ok) return store->MarkFailed("folders of the full sync not cleared");
    if (dataTrigger_) dataTrigger_->Trigger(connection, FolderDataTrigger::kEventFullSyncBegin);
}

bool FolderSyncEntity::ExistsLocally(const std::shared_ptr<SyncContext>& context) {
    (void)context;
    return false;
}

void FolderSyncEntity::OnModify(const std::shared_ptr<SyncContext>& context) { (void)context; }

std::shared_ptr<Folder> FolderSyncEntity::findOwnRow(const std::shared_ptr<gem::Connection>& connection) const {
    // "+type" keeps the planner on the folder id's index: without table
    // statistics it takes the type's, which holds nearly every user folder,
    // and a full answer then reads the whole table once per item.
    // The text is made once: this runs for every item of an answer.
    static const std::string* const sql =
        new std::string("SELECT * FROM " + Folder::tableName() + " WHERE folderID = ? AND +type = ?");
    auto query = gem::SQLQuery::prepare(connection, *sql, true);
    if (!query) return nullptr;
    query->bind(folderId_);
    query->bind(LocalFolderTypeFromServerType(serverType_));
    auto row = query->next() ? Folder::objectFromQuery(query, 0, true) : nullptr;
    query->reset();
    return row;
}

std::shared_ptr<MutableFolder> FolderSyncEntity::rowToUpdate(const std::shared_ptr<gem::Connection>& connection) const {
    if (folder_ && folder_->spaceRID() == 0 && !Folder::objectWithRID(folder_->rid(), connection)) {
        // A full folder sync writes every folder's row anew under a new row
        // id, and an item sync asked before it may be answered after it:
        // the answer belongs to the folder as it is stored now. Items
        // written under the gone row's id would belong to no folder.
        if (auto stored = findOwnRow(connection)) return stored->mutableCopy();
    }
    if (folder_) return folder_->mutableCopy();
    auto row = findOwnRow(connection);
    return row ? row->mutableCopy() : nullptr;
}

void FolderSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const auto& connection = store->connection;
    spaceId_ = context->name();
    const uint64_t rid = static_cast<uint64_t>(context->folderRID());

    auto existing = spaceId_.empty() ? findOwnRow(connection) : findInSpace(connection, folderId_, rid);
    std::shared_ptr<MutableFolder> row;
    if (existing) {
        row = existing->mutableCopy();
    } else {
        row = std::make_shared<MutableFolder>(store->database);
        row->setFolderID(folderId_);
        row->setIsLocalFolder(isLocal_);
        row->setShouldPush(false);
        if (rid != 0) {
            row->setSpaceRID(rid);
            row->setType(kLocalFolderOfSpace);
            row->setMailsCount(itemsTotal_);
        } else {
            SetFolderTypeFromServerType(row, serverType_);
        }
    }
    row->setName(name_);
    row->setLevel(level_);

    if (level_ == 0) {
        row->setPath(name_ + "/");
        row->setAncestorType(row->type());
        row->setOrder(order_);
    } else if (auto parent = findParent(connection, parentId_, rid)) {
        row->setAncestorType(parent->ancestorType);
        row->setPath(parent->path + name_ + "/");
        row->setOrder(order_);
        // A folder under a system folder is shown at the top level.
        if (parent->type != kLocalFolderUserMail) {
            row->setPath(name_ + "/");
            row->setLevel(0);
        }
    }

    row->setParentID(parentId_);
    row->setUnreadCount(unread_);
    row->setPop(pop_);
    if (!folderAcl_.empty()) row->setFolderAcl(folderAcl_);
    row->setOwnerEmail(ownerEmail_);
    row->setGroupName(ownerEmail_.empty() ? "default" : "shared");

    LogInfo(kLifecycle, existing ? "Update" : "Insert", "", "(id = %s, name = %s, rid = %lld) from sync",
            LogSafeText(row->folderID()).c_str(), LogSafeText(row->name()).c_str(),
            static_cast<long long>(row->rid()));
    const bool written = existing ? row->updateObject(connection) : row->insertObject(connection);
    if (!written) store->MarkFailed("folder row not written");
}

void FolderSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    const auto& connection = store->connection;
    spaceId_ = context->name();
    LogInfo(kLifecycle, "Delete", "", "(id = %s) from sync", LogSafeText(folderId_).c_str());

    const std::string id = folderId_;
    bool ok = true;
    // Only rows of the list the item belongs to go: a folder of another
    // space, or of the account's own list, that has the same id is not the
    // one deleted, and nothing is deleted for a space that is not stored.
    if (!spaceId_.empty()) {
        // Inside a space only that space's rows go; every space folder has
        // the space type, so the item's own type narrows nothing there.
        auto space = FindSpaceWithSpaceId(connection, spaceId_);
        if (!space) return;
        const uint64_t rid = space->rid();
        ok = deleteFolders(connection, "folderID = ? AND spaceRID = ?", [&id, rid](gem::SQLQuery& query) {
            query.bind(id);
            query.bind(rid);
        });
    } else if (serverType_ >= 0) {
        const int32_t type = LocalFolderTypeFromServerType(serverType_);
        ok = deleteFolders(connection, "folderID = ? AND spaceRID = 0 AND type = ?", [&id, type](gem::SQLQuery& query) {
            query.bind(id);
            query.bind(type);
        });
    } else {
        ok = deleteFolders(connection, "folderID = ? AND spaceRID = 0",
                           [&id](gem::SQLQuery& query) { query.bind(id); });
    }
    if (!ok) store->MarkFailed("folder rows not deleted");
}

void FolderSyncEntity::OnSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                           const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !result) return;
    // An empty key or id in the result keeps the one held, as the row does.
    if (!result->syncKey.empty()) syncKey_ = result->syncKey;
    if (!result->oldestItemId.empty()) oldestItemId_ = result->oldestItemId;
    hasMore_ = result->more;

    auto row = rowToUpdate(store->connection);
    if (!row) return;
    zorvel::Logger::info(FormatText("<Sync> Begin in Folder(%s, %s, %lld) Update, hasmore:%d",
                                    LogSafeText(row->folderID()).c_str(), LogSafeText(row->name()).c_str(),
                                    static_cast<long long>(row->rid()), result->more ? 1 : 0));
    if (!result->syncKey.empty() && result->syncKey != row->syncKey()) row->setSyncKey(result->syncKey);
    if (!result->oldestItemId.empty() && result->oldestItemId != row->oldestItemID()) {
        row->setOldestItemID(result->oldestItemId);
    }
    // Compared with the stored flag, not the parent's copy: a further pass
    // of the same parent finds the flag its previous pass stored.
    const auto stored = Folder::objectWithRID(row->rid(), store->connection);
    if (result->more != (stored ? stored->hasMore() : row->hasMore())) row->setHasMore(result->more);
    OnAfterSyncPointV1Update(result, context, row);
    // An answer that moves nothing (no new changes: the same key again)
    // leaves the row as it is; only a failed write is a failure.
    if (row->changeBits() != 0 && !row->updateObject(store->connection)) {
        return store->MarkFailed("folder sync point not stored");
    }
    UpdateUnreadFolderCount(store->connection);
    store->setFolderRID(static_cast<int64_t>(row->rid()));
}

void FolderSyncEntity::OnAfterSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                                const std::shared_ptr<SyncContext>& context,
                                                const std::shared_ptr<MutableFolder>& row) {
    (void)result;
    (void)context;
    (void)row;
}

std::string FolderSyncEntity::SyncKey(int32_t dataScope) {
    (void)dataScope;
    return syncKey_;
}

void FolderSyncEntity::OnSyncPointV2Update(const std::shared_ptr<SyncV2Param>& param,
                                           const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !param) return;
    auto row = rowToUpdate(store->connection);
    if (!row) return;
    zorvel::Logger::info(FormatText("<Sync V2> Begin in Folder(%s, %s, %lld) Update, hasmore:%d",
                                    LogSafeText(row->folderID()).c_str(), LogSafeText(row->name()).c_str(),
                                    static_cast<long long>(row->rid()), param->GetMore() ? 1 : 0));
    if (!param->GetSyncKey().empty()) {
        syncKey_ = param->GetSyncKey();
        row->setSyncKey(syncKey_);
    }
    if (!param->GetLoadMoreId().empty()) {
        oldestItemId_ = param->GetLoadMoreId();
        row->setOldestItemID(oldestItemId_);
    }
    hasMore_ = param->GetMore();
    row->setHasMore(hasMore_);
    if (!row->updateObject(store->connection)) return store->MarkFailed("folder sync point not stored");
    store->setFolderRID(static_cast<int64_t>(row->rid()));
}

void FolderSyncEntity::InitWithFolder(const std::shared_ptr<Folder>& folder) {
    folder_ = folder;
    if (!folder) return;
    syncKey_ = folder->syncKey();
    serverType_ = ServerFolderTypeFromLocalType(folder->type());
    oldestItemId_ = folder->oldestItemID();
    folderId_ = folder->folderID();
    hasMore_ = folder->hasMore();
}

void FolderSyncEntity::InitWithFolder(const std::shared_ptr<Folder>& folder, const std::string& spaceId,
                                      const std::string& scopeId) {
    InitWithFolder(folder);
    spaceId_ = spaceId;
    scopeId_ = scopeId;
}

}  // namespace wan
