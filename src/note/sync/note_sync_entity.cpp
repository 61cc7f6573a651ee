#include "src/note/sync/note_sync_entity.h"

#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/error/error.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "note_model.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v2.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

std::shared_ptr<SyncBizStoreContext> noteStoreOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

// The first row of `condition` bound to `value`, or null.
std::shared_ptr<NoteModel> noteWhere(const char* condition, const std::string& value,
                                     const std::shared_ptr<gem::Connection>& connection) {
    // Prepared once per connection: a sync answer looks up every item.
    auto query = NoteModel::queryWithCondition(condition, connection, true);
    if (!query) return nullptr;
    query->bind(value);
    std::shared_ptr<NoteModel> row;
    if (query->next()) row = NoteModel::objectFromQuery(query, 0, false);
    query->reset();
    return row;
}

}  // namespace

void NoteSyncEntity::upsert(const std::shared_ptr<SyncContext>& context) {
    auto store = noteStoreOf(context);
    if (!store || !store->connection) return;
    const auto& connection = store->connection;
    const int64_t folderRID = context->folderRID();
    // The folder id of the synced row, read once per answer: every item of
    // the answer is checked against it.
    const std::string key = "note.folderID." + std::to_string(folderRID);
    json11::Json folderId = context->value(key);
    if (folderId.is_null()) {
        auto folder = Folder::objectWithRID(static_cast<uint64_t>(folderRID), connection);
        folderId = folder ? json11::Json(folder->folderID()) : json11::Json(false);
        context->setValue(key, folderId);
    }
    if (!folderId.is_string() || folderId.string_value() != item_["folderId"].string_value()) return;
    if (!item_["linkId"].is_string() || item_["linkId"].string_value().empty()) return;
    const std::string linkId = item_["linkId"].string_value();

    std::shared_ptr<MutableNoteModel> row;
    bool isNew = false;
    if (auto stored = noteWhere("linkId = ?", linkId, connection)) {
        row = stored->mutableCopy();
    } else {
        row = std::make_shared<MutableNoteModel>(store->database);
        row->setLocalId(zorvel::StringUtils::generateUUID());
        isNew = true;
    }
    row->setFolderRID(static_cast<uint64_t>(folderRID));
    if (item_["id"].is_string()) row->setItemId(item_["id"].string_value());
    row->setLinkId(linkId);
    if (item_["subject"].is_string()) row->setSubject(item_["subject"].string_value());
    if (item_["bodyHtml"].is_string()) row->setBodyHtml(item_["bodyHtml"].string_value());
    if (item_["summary"].is_string()) row->setSummary(item_["summary"].string_value());
    for (const char* role : {"creator", "modifier"}) {
        const auto& person = item_[role];
        if (!person.is_object()) continue;
        const bool creator = role[0] == 'c';
        if (person["aliasEmail"].is_string()) {
            creator ? row->setCreatorEmail(person["aliasEmail"].string_value())
                    : row->setModifierEmail(person["aliasEmail"].string_value());
        }
        if (person["displayName"].is_string()) {
            creator ? row->setCreatorName(person["displayName"].string_value())
                    : row->setMofidierName(person["displayName"].string_value());
        }
    }
    // Through int64 so that times past 2^53 ms keep their digits as far as
    // the JSON reader keeps them; the division truncates toward zero.
    if (item_["createTime"].is_number()) {
        row->setCreateDate(static_cast<int64_t>(item_["createTime"].number_value()) / 1000);
    }
    if (item_["modifiedTime"].is_number()) {
        row->setModifyDate(static_cast<int64_t>(item_["modifiedTime"].number_value()) / 1000);
        if (item_["createTime"].is_null()) row->setCreateDate(row->modifyDate());
    }
    if (item_["resources"].is_array() && !item_["resources"].array_items().empty()) {
        std::vector<std::shared_ptr<Attachment>> resources;
        for (const auto& element : item_["resources"].array_items()) {
            AttachmentEntity entity;
            entity.Unserialize(element);
            if (auto saved = entity.saveToParent(connection, store->database, static_cast<int64_t>(row->rid()),
                                                 kResourceParentType, "")) {
                resources.push_back(saved);
            }
        }
        row->setResourceList(resources);
    }
    const bool written = isNew ? row->insertObject(connection) : row->updateObject(connection);
    if (!written) store->MarkFailed("note not stored");
}

void NoteSyncEntity::OnDelete(const std::shared_ptr<SyncContext>& context) {
    auto store = noteStoreOf(context);
    if (!store || !store->connection) return;
    if (!item_["id"].is_string() || item_["id"].string_value().empty()) return;
    const std::string id = item_["id"].string_value();
    auto row = noteWhere("itemId = ?", id, store->connection);
    if (!row) {
        zorvel::Logger::warning(zorvel::StringUtils::string_format("<Sync> Can't find Note (itemId = %s)", id.c_str()));
        return;
    }
    if (!row->deleteObject(store->connection)) return store->MarkFailed("note not deleted");
    zorvel::Logger::info(zorvel::StringUtils::string_format("<Sync> Delete Note itemId = %s", id.c_str()));
}

SyncNotebookTask::SyncNotebookTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   int64_t folderRID_, std::string spaceId_)
    : BizBaseTask(std::move(context), std::move(account)), folderRID(folderRID_), spaceId(std::move(spaceId_)) {}

void SyncNotebookTask::process() {
    auto database = GetContext();
    if (!database) return complete(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<SyncNotebookTask> weak = weak_from_this();
    const int64_t rid = folderRID;
    const bool started = database->executeRead([weak, rid](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto folder = Folder::objectWithRID(static_cast<uint64_t>(rid), connection);
        postToMain([weak, folder] {
            if (auto self = weak.lock()) self->DoSync(folder);
        });
    });
    if (!started) complete(std::make_shared<Error>(-999, "the account's database is not open", false));
}

void SyncNotebookTask::DoSync(const std::shared_ptr<Folder>& folder) {
    // A notebook deleted meanwhile has nothing to sync; say so at once.
    if (!folder) return complete(std::make_shared<Error>(kNotFoundCode, kNotFoundMessage, false));
    auto parent = std::make_shared<FolderSyncEntity>();
    parent->InitWithFolder(folder, spaceId, folder->folderID());
    auto service = GetSyncService<SyncServiceV2>(accountKey, GetContext());
    if (!service) return complete(std::make_shared<Error>(-999, "no space sync service", false));
    std::weak_ptr<SyncNotebookTask> weak = weak_from_this();
    service->SyncItemsInParents(
        {parent}, kDataScope, NoteSyncEntityFactory::kItemType,
        [weak](bool success, int32_t code, const std::string& message, const SyncEntityList&, bool willContinue) {
            if (willContinue) return;
            auto self = weak.lock();
            if (!self) return;
            if (!success && code != 0) return self->complete(std::make_shared<Error>(code, message, true));
            if (!success) return self->complete(std::make_shared<Error>(300, message, false));
            self->complete(nullptr);
        },
        20, 0);
}

}  // namespace wan
