#include "src/mail_common/signature/signature_sync_entity.h"

#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/sql_query.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/signature/signature.h"

namespace wan {

namespace {

constexpr const char* kSignatureSyncEntityModule = "SignatureSyncEntity";

std::shared_ptr<SyncBizStoreContext> storeOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

// Milliseconds as a number or as a decimal text; anything else reads 0.
int64_t millisecondsOf(const json11::Json& date) {
    if (date.is_number()) return date.longLong_value();
    const std::string& text = date.string_value();
    if (text.empty()) return 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0' ? value : 0;
}

void deleteResourceRows(const std::shared_ptr<SyncBizStoreContext>& store, uint64_t rid) {
    const bool deleted = Attachment::deleteWithCondition(
        "parentRID = ? AND parentType = ?", store->connection, [rid](gem::SQLQuery& query) {
            query.bind(static_cast<int64_t>(rid));
            query.bind(int32_t{kAttachmentParentSignature});
        });
    if (!deleted) store->MarkFailed("signature resources not deleted");
}

}  // namespace

SignatureSyncEntity::SignatureSyncEntity(std::shared_ptr<Signature> signature, int32_t action)
    : signature_(std::move(signature)), action_(action) {}

void SignatureSyncEntity::ParseItem(const json11::Json& item) {
    if (!row_) {
        row_ = std::make_shared<MutableComposeSignature>();
        row_->setIsLocal(false);
    }
    if (item["itemId"].is_string()) row_->setItemID(item["itemId"].string_value());
    if (item["signatureTitle"].is_string()) row_->setTitle(item["signatureTitle"].string_value());
    if (item["tags"].is_array()) {
        int32_t tags = 0;
        for (const auto& tag : item["tags"].array_items()) {
            const std::string& text = tag.string_value();
            if (text == kPreviewTag) {
                row_.reset();
                return;
            }
            if (text == kTagForNew) tags |= Signature::kForNew;
            if (text == kTagForResponse) tags |= Signature::kForResponse;
        }
        row_->setTagType(tags);
    }
    const json11::Json& date = item["date"];
    if (date.is_number() || date.is_string()) row_->setDate(millisecondsOf(date) / 1000);
    if (item["bodyHTML"].is_string()) row_->setSignature(item["bodyHTML"].string_value());
    if (item["resourceList"].is_array()) {
        for (const auto& object : item["resourceList"].array_items()) {
            auto resource = std::make_shared<AttachmentEntity>();
            resource->Unserialize(object);
            resource->setInline(true);
            resources_.push_back(std::move(resource));
        }
        hasResourceList_ = true;
    }
}

void SignatureSyncEntity::OnFullSyncBegin(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store) return;
    zorvel::Logger::info("SignatureSyncEntity trigger full sync");
    // Only what the service already has is dropped and brought back by the
    // items that follow; a signature made or edited here waits for upload.
    for (const auto& row : ComposeSignature::allObjects(store->connection)) {
        if (!row || row->isLocal() || row->needSync()) continue;
        deleteResourceRows(store, row->rid());
        if (!row->deleteObject(store->connection)) store->MarkFailed("signature not deleted");
    }
}

std::shared_ptr<ComposeSignature> SignatureSyncEntity::findStored(const std::shared_ptr<SyncContext>& context) const {
    auto store = storeOf(context);
    if (!store || !row_) return nullptr;
    auto query = ComposeSignature::queryWithCondition("itemID = ?", store->connection);
    if (!query) return nullptr;
    query->bind(row_->itemID());
    std::shared_ptr<ComposeSignature> stored;
    if (query->next()) stored = ComposeSignature::objectFromQuery(query, 0, true);
    query->reset();
    return stored;
}

void SignatureSyncEntity::applyParsedValues(MutableComposeSignature& stored) const {
    stored.setTitle(row_->title());
    stored.setTagType(row_->tagType());
    stored.setSignature(row_->signature());
    stored.setDate(row_->date());
    stored.setIsLocal(false);
}

void SignatureSyncEntity::writeResources(const std::shared_ptr<SyncContext>& context) {
    auto store = storeOf(context);
    if (!store || !row_) return;
    deleteResourceRows(store, row_->rid());
    for (const auto& resource : resources_) {
        // An image without an id has no row to keep; one whose row was
        // refused would leave the signature showing a broken image.
        if (!resource->saveToParent(store->connection, store->database, static_cast<int64_t>(row_->rid()),
                                    kAttachmentParentSignature, row_->itemID()) &&
            !resource->id().empty()) {
            store->MarkFailed("signature resource not stored");
        }
    }
    row_->setHasAttachments(true);
}

