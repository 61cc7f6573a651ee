// One server folder in the sync engine, in two roles.
//
// As a sync entity it applies one folder item of a folder-list or space
// folder answer to the Folder table: `Parse` reads the item, `OnCreate`
// inserts or updates its row (created and changed items alike: the entity
// never reports a local row, so the engine always calls `OnCreate`),
// `OnDelete` deletes its rows, and `OnFullSyncBegin` clears the server
// folders a full sync replaces (those of the context's space, or those
// outside every space) and fires the folder data trigger when one is set.
//
// As a sync parent it stands for one Folder row bound with `InitWithFolder`:
// it answers the next request's parameters from the row's sync state and
// writes the new sync key, oldest item id and more flag back to the row
// when a pass ends.
//
// The context of every call is the sync engine's `SyncBizStoreContext`: its
// read-write connection, its database (new rows are made there), its rid
// (the space's rid while a space's folders are applied, 0 otherwise) and its
// name (the space id, empty outside a space). Every value from an item or a
// context is bound as a statement parameter. A statement that fails marks
// the context failed, so the whole answer rolls back.
//
// Threads: an entity is used by one thread at a time; calls with a context
// run inside the write job of one answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "folder.h"
#include "src/mail_common/sync/sync_entity.h"
#include "src/mail_common/sync/sync_parents.h"

namespace wan {

class FolderDataTrigger;

class FolderSyncEntity : public ISyncEntity, public IAsSyncV2Parent, public IAsSyncV1Parent {
public:
    // The order a folder item without "order" gets: the service gave none.
    static constexpr int64_t kNoOrder = 9999999;
    // The server type of the signature folder, whose sync asks for "support".
    static constexpr int32_t kSignatureServerType = 21;

    FolderSyncEntity() = default;
    ~FolderSyncEntity() override = default;

    // ---- sync entity
    void ParseItem(const json11::Json& item) override { Parse(item); }
    // Reads the folder item; nothing else.
    void Parse(const json11::Json& item);
    void OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) override;
    // Always false: every created or changed item goes to `OnCreate`.
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override;
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;

    // ---- version-1 parent
    std::string SyncKey() override { return syncKey_; }
    std::string FolderId() override { return folderId_; }
    std::string OldestItemId() override { return oldestItemId_; }
    int32_t FolderType() override { return serverType_; }
    bool HasMore() override { return hasMore_; }
    int32_t Support() override { return serverType_ == kSignatureServerType ? 1 : 0; }
    void OnSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                             const std::shared_ptr<SyncContext>& context) override;

    // ---- version-2 parent
    std::string SpaceId() override { return spaceId_; }
    std::string SyncKey(int32_t dataScope) override;
    // The load-more id: the oldest item id.
    std::string ReservedKey() override { return oldestItemId_; }
    std::string ScopeId() override { return scopeId_; }
    void OnSyncPointV2Update(const std::shared_ptr<SyncV2Param>& param,
                             const std::shared_ptr<SyncContext>& context) override;

    // ---- own
    // Binds the entity to a Folder row: keeps it and takes its sync key,
    // mapped server type, oldest item id, folder id and more flag.
    virtual void InitWithFolder(const std::shared_ptr<Folder>& folder);
    // The same, and keeps the space and scope ids for the version-2 answers.
    void InitWithFolder(const std::shared_ptr<Folder>& folder, const std::string& spaceId, const std::string& scopeId);
    // Called after a version-1 pass has set the row's sync point, before the
    // row is written; empty here.
    virtual void OnAfterSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                          const std::shared_ptr<SyncContext>& context,
                                          const std::shared_ptr<MutableFolder>& row);

    // Fired by `OnFullSyncBegin` with event 1 when set.
    void SetDataTrigger(std::shared_ptr<FolderDataTrigger> trigger) { dataTrigger_ = std::move(trigger); }

    // What `Parse` read (and the parent state).
    const std::string& folderId() const { return folderId_; }
    int32_t serverType() const { return serverType_; }
    const std::string& parentId() const { return parentId_; }
    const std::string& name() const { return name_; }
    int32_t level() const { return level_; }
    int64_t order() const { return order_; }
    bool isLocal() const { return isLocal_; }
    const std::shared_ptr<Folder>& folder() const { return folder_; }

protected:
    // The entity's row: folder id and the local type of its server type.
    std::shared_ptr<Folder> findOwnRow(const std::shared_ptr<gem::Connection>& connection) const;
    // The row a pass updates: the bound folder while its row is stored,
    // else the entity's row.
    std::shared_ptr<MutableFolder> rowToUpdate(const std::shared_ptr<gem::Connection>& connection) const;

    std::shared_ptr<Folder> folder_;
    bool hasMore_ = false;
    int32_t serverType_ = -1;
    std::string folderId_;
    std::string syncKey_;
    std::string oldestItemId_;
    std::string folderAcl_;
    int64_t unread_ = 0;
    int64_t order_ = kNoOrder;
    std::shared_ptr<FolderDataTrigger> dataTrigger_;
    bool pop_ = false;
    int32_t level_ = 0;
    std::string spaceId_;
    std::string scopeId_;
    int32_t itemsTotal_ = 0;
    bool isLocal_ = false;
    std::string name_;
    std::string parentId_;
    std::string ownerEmail_;
};

// Registered process-wide under the item type name "folder".
class FolderSyncEntityFactory final : public ISyncEntityFactory {
public:
    static constexpr const char* kItemType = "folder";
    std::shared_ptr<ISyncEntity> Create() override { return std::make_shared<FolderSyncEntity>(); }
};

}  // namespace wan
