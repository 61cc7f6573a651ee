/*
 * Finds or creates the signature folder in the account's database, then asks the account's item
 * sync to fetch that folder's signatures. Control hops from process to a database write job, back
 * to main, into DoSync, and ends in the sync's callback. Jobs and callbacks hold the task weakly,
 * so a caller must keep it alive until it completes. Each failure on the way is turned into an
 * Error with a non-zero code.
 */
#include "src/mail_common/signature/refresh_signatures_task.h"

#include <cstdlib>
#include <utility>

#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

constexpr const char* kFolderName = "localNameForSignature";
constexpr const char* kFolderPath = "localNameForSignature/";

// Gives the first folder row of the signature type, or null both when there is none and when the
// query could not be made.
std::shared_ptr<Folder> signatureFolder(const std::shared_ptr<gem::Connection>& connection) {
    auto query = Folder::queryWithCondition("type = ?", connection);
    if (!query) return nullptr;
    query->bind(int32_t{kLocalFolderSignature});
    std::shared_ptr<Folder> folder;
    if (query->next()) folder = Folder::objectFromQuery(query, 0, true);
    query->reset();
    return folder;
}

}  // namespace

RefreshSignaturesTask::RefreshSignaturesTask(std::shared_ptr<SDKContext> context, const std::string& accountKey)
    : BizBaseTask(std::move(context), accountKey) {}

void RefreshSignaturesTask::process() {
    auto database = GetContext();
    if (!database) return complete(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<RefreshSignaturesTask> weak = weak_from_this();
    // A holder shared by the two lambdas: the write job fills it, and the completion reads it on
    // main after the write has ended.
    auto folder = std::make_shared<std::shared_ptr<Folder>>();
    std::weak_ptr<gem::Context> weakDatabase = database;
    // Look-up and insert share one write job, so no other write job can add the folder between the
    // two.
    database->executeWrite(
        [folder, weakDatabase](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                               gem::TransactionCompletion&) {
            *folder = signatureFolder(connection);
            auto database = weakDatabase.lock();
            if (*folder || !database) return;
            auto row = std::make_shared<MutableFolder>();
            row->setFolderID(SignatureSyncEntity::kFolderId);
            row->setName(kFolderName);
            row->setType(kLocalFolderSignature);
            row->setAncestorType(kLocalFolderSignature);
            row->setPath(kFolderPath);
            row->setGroupType(0);
            row->setIsLocalFolder(true);
            row->addToContext(database);
            // A refused insert leaves the holder null, which the completion reports as a failure
            // even if the transaction committed.
            if (row->insertObject(connection)) *folder = row;
        },
        [weak, folder](const gem::TransactionResult& result) {
            postToMain([weak, folder, result] {
                auto self = weak.lock();
                if (!self) return;
                // The reported code is never 0: a job that committed but produced no folder, with
                // result code 0, is reported as -1.
                if (!result.committed() || !*folder) {
                    return self->complete(std::make_shared<Error>(result.code == 0 ? -1 : result.code,
                                                                  "signature folder not stored: " + result.message,
                                                                  false));
                }
                self->DoSync(*folder);
            });
        });
}

void RefreshSignaturesTask::DoSync(const std::shared_ptr<Folder>& folder) {
    auto parent = std::make_shared<FolderSyncEntity>();
    parent->InitWithFolder(folder);
    auto service = GetSyncService<SyncServiceV1>(accountKey, GetContext());
    if (!service) return complete(std::make_shared<Error>(-999, "no item sync for the account", false));
    std::weak_ptr<RefreshSignaturesTask> weak = weak_from_this();
    auto callback = [weak](bool success, int32_t code, const std::string& message, const SyncEntityList&,
                           bool willContinue) {
        // A further pass follows; its final report ends the refresh.
        if (willContinue) return;
        auto self = weak.lock();
        if (!self) return;
        if (success) return self->complete(nullptr);
        // A failed folder of an answer reports code 0 and its error code
        // as the message; the caller must still hear a failure.
        int64_t failed = code != 0 ? code : std::atoll(message.c_str());
        // With code 0, the message "404" gives 404; a text such as "timeout" parses to 0 and
        // becomes -1 here.
        if (failed == 0) failed = -1;
        self->complete(std::make_shared<Error>(failed, message, true));
    };
    service->DoSyncItemsInParents({parent}, 0, SignatureSyncEntity::kItemType, callback, kWindowSize, 0);
}

}  // namespace wan
