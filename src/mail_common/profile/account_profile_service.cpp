#include "src/mail_common/profile/account_profile_service.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "account_profile.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/profile/profile_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kAccountProfileServiceModule = "AccountProfileService";

std::shared_ptr<SyncDispatcher> profileDispatcher() {
    if (auto root = SDKRoot::Process()) return SyncDispatcher::GetInstance(root.get());
    return SyncDispatcher::GetInstance(SDKContext::sharedInstance()->root());
}

void post(const char* name, const json11::Json::object& userInfo) {
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(name, userInfo);
}

// The one answer of a profile sync: the caller's callback and the notices.
void finish(const std::weak_ptr<AccountProfileService>& weak, const std::string& email,
            const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, bool success, int64_t code,
            const std::string& message) {
    if (success) post(AccountProfileService::kSelfFolderRefreshed, {});
    LogInfo(kAccountProfileServiceModule, "DoSync_complete", "", "sync service callback (code:%d, msg:%s)", static_cast<int>(code),
            LogSafeText(message).c_str());
    if (callback) {
        if (success) {
            callback->call(0, "", "");
        } else {
            callback->call(code, message, "");
        }
    }
    if (!weak.expired()) {
        // The notice says what the callback heard: a success is 0 also when
        // the engine reported it as "nothing new" (1), which set-up would
        // otherwise hand its callers as a failure.
        const int64_t told = success ? 0 : code;
        post(AccountProfileService::kProfileRefreshed, {{"account", email},
                                                        {"code", json11::Json(static_cast<long long>(told))},
                                                        {"msg", success ? std::string() : message}});
    }
}

}  // namespace

void AccountPersistentService::ClearTables(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    AccountProfile::deleteWithCondition("1=1", connection);
}

std::shared_ptr<AccountProfileService> AccountProfileService::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<AccountProfileService>(user->pool()->Get(kUserSlotAccountProfileService));
}

AccountProfileService::AccountProfileService(std::shared_ptr<Account> account) : account_(std::move(account)) {}

std::string AccountProfileService::GetName() { return account_ ? account_->email() : std::string(); }

void AccountProfileService::DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                                   const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    const std::string email = GetName();
    if (auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load()) {
        if (auto thread = threads->current_thread()) {
            LogInfo(kAccountProfileServiceModule, "DoSync", "", "user(%s) sync profile on thread %s", email.c_str(),
                    thread->name().c_str());
        }
    }
    std::weak_ptr<AccountProfileService> weak = weak_from_this();
    auto database = SDKContext::sharedInstance()->GetContext(email);
    if (!database) {
        finish(weak, email, callback, false, kNoDatabaseErrorCode, "the account's user database is not open");
        return;
    }
    SyncServiceV1::ParentList parents;
    for (const auto& folder : folders) {
        auto parent = std::make_shared<FolderSyncEntity>();
        parent->InitWithFolder(folder);
        parents.push_back(parent);
    }
    if (parents.empty()) {
        // Nothing to sync is a sync that succeeded; it is told as any other.
        finish(weak, email, callback, true, 0, "");
        return;
    }
    // The engine reports once per parent (or once for a request that
    // failed as a whole); the caller hears once, after the last of them.
    struct Pass {
        size_t remaining = 0;
        bool answered = false;
        bool failed = false;
        int64_t code = 0;
        std::string message;
    };
    auto pass = std::make_shared<Pass>();
    pass->remaining = parents.size();
    auto completion = [weak, email, callback, pass](bool success, int32_t code, const std::string& message,
                                                    const SyncEntityList&, bool willContinue) {
        if (willContinue || pass->answered) return;
        if (!success && !pass->failed) {
            pass->failed = true;
            // A failed parent reports code 0 with the service's error code
            // as its text; the caller hears that code (1 when it is none).
            pass->code = code != 0 ? code : std::max<int64_t>(1, std::strtoll(message.c_str(), nullptr, 10));
            pass->message = message;
        }
        // A failed request carries a code, or (an answer without results)
        // no code and no text; a failed parent always has a text.
        const bool wholeRequestFailed = !success && (code != 0 || message.empty());
        if (--pass->remaining > 0 && !wholeRequestFailed) return;
        pass->answered = true;
        finish(weak, email, callback, !pass->failed, pass->failed ? pass->code : code,
               pass->failed ? pass->message : message);
    };
    GetSyncService<SyncServiceV1>(email, database)
        ->SyncItemsInParents(parents, 0, ProfileSyncEntity::kItemType, completion, kWindowSize, 0);
}

void AccountProfileServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return;
    auto service = std::make_shared<AccountProfileService>(user->account());
    user->pool()->Set(service);
    if (auto sync = profileDispatcher()) sync->RegisterSyncWorker(SyncDispatcher::kWorkerAccountProfile, service);
}

void AccountProfileServiceFactory::ReleaseService(User& user) {
    if (auto sync = profileDispatcher()) sync->UnregisterSyncWorker(SyncDispatcher::kWorkerAccountProfile, user.email());
}

}  // namespace wan
