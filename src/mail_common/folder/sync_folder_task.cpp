/*
 * Runs one folder sync as a chain of asynchronous steps: find the account row, send the request
 * with its folder key, apply the answer in one write transaction, then report on the main thread.
 * Each step starts the next from its own callback, and the callbacks hold the task weakly, so a
 * released task ends the chain. Inside the transaction a shared sync context collects the first
 * failure; later steps check it and are skipped, and the end of the job turns it into a rollback.
 * The new folder key is written last, in that same transaction, so it can only be stored together
 * with the rows it stands for.
 */
#include "src/mail_common/folder/sync_folder_task.h"

#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "account.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/folder_tree.h"
#include "src/mail_common/requests/api_folder_sync_request.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kTaskName = "SyncFolderTask";

// Every parentID of the Folder table, in one read; false when it fails.
bool ReadParentIds(const std::shared_ptr<gem::Connection>& connection, std::unordered_set<std::string>& ids) {
    // DISTINCT gives one row per parent however many children it has: folders with parentID 0, 0
    // and 5 yield the set {0, 5}. A folder has children exactly when its id is in this set.
    auto query = gem::SQLQuery::prepare(connection, "SELECT DISTINCT parentID FROM Folder", true);
    if (!query) return false;
    while (query->next()) ids.insert(query->stringValueAtIndex(0));
    query->reset();
    return true;
}

// The notice carries only the account's key, so listeners of several accounts can tell which one
// it concerns. Without a notification center nothing is posted.
void postNotice(const char* name, const std::string& account) {
    if (auto center = NotificationCenter::defaultCenter()) {
        center->postNotification(name, json11::Json::object{{"account", account}});
    }
}

}  // namespace

SyncFolderTask::SyncFolderTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

// The task must already be owned by a shared_ptr here: the steps use `weak_from_this`, and `fail`
// uses `shared_from_this`, which throws when there is no owner.
void SyncFolderTask::process() { getAccountFromUserDB(); }

// First of two lookups. When the row is not found here, `readAccount` calls
// `getAccountFromMasterDB`, whose own miss ends in `noAccount`.
void SyncFolderTask::getAccountFromUserDB() {
    auto database = GetContext();
    if (!database) return fail(kLocalFailureCode, "the account's user database is not open");
    readAccount(database, &SyncFolderTask::getAccountFromMasterDB);
}

void SyncFolderTask::getAccountFromMasterDB() {
    zorvel::Logger::warning(
        zorvel::GenerateLogPrefix(kTaskName, "getAccountFromMasterDB", "not found account in user db"));
    // A task made without a context falls back to the shared one. If neither gives a root
    // database, the lookup ends as if the account were absent.
    auto sdk = context ? context : SDKContext::sharedInstance();
    auto database = sdk ? sdk->rootContext() : nullptr;
    if (!database) return noAccount();
    readAccount(database, &SyncFolderTask::noAccount);
}

// `missing` is the member to run when no row is found, which lets both lookups share this code. A
// query that cannot be prepared also leaves `row` null and so takes the same path as an absent
// account.
void SyncFolderTask::readAccount(const std::shared_ptr<gem::Context>& database, void (SyncFolderTask::*missing)()) {
    std::weak_ptr<SyncFolderTask> weak = weak_from_this();
    const bool queued = database->executeRead([weak, missing](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<Account> row;
        if (auto query = Account::queryWithCondition("email = ?", connection, false)) {
            query->bind(self->accountKey);
            if (query->next()) row = Account::objectFromQuery(query, 0, true);
        }
        // The strong reference is dropped before posting, so that waiting for the main thread does
        // not keep the task alive; the posted step locks the weak pointer again.
        self.reset();
        postToMain([weak, row, missing] {
            auto task = weak.lock();
            if (!task) return;
            if (row) {
                task->doSync(row);
            } else {
                (task.get()->*missing)();
            }
        });
    });
    // When the read was not accepted, its callback will not report anything, so the failure has to
    // be reported here.
    if (!queued) fail(kLocalFailureCode, "the account could not be read");
}

