#include "src/mail/task/load_more_mails_task.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "account.h"
#include "driver/event/notification_center.h"
#include "gem/context.h"
#include "src/mail/codec/mail_sync_entity.h"
#include "src/mail/folder/mail_folder_sync_entity.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

LoadMoreMailsTask::LoadMoreMailsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                     std::vector<std::shared_ptr<Folder>> folders)
    : BizBaseTask(std::move(context), std::move(account)), folders_(std::move(folders)) {}

void LoadMoreMailsTask::process() {
    std::weak_ptr<LoadMoreMailsTask> weak = weak_from_this();
    auto database = GetContext();
    std::vector<uint64_t> rids;
    for (const auto& folder : folders_) {
        if (folder) rids.push_back(folder->rid());
    }
    auto toMain = [weak](std::vector<std::shared_ptr<Folder>> fresh) {
        postToMain([weak, fresh = std::move(fresh)] {
            if (auto self = weak.lock()) self->LoadMoreInFolders(fresh);
        });
    };
    if (!database) return toMain({});
    const bool queued = database->executeRead([weak, rids, toMain](const std::shared_ptr<gem::ReadConnection>& c) {
        if (weak.expired()) return;
        std::vector<std::shared_ptr<Folder>> fresh;
        for (uint64_t rid : rids) {
            if (auto row = Folder::objectWithRID(rid, c)) fresh.push_back(std::move(row));
        }
        toMain(std::move(fresh));
    });
    if (!queued) toMain({});
}

void LoadMoreMailsTask::LoadMoreInFolders(const std::vector<std::shared_ptr<Folder>>& folders) {
    SyncServiceV1::ParentList parents;
    for (const auto& folder : folders) {
        auto entity = std::make_shared<MailFolderSyncEntity>();
        entity->InitWithFolder(folder);
        entity->setGetSentStatus(false);
        parents.push_back(std::move(entity));
    }
    if (parents.empty()) return complete(std::make_shared<Error>(kNoFolderCode, std::string(), false));
    auto database = GetContext();
    auto service = database ? GetSyncService<SyncServiceV1>(accountKey, database) : nullptr;
    if (!service) return complete(std::make_shared<Error>(kNotAppliedCode, "no sync service for the account", false));
    const int32_t window = zorvel::Singleton<SDKConfigData>::sharedInstance()->loadMorePageSize();
    const std::string email = account ? account->email() : accountKey;
    pendingReports_ = parents.size();
    std::weak_ptr<LoadMoreMailsTask> weak = weak_from_this();
    auto report = [weak, email](bool success, int32_t code, const std::string& message,
                                const SyncEntityList& entities, bool) {
        auto self = weak.lock();
        if (!self || self->done_) return;
        // A failed request answers once for all its parents (with a code, or
        // with neither code nor text for an answer without results); anything
        // else is one parent's report.
        const bool wholeRequest = !success && (code != 0 || message.empty());
        const size_t answered =
            wholeRequest ? std::min<size_t>(SyncServiceV1::kParentsPerRequest, self->pendingReports_) : 1;
        self->pendingReports_ -= std::min(answered, self->pendingReports_);
        if (!success && !self->firstError_) {
            // Code 0 with a failure is an answer that could not be applied.
            self->firstError_ = code != 0 ? std::make_shared<Error>(code, message, true)
                                          : std::make_shared<Error>(kNotAppliedCode, message, false);
        }
        json11::Json::array items;
        for (const auto& entity : entities) {
            auto mail = std::dynamic_pointer_cast<MailSyncEntity>(entity);
            items.emplace_back(mail ? mail->itemID() : std::string());
        }
        if (self->pendingReports_ == 0) {
            self->done_ = true;
            self->complete(self->firstError_);
        }
        if (auto center = NotificationCenter::defaultCenter()) {
            center->postNotification(kFinishedNotice, {{"items", items}, {"email", email}});
        }
    };
    service->SyncItemsInParents(parents, kLoadMoreFilter, MailSyncEntity::kItemType, report, window, 0);
}

}  // namespace wan
