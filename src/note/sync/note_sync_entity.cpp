#include "src/note/sync/note_sync_entity.h"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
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

constexpr const char* kNoteByLinkId = "SELECT * FROM NoteModel WHERE linkId = ?";
constexpr const char* kNoteByItemId = "SELECT * FROM NoteModel WHERE itemId = ?";

// Counts the forks of this process: a child must not make the ids its
// parent makes from the same pooled bytes.
std::atomic<uint32_t> g_noteIdForks{0};

// A random (version 4) UUID for a new note's local id. The random bytes are
// read from the system for 64 ids at a time: a sync answer makes an id for
// every new note inside its write job, and one system call per id was a
// tenth of that job.
std::string newLocalId() {
    constexpr size_t kIds = 64;
    static const bool watched = ::pthread_atfork(nullptr, nullptr, [] { g_noteIdForks.fetch_add(1); }) == 0;
    if (!watched) return zorvel::StringUtils::generateUUID();
    thread_local uint8_t pool[kIds * 16];
    thread_local size_t used = kIds;
    thread_local uint32_t poolFork = 0;
    const uint32_t forks = g_noteIdForks.load();
    if (used == kIds || poolFork != forks) {
        used = kIds;  // nothing left to take until the pool is full again
        size_t got = 0;
        while (got < sizeof(pool)) {
            const ssize_t n = ::getrandom(pool + got, sizeof(pool) - got, 0);
            if (n > 0) {
                got += static_cast<size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else {
                return zorvel::StringUtils::generateUUID();  // reads the device instead
            }
        }
        used = 0;
        poolFork = forks;
    }
    return zorvel::uuid_from_random_bytes(pool + 16 * used++);
}

// The first row of the point read `sql` bound to `value`, or null.
std::shared_ptr<NoteModel> noteWhere(const char* sql, const std::string& value,
                                     const std::shared_ptr<gem::Connection>& connection) {
    // Prepared once per write job: a sync answer looks up every item.
    auto query = gem::SQLQuery::prepare(connection, sql, true);
    if (!query) return nullptr;
    // The caller's text outlives the step and the reset below.
    query->bindTextInPlace(value);
    std::shared_ptr<NoteModel> row;
    if (query->next()) row = NoteModel::objectFromQuery(query, 0, false);
    query->reset();
    return row;
}

// The names of the item's fields, made once: a look-up by a literal
// makes a string of it each time, a dozen per item.
struct ItemKeys {
    const std::string folderId{"folderId"}, linkId{"linkId"}, id{"id"}, subject{"subject"}, bodyHtml{"bodyHtml"},
        summary{"summary"}, creator{"creator"}, modifier{"modifier"}, aliasEmail{"aliasEmail"},
        displayName{"displayName"}, createTime{"createTime"}, modifiedTime{"modifiedTime"}, resources{"resources"};
};

const ItemKeys& itemKeys() {
    static const ItemKeys* const keys = new ItemKeys();
    return *keys;
}

}  // namespace

void NoteSyncEntity::upsert(const std::shared_ptr<SyncContext>& context) {
    auto store = noteStoreOf(context);
    if (!store || !store->connection) return;
    const ItemKeys& keys = itemKeys();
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
    if (!folderId.is_string() || folderId.string_value() != item_[keys.folderId].string_value()) return;
    // Each field is looked up once (the item's object is a map by name).
    const json11::Json& linkIdValue = item_[keys.linkId];
    if (!linkIdValue.is_string() || linkIdValue.string_value().empty()) return;
    const std::string& linkId = linkIdValue.string_value();

    std::shared_ptr<MutableNoteModel> row;
    bool isNew = false;
    if (auto stored = noteWhere(kNoteByLinkId, linkId, connection)) {
        row = stored->mutableCopy();
    } else {
        row = std::make_shared<MutableNoteModel>(store->database);
        row->setLocalId(newLocalId());
        isNew = true;
    }
    row->setFolderRID(static_cast<uint64_t>(folderRID));
    const json11::Json& id = item_[keys.id];
    if (id.is_string()) row->setItemId(id.string_value());
    row->setLinkId(linkId);
    const json11::Json& subject = item_[keys.subject];
    if (subject.is_string()) row->setSubject(subject.string_value());
    const json11::Json& bodyHtml = item_[keys.bodyHtml];
    if (bodyHtml.is_string()) row->setBodyHtml(bodyHtml.string_value());
    const json11::Json& summary = item_[keys.summary];
    if (summary.is_string()) row->setSummary(summary.string_value());
    for (const std::string* role : {&keys.creator, &keys.modifier}) {
        const auto& person = item_[*role];
        if (!person.is_object()) continue;
        const bool creator = role == &keys.creator;
        const json11::Json& email = person[keys.aliasEmail];
        if (email.is_string()) {
            creator ? row->setCreatorEmail(email.string_value()) : row->setModifierEmail(email.string_value());
        }
        const json11::Json& name = person[keys.displayName];
        if (name.is_string()) {
            creator ? row->setCreatorName(name.string_value()) : row->setMofidierName(name.string_value());
        }
    }
    // Through int64 so that times past 2^53 ms keep their digits as far as
    // the JSON reader keeps them; the division truncates toward zero.
    const json11::Json& createTime = item_[keys.createTime];
    const json11::Json& modifiedTime = item_[keys.modifiedTime];
    if (createTime.is_number()) row->setCreateDate(static_cast<int64_t>(createTime.number_value()) / 1000);
    if (modifiedTime.is_number()) {
        row->setModifyDate(static_cast<int64_t>(modifiedTime.number_value()) / 1000);
        if (createTime.is_null()) row->setCreateDate(row->modifyDate());
    }
    const json11::Json& resourceItems = item_[keys.resources];
    if (resourceItems.is_array() && !resourceItems.array_items().empty()) {
        std::vector<std::shared_ptr<Attachment>> resources;
        for (const auto& element : resourceItems.array_items()) {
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
    const ItemKeys& keys = itemKeys();
    if (!item_[keys.id].is_string() || item_[keys.id].string_value().empty()) return;
    const std::string id = item_[keys.id].string_value();
    auto row = noteWhere(kNoteByItemId, id, store->connection);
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