bool SignatureSyncEntity::ExistsLocally(const std::shared_ptr<SyncContext>& context) {
    if (!row_) return false;
    auto stored = findStored(context);
    if (!stored) return false;
    // An edit made here and not uploaded yet wins over the service's older
    // copy: the collection's sync sends it next.
    keepsLocalEdit_ = stored->needSync();
    auto merged = stored->mutableCopy();
    if (keepsLocalEdit_) {
        row_ = merged;
        return true;
    }
    applyParsedValues(*merged);
    row_ = merged;
    if (hasResourceList_) writeResources(context);
    return true;
}

bool SignatureSyncEntity::folderExists(const std::shared_ptr<SyncContext>& context) const {
    auto store = storeOf(context);
    return store && Folder::objectWithRID(static_cast<uint64_t>(context->folderRID()), store->connection) != nullptr;
}

void SignatureSyncEntity::writeRow(const std::shared_ptr<SyncContext>& context, bool isNew) {
    auto store = storeOf(context);
    if (!store || !row_) return;
    if (isNew && row_->rid() == 0) row_->addToContext(store->database);
    if (hasResourceList_) {
        // A found row had its resources replaced already.
        if (isNew) writeResources(context);
    }
    if (isNew) {
        if (!row_->insertObject(store->connection)) store->MarkFailed("signature not inserted");
    } else if (row_->changeBits() != 0 && !row_->updateObject(store->connection)) {
        store->MarkFailed("signature not updated");
    }
}

void SignatureSyncEntity::OnCreate(const std::shared_ptr<SyncContext>& context) {
    if (!row_) return;
    if (!folderExists(context)) {
        row_.reset();
        return;
    }
    row_->setFolderRID(static_cast<uint64_t>(context->folderRID()));
    writeRow(context, true);
    LogInfo(kSignatureSyncEntityModule, "OnCreate", "", "<Sync> Create Signature itemid = %s, rid = %lld",
            LogSafeText(row_->itemID()).c_str(), static_cast<long long>(row_->rid()));
}

void SignatureSyncEntity::OnModify(const std::shared_ptr<SyncContext>& context) {
    if (!row_ || keepsLocalEdit_) return;
    if (!folderExists(context)) {
        row_.reset();
        return;
    }
    row_->setFolderRID(static_cast<uint64_t>(context->folderRID()));
    LogInfo(kSignatureSyncEntityModule, "OnModify", "", "<Sync> Modify Signature itemid = %s, rid = %lld",
            LogSafeText(row_->itemID()).c_str(), static_cast<long long>(row_->rid()));
    writeRow(context, false);
}

void SignatureSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    if (!row_) return;
    LogInfo(kSignatureSyncEntityModule, "OnDelete", "", "<Sync> Delete Signature itemid = %s", LogSafeText(row_->itemID()).c_str());
    auto store = storeOf(context);
    auto stored = findStored(context);
    if (!store || !stored) return;
    deleteResourceRows(store, stored->rid());
    if (!stored->deleteObject(store->connection)) store->MarkFailed("signature not deleted");
}

void SignatureSyncEntity::OnAction(int32_t action, const std::shared_ptr<SyncContext>& context) {
    if (action != kActionTags || !row_ || keepsLocalEdit_) return;
    auto stored = findStored(context);
    if (!stored) return;
    const int32_t tags = row_->tagType();
    row_ = stored->mutableCopy();
    row_->setTagType(tags);
    if (hasResourceList_) writeResources(context);
    writeRow(context, false);
}

void SignatureSyncEntity::serialize(const std::shared_ptr<ISerializer>& serializer) {
    if (!serializer || !signature_) return;
    if (!signature_->isLocal()) serializer->setString("itemId", signature_->itemId());
    if (action_ != 1 && action_ != 2) {
        serializer->setInt("action", action_);
        return;
    }
    serializer->setInt("action", 2);
    serializer->setString("signatureTitle", signature_->signatureTitle());
    serializer->setCString("folderId", kFolderId);
    std::vector<std::string> tags;
    if (signature_->isForNew()) tags.emplace_back(kTagForNew);
    if (signature_->isForResponse()) tags.emplace_back(kTagForResponse);
    serializer->setStringList("tags", tags);
    const auto& resources = signature_->resourceList();
    if (resources && resources->count() > 0) {
        std::vector<std::shared_ptr<ISerializable>> objects;
        for (const auto& row : resources->GetAttachmentEntities()) {
            objects.push_back(std::make_shared<AttachmentEntity>(row, std::string()));
        }
        serializer->setObjectList("resourceList", objects);
    }
    serializer->setLong("date", zorvel::DateTime::nowSecSince1970());
    serializer->setInt("referType", 1);
    serializer->setString("bodyHTML", signature_->body());
}

}  // namespace wan
