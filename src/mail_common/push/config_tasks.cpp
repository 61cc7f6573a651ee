/*
 * Moves push settings between the service and the account's database as chains of asynchronous
 * steps. A download runs request, answer, write job; an upload runs folder read, request, write
 * job, so the database changes only after the service has accepted the settings. Results from the
 * database's queues hop to the main thread before they touch the task. Callbacks hold the task
 * weakly, so one released midway is simply not completed. `complete` ends a run, with null meaning
 * success, and the database is fetched again in each phase because time passes between them.
 */
#include "src/mail_common/push/config_tasks.h"

#include <utility>

#include "gem/context.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

// The code for failures that arise in these tasks themselves; failures reported by the service
// keep the service's own result code.
constexpr int32_t kLocalFailure = 300;
constexpr const char* kNoDatabase = "no user database for the account";

// A failure can arrive without a response object: it then becomes code -999 with an empty text.
// The last argument is true here and false for the local errors below.
ErrorPtr configAnswerError(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -999, response ? response->resultMsg : "", true);
}

ErrorPtr configWriteError(const gem::TransactionResult& result) {
    return std::make_shared<Error>(kLocalFailure, "the settings could not be stored: " + result.message, false);
}

// Sets on `into` the push columns that `from` has changed; whether it set any.
bool copyPushColumns(const MutableAccountConfig& from, MutableAccountConfig& into) {
    // Only columns marked as changed are copied. If `from` changed just the duration, `into` gets
    // that duration and keeps its own switches, start hour and zone.
    const uint64_t bits = from.changeBits();
    if (bits & MutableAccountConfig::kEnablePushBit) into.setEnablePush(from.enablePush());
    if (bits & MutableAccountConfig::kEnablePushDndBit) into.setEnablePushDnd(from.enablePushDnd());
    if (bits & MutableAccountConfig::kDndStartTimeBit) into.setDndStartTime(from.dndStartTime());
    if (bits & MutableAccountConfig::kDndDurationBit) into.setDndDuration(from.dndDuration());
    if (bits & MutableAccountConfig::kTimeZoneBit) into.setTimeZone(from.timeZone());
    if (bits & MutableAccountConfig::kShowBadgeBit) into.setShowBadge(from.showBadge());
    // This asks `into` and not `from`, so changes pending on `into` before the call would count
    // too; the caller passes a fresh copy.
    return into.changeBits() != 0;
}

// Called from database completions, which may run off the main thread. The weak pointer is locked
// only once the posted work runs, so the task can go away while the post waits.
template <class Task>
void completeOnMain(const std::weak_ptr<Task>& weak, ErrorPtr error) {
    postToMain([weak, error] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

}  // namespace

DownloadConfigTask::DownloadConfigTask(std::shared_ptr<SDKContext> context, const std::string& accountKey)
    : BizBaseTask(std::move(context), accountKey) {}

void DownloadConfigTask::process() {
    // Checked before the request, since an answer could not be stored without a database.
    if (!GetContext()) {
        complete(std::make_shared<Error>(kLocalFailure, kNoDatabase, false));
        return;
    }
    auto request = std::make_shared<ApiGetPushSettingRequest>(KeyChainDeviceId());
    std::weak_ptr<DownloadConfigTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        // The cast gives null for a response of another type, which `ProcessResponse` reports as a
        // failure.
        if (auto self = weak.lock()) self->ProcessResponse(std::dynamic_pointer_cast<ApiGetPushSettingResponse>(response));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(configAnswerError(response));
    };
    sendRequest(request);
}

void DownloadConfigTask::ProcessResponse(const std::shared_ptr<ApiGetPushSettingResponse>& answer) {
    // Without a settings object the answer says nothing about the settings:
    // writing it would reset them to defaults.
    if (!answer || !answer->deviceSet) {
        complete(std::make_shared<Error>(kLocalFailure, "the settings answer carries no data object", false));
        return;
    }
    auto database = GetContext();
    if (!database) {
        complete(std::make_shared<Error>(kLocalFailure, kNoDatabase, false));
        return;
    }
    std::weak_ptr<DownloadConfigTask> weak = weak_from_this();
    // The queued job does not keep the database alive; it locks this pointer when it runs and
    // rolls back if the database is gone.
    std::weak_ptr<gem::Context> weakDatabase = database;
    database->executeWrite(
        [answer, weakDatabase](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                               gem::TransactionCompletion&) {
            auto database = weakDatabase.lock();
            if (!database) {
                rollback = true;
                return;
            }
            const auto rows = AccountConfig::allObjects(c);
            const bool insert = rows.empty();
            // A new row must be bound to the database; an existing one is edited through a copy,
            // so columns not set below keep their values.
            auto row = insert ? std::make_shared<MutableAccountConfig>(database) : rows.front()->mutableCopy();
            const PushSetting& set = *answer->deviceSet;
            row->setEnablePush(set.enablePush);
            row->setEnablePushDnd(set.enablePushDnd);
            // The row keeps the hour in the user's own zone, as the user set it:
            // stored as sent, it would come back moved by the zones' difference.
            row->setDndStartTime(set.hasDndStartTime ? ServiceDndHourToLocal(set.dndStartTime, set.timeZone) : 0);
            row->setDndDuration(set.dndDuration);
            row->setTimeZone(set.timeZone);
            row->setShowBadge(set.showBadge);
            for (const auto& folderSet : answer->userFolderSet) {
                // The service's folder type is translated first because the lookup matches on id
                // and local type together.
                const int32_t type = LocalFolderTypeFromServerType(folderSet->folderType);
                auto folder = GetFolderWithFolderIdAndType(c, folderSet->folderId, type);
                // A folder this database does not know is skipped without failing the rest.
                if (!folder) continue;
                auto changed = folder->mutableCopy();
                changed->setShouldPush(folderSet->shouldPush);
                // Rolling back undoes the flags already written: if the third folder fails, the
                // first two revert and the settings row is never reached.
                if (!changed->updateObject(c)) {
                    rollback = true;
                    return;
                }
            }
            if (!(insert ? row->insertObject(c) : row->updateObject(c))) rollback = true;
        },
        [weak](const gem::TransactionResult& result) {
            completeOnMain(weak, result.committed() ? nullptr : configWriteError(result));
        });
}

