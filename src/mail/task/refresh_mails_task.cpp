#include "src/mail/task/refresh_mails_task.h"

#include <unordered_set>
#include <utility>

#include "account.h"
#include "driver/event/notification_center.h"
#include "gem/context.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_common.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

RefreshMailsTask::RefreshMailsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                   std::vector<std::shared_ptr<Folder>> folders, bool sentStatus)
    : BizBaseTask(std::move(context), std::move(account)), folders_(std::move(folders)), sentStatus_(sentStatus) {}

void RefreshMailsTask::process() {
    std::weak_ptr<RefreshMailsTask> weak = weak_from_this();
    // Each folder by its row, and by its service id should the row be gone:
    // a full folder sync replaces every row (a new row id for the same
    // folder), and at sign-in two of them can run while the caller still
    // holds the rows of the first.
    std::vector<std::pair<uint64_t, std::string>> wanted;
    for (const auto& folder : folders_) {
        if (folder) wanted.emplace_back(folder->rid(), folder->folderID());
    }
    auto toMain = [weak](std::vector<std::shared_ptr<Folder>> kept) {
        postToMain([weak, kept = std::move(kept)] {
            if (auto self = weak.lock()) self->DoSyncInFolders(kept);
        });
    };
    auto database = GetContext();
    const bool queued = database && database->executeRead([weak, wanted, toMain](const std::shared_ptr<gem::ReadConnection>& c) {
        if (weak.expired()) return;
        // Folders deleted since the task was made, and local ones, have
        // nothing on the service.
        std::vector<std::shared_ptr<Folder>> kept;
        std::unordered_set<uint64_t> seen;
        for (const auto& [rid, folderID] : wanted) {
            auto row = Folder::objectWithRID(rid, c);
            if (!row && !folderID.empty()) row = GetFolderWithFolderId(c, folderID);
            if (row && !row->isLocalFolder() && seen.insert(row->rid()).second) kept.push_back(std::move(row));
        }
        toMain(std::move(kept));
    });
    // No open database (a sign-out closing it while the task waited): there
    // is nothing to sync into, which is a failure, not an empty pass.
    if (!queued) complete(std::make_shared<Error>(kNoServiceCode, "no database for the account", false));
}

void RefreshMailsTask::DoSyncInFolders(const std::vector<std::shared_ptr<Folder>>& folders) {
    if (folders.empty()) return complete(nullptr);
    SyncServiceV1::ParentList parents;
    for (const auto& folder : folders) {
        auto entity = std::make_shared<MailFolderSyncEntity>();
        entity->InitWithFolder(folder);
        entity->setGetSentStatus(sentStatus_);
        parents.push_back(std::move(entity));
    }
    auto database = GetContext();
    auto service = database ? GetSyncService<SyncServiceV1>(accountKey, database) : nullptr;
    if (!service) return complete(std::make_shared<Error>(kNoServiceCode, "no sync service for the account", false));

    // One call per request, each with its own count of parents, so that the
    // end of the pass is known exactly: reports do not say which request
    // they belong to, and a failed request answers once for all its parents.
    std::vector<SyncServiceV1::ParentList> requests;
    for (const auto& parent : parents) {
        if (requests.empty() || requests.back().size() == static_cast<size_t>(SyncServiceV1::kParentsPerRequest)) {
            requests.emplace_back();
        }
        requests.back().push_back(parent);
    }
    pendingRequests_ = requests.size();
    std::weak_ptr<RefreshMailsTask> weak = weak_from_this();
    for (const auto& chunk : requests) {
        auto request = std::make_shared<Request>();
        request->pending = chunk.size();
        service->SyncItemsInParents(
            chunk, kFilterType, MailSyncEntity::kItemType,
            [weak, request](bool success, int32_t code, const std::string& message, const SyncEntityList& entities,
                            bool more) {
                auto self = weak.lock();
                if (!self) return;
                std::vector<std::string> items;
                for (const auto& entity : entities) {
                    auto mail = std::dynamic_pointer_cast<MailSyncEntity>(entity);
                    items.push_back(mail ? mail->itemID() : std::string());
                }
                self->onResult(request, success, code, message, items, more);
            },
            kWindowSize, 0);
    }
}

void RefreshMailsTask::onResult(const std::shared_ptr<Request>& request, bool success, int32_t code,
                                const std::string& message, const std::vector<std::string>& items, bool more) {
    if (auto center = NotificationCenter::defaultCenter()) {
        json11::Json::array ids(items.begin(), items.end());
        center->postNotification(kFinishedNotice, {{"items", ids}, {"email", account ? account->email() : accountKey}});
        center->postNotification(kUnreadCountNotice, {});
    }
    if (ended_ || request->pending == 0) return;
    // A parent that failed without a code (a folder the service refused, an
    // answer dropped as stale or rolled back) is a failure of the task too.
    if (!success && !firstError_) {
        firstError_ = code != 0 ? std::make_shared<Error>(code, message, true)
                                : std::make_shared<Error>(kFolderFailedCode,
                                                          message.empty() ? kFolderFailedMessage : message, false);
    }
    if (SyncReportAnswersWholeRequest(success, code, message)) {
        request->pending = 0;
    } else if (!more) {
        --request->pending;
    }
    if (request->pending == 0 && --pendingRequests_ == 0) end();
}

void RefreshMailsTask::end() {
    ended_ = true;
    complete(firstError_);
}

void InstallRefreshMailsTask() {
    QuenRakAgentSeams::shared().refreshTask = [](const std::shared_ptr<Account>& account,
                                                 const std::vector<std::shared_ptr<Folder>>& folders,
                                                 bool sentStatus) -> std::shared_ptr<BizBaseTask> {
        return std::make_shared<RefreshMailsTask>(SDKContext::sharedInstance(), account, folders, sentStatus);
    };
}

}  // namespace wan