// A sync that could not run is not reported as done: set-up would take a
// folder list that was never fetched for a synced one.
void SyncFolderTask::noAccount() { fail(kLocalFailureCode, "the account is in neither database"); }

// A null row gives an empty key, which is sent as it is. The key is copied into the request, so
// the row is not needed after this method.
void SyncFolderTask::doSync(const std::shared_ptr<Account>& row) {
    const std::string key = row ? row->folderSyncKey() : std::string();
    zorvel::Logger::info(FormatText("<SyncFolderTask> sync folders with syncKey %s", LogSafeText(key).c_str()));
    std::weak_ptr<SyncFolderTask> weak = weak_from_this();
    auto onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiFolderSyncResponse>(response);
        if (!answer || !answer->usable()) {
            // Reading a missing type as a full sync would wipe the folders
            // (and, through the triggers, their mails) on a malformed answer.
            return self->fail(kLocalFailureCode, "the folder list answer is malformed");
        }
        self->processFolderSyncResponse(answer, [weak] {
            if (auto task = weak.lock()) task->complete(nullptr);
        });
    };
    auto onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        // Held strongly from here, so that a failure that arrived is reported.
        auto self = weak.lock();
        if (!self) return;
        // A missing response gets the code -999 and an empty text. Failures of the request ask for
        // translation of their message; the task's own failures do not.
        self->fail(response ? response->resultCode : -999, response ? response->resultMsg : std::string(), true);
    };
    sendRequest(std::make_shared<ApiFolderSyncRequest>(key, std::move(onSuccess), std::move(onFailure)));
}

