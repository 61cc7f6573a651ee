#include "src/mail_common/folder/space_sync_entity.h"

#include "src/mail_common/sync/sync_params.h"

namespace wan {

namespace {

std::shared_ptr<Space> findSpace(const std::shared_ptr<gem::Connection>& connection, const char* condition,
                                 const std::string& value) {
    auto query = Space::queryWithCondition(condition, connection, true);
    if (!query) return nullptr;
    query->bind(value);
    auto row = query->next() ? Space::objectFromQuery(query, 0, true) : nullptr;
    query->reset();
    return row;
}

}  // namespace

std::shared_ptr<Space> FindSpaceWithSpaceId(const std::shared_ptr<gem::Connection>& connection,
                                            const std::string& spaceId) {
    return findSpace(connection, "spaceID = ?", spaceId);
}

std::shared_ptr<Space> FindSpaceWithBizType(const std::shared_ptr<gem::Connection>& connection,
                                            const std::string& bizType) {
    return findSpace(connection, "bizType = ?", bizType);
}

void SpaceSyncEntity::Parse(const json11::Json& item) {
    const json11::Json& id = item["id"];
    if (id.is_number()) {
        spaceId_ = std::to_string(id.longLong_value());
    } else if (id.is_string()) {
        spaceId_ = id.string_value();
    }
    bizType_ = item["bizType"].string_value();
}

std::string SpaceSyncEntity::SyncKey(int32_t dataScope) {
    auto it = syncKeys_.find(dataScope);
    return it == syncKeys_.end() ? std::string() : it->second;
}

void SpaceSyncEntity::InitWithSpace(const std::shared_ptr<Space>& space) {
    if (!space) return;
    spaceId_ = space->spaceID();
    bizType_ = space->bizType();
    syncKeys_.try_emplace(kFolderDataScope, space->folderSyncKey());
}

void SpaceSyncEntity::OnSyncPointV2Update(const std::shared_ptr<SyncV2Param>& param,
                                          const std::shared_ptr<SyncContext>& context) {
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);
    if (!store) return;
    if (param && !param->GetSyncKey().empty()) syncKeys_[param->DataScope()] = param->GetSyncKey();

    if (auto space = FindSpaceWithSpaceId(store->connection, spaceId_)) {
        const std::string key = SyncKey(kFolderDataScope);
        if (!key.empty()) {
            auto row = space->mutableCopy();
            row->setFolderSyncKey(key);
            if (!row->updateObject(store->connection)) return store->MarkFailed("space sync key not stored");
        }
        store->setFolderRID(static_cast<int64_t>(space->rid()));
        return;
    }
    // The row went away during the chain: the space's folders still need a
    // rid to belong to. The pass's key is not stored in the new row.
    auto row = std::make_shared<MutableSpace>(store->database);
    row->setSpaceID(spaceId_);
    if (!row->insertObject(store->connection)) return store->MarkFailed("space row not made");
    store->setFolderRID(static_cast<int64_t>(row->rid()));
}

}  // namespace wan