UploadConfigTask::UploadConfigTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                   const std::shared_ptr<MutableAccountConfig>& row)
    : BizBaseTask(std::move(context), accountKey), row(row ? row->mutableCopy() : nullptr) {}

void UploadConfigTask::process() {
    auto database = GetContext();
    if (!database || !row) {
        complete(std::make_shared<Error>(kLocalFailure, database ? "no settings row to upload" : kNoDatabase, false));
        return;
    }
    std::weak_ptr<UploadConfigTask> weak = weak_from_this();
    const bool queued = database->executeRead([weak](const std::shared_ptr<gem::ReadConnection>& c) {
        auto folders = GetMailFolders(c);
        postToMain([weak, folders = std::move(folders)] {
            if (auto self = weak.lock()) self->UpdateWithFolders(folders);
        });
    });
    // When the read is not queued, no callback will follow, so the task has to be ended here.
    if (!queued) complete(std::make_shared<Error>(kLocalFailure, "the mail folders could not be read", false));
}

void UploadConfigTask::UpdateWithFolders(const std::vector<std::shared_ptr<Folder>>& folders) {
    std::vector<std::shared_ptr<FolderSetting>> settings;
    for (const auto& folder : folders) {
        // With three folders of which one is local, two settings are sent. An empty list still
        // sends the row's own settings.
        if (folder && !folder->isLocalFolder()) settings.push_back(std::make_shared<FolderSetting>(folder));
    }
    auto request =
        std::make_shared<ApiUpdatePushSettingRequest>(std::make_shared<PushSetting>(row), std::move(settings),
                                                      KeyChainDeviceId());
    std::weak_ptr<UploadConfigTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>&) {
        // Storing waits for this point so that a refused upload leaves the stored row as it was.
        if (auto self = weak.lock()) self->storeRow();
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->complete(configAnswerError(response));
    };
    sendRequest(request);
}

void UploadConfigTask::storeRow() {
    auto database = GetContext();
    std::weak_ptr<UploadConfigTask> weak = weak_from_this();
    if (!database) {
        complete(std::make_shared<Error>(kLocalFailure, kNoDatabase, false));
        return;
    }
    // The job shares ownership of the row, so the accepted settings are still written if the task
    // is released meanwhile; only the completion is dropped.
    auto stored = row;
    std::weak_ptr<gem::Context> weakDatabase = database;
    database->executeWrite(
        [stored, weakDatabase](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                               gem::TransactionCompletion&) {
            // A row id of 0 marks a row not yet stored.
            if (stored->rid() == 0) {
                // Settings made before any row was stored: kept as the
                // table's one row, or the device would show defaults while
                // the service holds what the user set. Left unwritten, as an
                // unbound row would be, the next restart shows stale values
                // and the next change uploads them over the service's.
                const auto rows = AccountConfig::allObjects(c);
                if (rows.empty()) {
                    stored->addToContext(weakDatabase.lock());
                    // Binding should have given the row an id; if it is still 0, or the insert
                    // fails, the job rolls back and the task ends with an error.
                    if (stored->rid() == 0 || !stored->insertObject(c)) rollback = true;
                    return;
                }
                // A row is there already (an earlier upload of the same
                // unbound settings, a download, another kit's columns): it
                // takes the push columns this upload sent and keeps the rest.
                auto into = rows.front()->mutableCopy();
                // With no push column changed, the update is skipped and the job still commits, so
                // the upload counts as a success.
                if (copyPushColumns(*stored, *into) && !into->updateObject(c)) rollback = true;
                return;
            }
            // Only the folders' flags went up: the row has nothing new to
            // store, which is no failure of the upload.
            if (stored->changeBits() == 0) return;
            if (!stored->updateObject(c)) rollback = true;
        },
        [weak](const gem::TransactionResult& result) {
            completeOnMain(weak, result.committed() ? nullptr : configWriteError(result));
        });
}

}  // namespace wan