void SyncFolderTask::processFolderSyncResponse(const std::shared_ptr<ApiFolderSyncResponse>& response,
                                               std::function<void()> completion) {
    // Fixed before the job starts, because the begin notice, the clean-up and the end notice must
    // all agree on whether this is a full sync.
    const bool fullSync = response->syncType == 0;
    // Copied out of the task because the end notice needs it even when the task is already gone.
    const std::string account = accountKey;
    if (fullSync) postNotice(kFullSyncBeginNotice, account);

    auto database = GetContext();
    auto sdk = context ? context : SDKContext::sharedInstance();
    auto trigger = FolderDataTrigger::GetInstance(sdk ? sdk->root() : nullptr);
    std::weak_ptr<SyncFolderTask> weak = weak_from_this();

    auto apply = [weak, response, trigger, database, fullSync](
                     const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                     gem::TransactionCompletion&) {
        // The strong reference lasts for the whole job, so the task cannot go away between the
        // first row and the key. If it is gone already, the rollback flag makes `done` see an
        // uncommitted result.
        auto self = weak.lock();
        if (!self) {
            rollback = true;
            return;
        }
        auto syncContext = std::make_shared<SyncBizStoreContext>(connection, database);
        if (fullSync) {
            // The clean-up uses an entity of its own, the one given the data trigger, and runs
            // before any item. Both share the transaction, so a later failure brings the old
            // folders back.
            auto entity = std::make_shared<FolderSyncEntity>();
            entity->SetDataTrigger(trigger);
            entity->OnFullSyncBegin(syncContext);
            zorvel::Logger::info("<SyncFolderTask> sync folders trigger full sync");
        }
        std::unordered_set<std::string> parents;
        for (const auto& item : response->folders) {
            if (syncContext->failed()) break;
            auto entity = std::make_shared<FolderSyncEntity>();
            entity->Parse(item);
            // Parents are collected for every action, deletes included: a parent that loses its
            // last child needs its flag cleared just as one that gains a child needs it set.
            if (!item["parentId"].is_null()) {
                const std::string parentId = item["parentId"].string_value();
                if (!parentId.empty()) parents.insert(parentId);
            }
            const int32_t action = item["action"].int_value();
            // Actions 1 and 2 share `OnCreate`, and 3 deletes. Any other value, including the 0
            // that a missing field reads as, changes no folder row, though its parent is still
            // rechecked.
            if (action == 1 || action == 2) {
                entity->OnCreate(syncContext);
            } else if (action == 3) {
                entity->OnDelete(syncContext);
            }
        }
        // This must follow the whole item loop: a parent may come after its child in the list, and
        // the flags have to reflect the final rows. If folder 8 was the only child of 5 and is
        // deleted, 5 is absent from `withChildren` and its flag becomes false.
        if (!parents.empty() && !syncContext->failed()) {
            // One read of the parent ids answers every parent's child flag
            // (the column has no index: a query per parent reads the whole
            // table each time).
            std::unordered_set<std::string> withChildren;
            if (!ReadParentIds(connection, withChildren)) syncContext->MarkFailed("parent ids not read");
            for (const auto& parentId : parents) {
                if (syncContext->failed()) break;
                auto parent = GetFolderWithFolderId(connection, parentId);
                // A parent without a row is skipped rather than treated as a failure; it may have
                // been deleted by another item of the same answer.
                if (!parent) continue;
                auto row = parent->mutableCopy();
                row->setHasChildFolder(withChildren.count(parentId) != 0);
                if (!row->updateObject(connection)) syncContext->MarkFailed("parent folder not updated");
            }
        }
        if (!syncContext->failed()) {
            // One read of the mail folders serves the unread count and the
            // tree: the count writes only the unread folder, which is none
            // of them.
            const auto mailFolders = GetMailFolders(connection);
            UpdateUnreadFolderCount(connection, mailFolders);
            // An answer without items skips the tree, but the unread count above is still
            // refreshed and the key below still stored.
            if (!response->folders.empty()) {
                FolderTree tree;
                tree.buildTree(mailFolders);
                tree.calculateFolderOrder(connection);
            }
        }
        // Stored only when everything before it succeeded. A key saved over failed rows would make
        // the next request start from a state this database does not have.
        if (!syncContext->failed() && !self->updateAccountFolderSyncKey(response->syncKey, connection)) {
            syncContext->MarkFailed("folder sync key not stored");
        }
        if (syncContext->failed()) {
            zorvel::Logger::error(FormatText("<SyncFolderTask> folder list not applied: %s",
                                             LogSafeText(syncContext->failure()).c_str()));
            rollback = true;
        }
    };

    // Captures the account and the flag by value and checks the task separately, so the end notice
    // does not depend on the task. The notice is posted after the callback.
    auto done = [weak, completion = std::move(completion), fullSync, account](const gem::TransactionResult& result) {
        postToMain([weak, completion, fullSync, account, result] {
            if (auto self = weak.lock()) {
                if (result.committed()) {
                    if (completion) completion();
                } else {
                    self->complete(std::make_shared<Error>(
                        kLocalFailureCode, result.message.empty() ? "the folder list was not applied" : result.message,
                        false));
                }
            }
            // The cache paused at Begin must hear the end, whatever happened.
            if (fullSync) postNotice(kFullSyncOccuredNotice, account);
        });
    };

    // Going through `done` instead of `fail` keeps one way out: the begin notice may already have
    // been posted, and its end must follow here too.
    if (!database) return done(gem::TransactionResult::notRun("the account's user database is not open"));
    database->executeWrite(std::move(apply), std::move(done));
}

bool SyncFolderTask::updateAccountFolderSyncKey(const std::string& syncKey,
                                                const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    zorvel::Logger::info(
        FormatText("<SyncFolderTask> update account folder sync key to %s", LogSafeText(syncKey).c_str()));
    // An empty key is logged but still stored, and does not fail the job.
    if (syncKey.empty()) zorvel::Logger::warning("<SyncFolderTask> receive empty folder sync key");
    auto statement = gem::SQLQuery::prepare(connection, "UPDATE Account SET folderSyncKey = ? WHERE email = ?", true);
    if (!statement) return false;
    statement->bind(syncKey);
    statement->bind(accountKey);
    const bool ok = statement->execute();
    statement->reset();
    return ok;
}

// Holds the task strongly until the main thread has run `complete`, unlike the other
// continuations, so a failure found on the way is reported even if the owner lets go meanwhile.
void SyncFolderTask::fail(int32_t code, const std::string& message, bool translate) {
    std::shared_ptr<SyncFolderTask> self = shared_from_this();
    postToMain([self, code, message, translate] { self->complete(std::make_shared<Error>(code, message, translate)); });
}

}  // namespace wan
