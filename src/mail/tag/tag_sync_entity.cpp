#include "src/mail/tag/tag_sync_entity.h"

#include "driver/util/log_line.h"
#include "src/mail/service/mail_kit_seams.h"
#include "src/mail/tag/tag_util.h"
#include "src/skeleton/registry/sync_entity_factory.h"
#include "tag.h"

namespace wan {

namespace {

constexpr const char* kTagSyncEntityModule = "TagSyncEntity";
constexpr int32_t kModifyAction = 2;
constexpr int32_t kMoxbinTagType = 1;

}  // namespace

void TagSyncEntity::ParseItem(const json11::Json& item) {
    // Typed reads: a missing key or one of another JSON type gives the
    // default (a numeric "id" reads as no id).
    bySearch = item["bySearch"].bool_value();
    name = item["name"].string_value();
    id = item["id"].string_value();
    color = item["color"].string_value();
    moxbin = item["moxbin"].bool_value();
    mailTotal = item["mailTotal"].int_value();
    mailUnread = item["mailUnread"].int_value();
}

bool TagSyncEntity::ExistsLocally(const std::shared_ptr<SyncContext>&) { return false; }

void TagSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) { createOrUpdateTag(context); }

void TagSyncEntity::OnModify(const std::shared_ptr<SyncContext>&) {}

void TagSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) { deleteTag(context); }

void TagSyncEntity::OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) {
    if (action == kModifyAction) createOrUpdateTag(context);
}

SyncBizStoreContext* TagSyncEntity::storeFor(const std::shared_ptr<SyncContext>& context, const char* point) {
    auto* store = dynamic_cast<SyncBizStoreContext*>(context.get());
    if (!store || !store->connection) return nullptr;
    // A row of empty value would be shared by every id-less item and could
    // never be matched by a later change of the service's tag.
    if (id.empty()) {
        LogWarning(kTagSyncEntityModule, point, "", "<Sync> tag item without a text id skipped (name = %s)",
                   LogSafeText(name).c_str());
        return nullptr;
    }
    return store;
}

void TagSyncEntity::createOrUpdateTag(const std::shared_ptr<SyncContext>& context) {
    auto* store = storeFor(context, "createOrUpdateTag");
    if (!store) return;
    const auto& connection = store->connection;
    auto stored = TagUtil::tagWithValue(connection, id);
    auto row = stored ? stored->mutableCopy() : std::make_shared<MutableTag>(store->database);
    // The service leaves the name or colour out when it did not change them.
    if (!name.empty()) row->setTagName(name);
    if (!color.empty()) row->setTagColor(color);
    row->setTagValue(id);
    row->setTagType(moxbin ? kMoxbinTagType : 0);
    if (moxbin) row->setIsTop(bySearch);
    LogInfo(kTagSyncEntityModule, "createOrUpdateTag", "", "<Sync> dbContext = %s, Create/Update Tag name = %s (rid = %llu)",
            store->database ? store->database->name().c_str() : "", LogSafeText(row->tagName()).c_str(),
            static_cast<unsigned long long>(row->rid()));
    // A write that fails rolls the whole response back, so that the sync key
    // is not moved past a tag that was never stored.
    const bool written = stored ? row->updateObject(connection) : row->insertObject(connection);
    if (!written) store->MarkFailed("tag row not stored");
}

void TagSyncEntity::deleteTag(const std::shared_ptr<SyncContext>& context) {
    auto* store = storeFor(context, "deleteTag");
    if (!store) return;
    const auto& connection = store->connection;
    auto stored = TagUtil::tagWithValue(connection, id);
    if (!stored) return;
    if (!TagUtil::removeTagRelations(connection, id)) return store->MarkFailed("tag relations not removed");
    if (stored->tagType() == kMoxbinTagType && stored->isTop()) {
        auto copy = stored->mutableCopy();
        copy->setIsTop(false);
        if (!copy->updateObject(connection)) store->MarkFailed("tag row not updated");
        return;
    }
    if (!stored->deleteObject(connection)) store->MarkFailed("tag row not deleted");
}

std::shared_ptr<ISyncEntity> TagSyncEntityFactory::Create() { return std::make_shared<TagSyncEntity>(); }

TagSyncEntityFactory* TagSyncEntityFactory::Shared() {
    // Registered for the life of the process; the registry does not own it.
    static auto* factory = new TagSyncEntityFactory();
    return factory;
}

void TagSyncEntityFactory::Install() {
    MailKitSeams::Update([](MailKitSeams& seams) { seams.tagEntities = Shared(); });
}

}  // namespace wan
