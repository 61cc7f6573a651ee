/*
 * Finds the space row for one business type and owner, fetching and storing the space list when it
 * is absent, then hands that space to the version-2 sync service as the only parent. Both paths
 * meet in `DoSync`, which runs on the main thread with the row read locally or with the one picked
 * by the write job. Reads, writes and network answers come back through callbacks that hold the
 * task weakly, so releasing it stops the chain.
 */
#include "src/mail_common/folder/sync_folder_v2_task.h"

#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/space_sync_entity.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v2.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// The space id of a space-list item: a number as its decimal text.
std::string spaceIdOf(const json11::Json& id) {
    // A JSON number 1024 becomes "1024", the same text as a JSON string "1024" gives. Any other
    // kind yields an empty string, since json11's `string_value` does so for non-strings.
    if (id.is_number()) return std::to_string(id.longLong_value());
    return id.string_value();
}

}  // namespace

SyncFolderV2Task::SyncFolderV2Task(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::string bizType_, std::string owner_)
    : BizBaseTask(std::move(context), std::move(account)), bizType(std::move(bizType_)), owner(std::move(owner_)) {}

// `SaveSpaces` builds its keys with the same function and owner; the two must stay alike, or
// stored rows would not be found on the next run.
std::string SyncFolderV2Task::spaceKey() const { return MakeSpaceBizType(bizType, owner); }

// Keeps the task alive until `complete` has run, so this may be called from a step that holds no
// other reference.
void SyncFolderV2Task::fail(int32_t code, const std::string& message, bool translate) {
    std::shared_ptr<SyncFolderV2Task> self = shared_from_this();
    postToMain([self, code, message, translate] { self->complete(std::make_shared<Error>(code, message, translate)); });
}

void SyncFolderV2Task::process() { GetSpaceFromLocal(); }

void SyncFolderV2Task::GetSpaceFromLocal() {
    auto database = GetContext();
    if (!database) return fail(kLocalFailureCode, "the account's user database is not open");
    std::weak_ptr<SyncFolderV2Task> weak = weak_from_this();
    // Computed up front so that the read job needs only the text and does not have to lock the
    // task.
    const std::string key = spaceKey();
    const bool queued = database->executeRead([weak, key](const std::shared_ptr<gem::ReadConnection>& connection) {
        if (weak.expired()) return;
        auto space = FindSpaceWithBizType(connection, key);
        postToMain([weak, space] {
            auto self = weak.lock();
            if (!self) return;
            if (space) {
                self->DoSync(space);
            } else {
                self->GetSpaceFromServer();
            }
        });
    });
    // The callback will not come when the read was refused, so the outcome is reported here.
    if (!queued) fail(kLocalFailureCode, "the spaces could not be read");
}

void SyncFolderV2Task::GetSpaceFromServer() {
    // The space list: data scope 0, no space, no scope, no item type.
    auto request = std::make_shared<ApiSyncItemV2Request>(
        SyncV2ParamList{std::make_shared<SyncV2Param>(std::string(), 0, std::string(), std::string())});
    std::weak_ptr<SyncFolderV2Task> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        // A response of another type becomes null in the cast. `SaveSpaces` accepts that and
        // treats it as a list without spaces.
        self->SaveSpaces(std::dynamic_pointer_cast<ApiSyncItemV2Response>(response));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : std::string(), true));
    };
    sendRequest(request);
}

void SyncFolderV2Task::SaveSpaces(const std::shared_ptr<ApiSyncItemV2Response>& response) {
    auto database = GetContext();
    if (!database) return fail(kLocalFailureCode, "the account's user database is not open");
    std::weak_ptr<SyncFolderV2Task> weak = weak_from_this();
    // A shared slot between the two lambdas: the write job fills it, and the completion reads it
    // once the job is over. It stays null when no item matches.
    auto chosen = std::make_shared<std::shared_ptr<Space>>();
    auto save = [weak, response, database, chosen](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                   bool& rollback, gem::TransactionCompletion&) {
        auto self = weak.lock();
        if (!self) {
            rollback = true;
            return;
        }
        // Leaves without rollback and with `chosen` empty, so the task ends in `DoSync` with the
        // no-space code rather than a database failure.
        if (!response) return;
        for (const auto& result : response->results) {
            for (const auto& item : result->items) {
                const std::string itemBizType = item["bizType"].string_value();
                // The task's owner is combined with every item's type, so the rows of one list are
                // all stored for this owner.
                const std::string key = MakeSpaceBizType(itemBizType, self->owner);
                // The lookup uses the job's own connection and therefore sees rows inserted
                // earlier in this loop: two items of the same type produce one row, not two. A row
                // that exists already is left unchanged.
                std::shared_ptr<Space> space = FindSpaceWithBizType(connection, key);
                if (!space) {
                    auto row = std::make_shared<MutableSpace>(database);
                    row->setBizType(key);
                    row->setSpaceID(spaceIdOf(item["id"]));
                    if (!row->insertObject(connection)) {
                        // One failed insert undoes the spaces stored before it. `chosen` may
                        // already be set by then, but `done` does not use it unless the job
                        // committed.
                        rollback = true;
                        return;
                    }
                    space = row;
                }
                // Compares the plain type from the item, not the combined key. All items are still
                // stored, since the loop goes on after a match.
                if (itemBizType == self->bizType) *chosen = space;
            }
        }
    };
    auto done = [weak, chosen](const gem::TransactionResult& result) {
        postToMain([weak, chosen, result] {
            auto self = weak.lock();
            if (!self) return;
            if (!result.committed()) {
                return self->complete(std::make_shared<Error>(
                    kLocalFailureCode, result.message.empty() ? "the spaces were not stored" : result.message,
                    false));
            }
            self->DoSync(*chosen);
        });
    };
    database->executeWrite(std::move(save), std::move(done));
}

// Null means that the list held no matching space. The local path does not pass null, as it goes
// to the server instead.
void SyncFolderV2Task::DoSync(const std::shared_ptr<Space>& space) {
    if (!space) return complete(std::make_shared<Error>(kNoSpaceCode, std::string(), false));
    auto entity = std::make_shared<SpaceSyncEntity>();
    // Gives the entity the stored folder key for data scope 11, the scope requested below, so the
    // sync continues from that key.
    entity->InitWithSpace(space);
    auto service = GetSyncService<SyncServiceV2>(accountKey, GetContext());
    if (!service) return complete(std::make_shared<Error>(kLocalFailureCode, "no space sync service", false));
    std::weak_ptr<SyncFolderV2Task> weak = weak_from_this();
    service->SyncItemsInParents(
        {entity}, SpaceSyncEntity::kFolderDataScope, FolderSyncEntityFactory::kItemType,
        [weak](bool success, int32_t code, const std::string& message, const SyncEntityList&, bool willContinue) {
            if (willContinue) return;  // a further pass of the same chain follows
            auto self = weak.lock();
            if (!self) return;
            if (success) return self->complete(nullptr);
            // A rolled-back answer reports code 0: still a failure.
            self->complete(std::make_shared<Error>(code == 0 ? kLocalFailureCode : code, message, code != 0));
        },
        SyncV2Param::kDefaultWindowSize, 0);
}

}  // namespace wan
