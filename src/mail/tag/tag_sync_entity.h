// The sync entity of the account's tags (item type "tag"): one server tag
// item read from its JSON object and applied to table Tag, and for a
// removed tag also to the tag relation tables.
//
// Items are keyed by their text "id", which becomes the row's tagValue. A
// created or changed item (actions 1 and 2 alike) writes the row found by
// that value, or a new one; an empty name or colour keeps the stored one.
// A removed item takes the tag off every mail and conversation; a moxbin tag
// shown by search only loses that mark and keeps its row. An item without a
// text id is skipped: it could never be matched again.
//
// Threads: the sync engine makes, fills and applies an entity inside one
// write job of the user database; it is used by that one thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/mail_common/sync/sync_entity.h"

namespace wan {

class SyncBizStoreContext;

class TagSyncEntity final : public ISyncEntity {
public:
    // The item type name the factory is registered under.
    static constexpr const char* kItemType = "tag";

    TagSyncEntity() = default;

    void ParseItem(const json11::Json& item) override;
    // Always false: a created or changed item is applied by value in OnCreate.
    bool ExistsLocally(const std::shared_ptr<SyncContext>& context) override;
    void OnCreate(const std::shared_ptr<SyncContext>& context) override;
    void OnModify(const std::shared_ptr<SyncContext>& context) override;
    void OnDelete(const std::shared_ptr<SyncContext>& context) override;
    void OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) override;

    void createOrUpdateTag(const std::shared_ptr<SyncContext>& context);
    void deleteTag(const std::shared_ptr<SyncContext>& context);

    bool bySearch = false;
    std::string name;
    std::string id;
    std::string color;
    bool moxbin = false;
    int32_t mailTotal = 0;
    int32_t mailUnread = 0;

private:
    // The write job's context, or null (with a warning) when the item
    // cannot be applied.
    SyncBizStoreContext* storeFor(const std::shared_ptr<SyncContext>& context, const char* point);
};

class TagSyncEntityFactory final : public ISyncEntityFactory {
public:
    std::shared_ptr<ISyncEntity> Create() override;
    // The process's one factory, as the mail service registers it.
    static TagSyncEntityFactory* Shared();
    // Hands the factory to the mail service's set-up (before the SDK loads).
    static void Install();
};

}  // namespace wan
