#include "src/note/sync/note_sync_entity.h"

#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>
#include <type_traits>
#include <unordered_map>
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
#include "src/note/sync/note_times.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

std::shared_ptr<SyncBizStoreContext> noteStoreOf(const std::shared_ptr<SyncContext>& context) {
    return std::dynamic_pointer_cast<SyncBizStoreContext>(context);
}

constexpr const char* kNoteByLinkId = "SELECT * FROM NoteModel WHERE linkId = ?";
constexpr const char* kNoteByItemId = "SELECT * FROM NoteModel WHERE itemId = ?";
constexpr const char* kNoteByRid = "SELECT * FROM NoteModel WHERE rid = ?";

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
template <class Value>
std::shared_ptr<NoteModel> noteWhere(const char* sql, const Value& value,
                                     const std::shared_ptr<gem::Connection>& connection) {
    // Prepared once per write job: a sync answer looks up every item.
    auto query = gem::SQLQuery::prepare(connection, sql, true);
    if (!query) return nullptr;
    // The caller's text outlives the step and the reset below.
    if constexpr (std::is_same_v<Value, std::string>) {
        query->bindTextInPlace(value);
    } else {
        query->bind(value);
    }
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

// What the upserts of one answer's item list share: the synced Folder row's
// folderID, and the stored notes of the list's link ids, read at once.
struct AnswerNotes {
    int64_t folderRID = 0;
    bool folderFound = false;
    std::string folderID;
    // linkId -> rid of the row a look-up by that linkId finds first (the
    // lowest rid), 0 when none is stored. Kept true by the upserts and
    // deletions that follow; a linkId missing here is looked up by itself.
    std::unordered_map<std::string, uint64_t> rids;
};

// One address per process, the key of the notes' state in a sync context.
const char kAnswerNotesKey = 0;

// Reads the rids of `linkIds` (keys of `state.rids`, now 0; `list` holds
// the same texts as JSON values) in one statement, which walks the list
// through the linkId index; when it fails they are forgotten again, to be
// looked up one by one.
void readRidsByLinkId(AnswerNotes& state, const std::vector<const std::string*>& linkIds,
                      json11::Json::array&& list, const std::shared_ptr<gem::Connection>& connection) {
    static constexpr const char* kNotesOfLinkIds =
        "SELECT NoteModel.rid, NoteModel.linkId FROM json_each(?) AS ids CROSS JOIN NoteModel "
        "ON NoteModel.linkId = ids.value";
    if (linkIds.empty()) return;
    const std::string text = json11::Json(std::move(list)).dump();
    const uint64_t failures = connection->statementFailures();
    auto query = gem::SQLQuery::prepare(connection, kNotesOfLinkIds, true);
    if (query) {
        query->bindTextInPlace(text);
        while (query->next()) {
            const auto rid = static_cast<uint64_t>(query->int64ValueAtIndex(0));
            auto found = state.rids.find(query->stringValueAtIndex(1));
            if (found != state.rids.end() && (found->second == 0 || rid < found->second)) found->second = rid;
        }
        query->reset();
    }
    if (!query || connection->statementFailures() != failures) {
        for (const std::string* linkId : linkIds) state.rids.erase(state.rids.find(*linkId));
    }
}

// Whether `text` is written in a JSON list exactly as it is and comes back
// from SQLite's reading of the list byte for byte: printable ASCII without
// quotation marks or backslashes. Other link ids are looked up one by one.
bool plainText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

// The state of the item list being applied, read when an upsert first
// needs it (the context drops it when another list comes).
AnswerNotes& answerNotes(SyncContext& context, const std::shared_ptr<gem::Connection>& connection) {
    auto& slot = context.state(&kAnswerNotesKey);
    auto* state = static_cast<AnswerNotes*>(slot.get());
    const int64_t folderRID = context.folderRID();
    if (state && state->folderRID == folderRID) return *state;
    auto fresh = std::make_shared<AnswerNotes>();
    fresh->folderRID = folderRID;
    const std::vector<json11::Json>* items = context.items();
    if (auto folder = Folder::objectWithRID(static_cast<uint64_t>(folderRID), connection)) {
        fresh->folderFound = true;
        fresh->folderID = folder->folderID();
    }
    if (fresh->folderFound && items) {
        std::vector<const std::string*> linkIds;
        json11::Json::array list;
        for (const auto& item : *items) {
            const json11::Json& linkId = item[itemKeys().linkId];
            if (!linkId.is_string() || linkId.string_value().empty() || !plainText(linkId.string_value())) continue;
            auto [entry, added] = fresh->rids.emplace(linkId.string_value(), 0);
            if (!added) continue;
            linkIds.push_back(&entry->first);
            list.push_back(linkId);
        }
        readRidsByLinkId(*fresh, linkIds, std::move(list), connection);
    }
    slot = fresh;
    return *fresh;
}

}  // namespace

void NoteSyncEntity::upsert(const std::shared_ptr<SyncContext>& context) {
    auto store = noteStoreOf(context);
    if (!store || !store->connection) return;
    const ItemKeys& keys = itemKeys();
    const auto& connection = store->connection;
    const int64_t folderRID = context->folderRID();
    // The synced row's folder id and the list's stored notes, read once for
    // the whole item list: every item is checked against the one and looked
    // up in the other.
    AnswerNotes& notes = answerNotes(*context, connection);
    if (!notes.folderFound || notes.folderID != item_[keys.folderId].string_value()) return;
    // Each field is looked up once (the item's object is a map by name).
    const json11::Json& linkIdValue = item_[keys.linkId];
    if (!linkIdValue.is_string() || linkIdValue.string_value().empty()) return;
    const json11::Json& createTime = item_[keys.createTime];
    const json11::Json& modifiedTime = item_[keys.modifiedTime];
    // A time past 64 bits has no second a row can hold: the one item is
    // skipped, and the rest of the answer applied.
    if (noteTimePastInt64(createTime) || noteTimePastInt64(modifiedTime)) return;
    const std::string& linkId = linkIdValue.string_value();

    std::shared_ptr<NoteModel> stored;
    auto known = notes.rids.find(linkId);
    if (known != notes.rids.end() && known->second != 0) stored = noteWhere(kNoteByRid, known->second, connection);
    if (known == notes.rids.end() || (known->second != 0 && !stored)) {
        stored = noteWhere(kNoteByLinkId, linkId, connection);
    }
    std::shared_ptr<MutableNoteModel> row;
    bool isNew = false;
    if (stored) {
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
    if (createTime.is_number()) row->setCreateDate(createTime.longLong_value() / 1000);
    if (modifiedTime.is_number()) {
        row->setModifyDate(modifiedTime.longLong_value() / 1000);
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
    if (!written) return store->MarkFailed("note not stored");
    // The next item of this linkId finds the row just written (nothing
    // was added to the map since the look-up above).
    if (known != notes.rids.end()) {
        known->second = row->rid();
    } else {
        notes.rids.emplace(linkId, row->rid());
    }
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
    // A later item of the row's linkId looks up what is left.
    if (auto* notes = static_cast<AnswerNotes*>(context->state(&kAnswerNotesKey).get())) {
        auto known = notes->rids.find(row->linkId());
        if (known != notes->rids.end() && known->second == row->rid()) notes->rids.erase(known);
    }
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
