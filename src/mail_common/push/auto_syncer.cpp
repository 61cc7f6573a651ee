#include "src/mail_common/push/auto_syncer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/event/notification_center.h"
#include "src/mail_common/sync/sync_service_v1.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"

namespace wan {

namespace {

constexpr int32_t kKeepAlive = 100;
constexpr int32_t kFolderChanged = 800;
constexpr int32_t kFolderListChanged = 802;
constexpr int32_t kUploadLog = 910;
constexpr int32_t kPushWindowSize = 20;

std::mutex& refresherMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}

AutoSyncer::FolderRefresher& refresherSlot() {
    static auto* refresher = new AutoSyncer::FolderRefresher();
    return *refresher;
}

// The push type of a notification: its "type" text read as a decimal
// number (white space and a sign first); none when it holds no number or
// one outside the int range.
std::optional<int32_t> pushType(const json11::Json& notification) {
    const std::string text = notification["type"].string_value();
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

bool anyWithoutSyncKey(const SyncParentList& parents) {
    for (const auto& parent : parents) {
        if (parent && parent->SyncKey().empty()) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<AutoSyncBizContainer> AutoSyncBizContainer::GetInstance(ObjectPool* pool) {
    std::shared_ptr<SDKRoot> root;
    if (!pool) {
        root = SDKRoot::Process();
        pool = root.get();
    }
    if (!pool) return nullptr;
    return std::dynamic_pointer_cast<AutoSyncBizContainer>(pool->Get(kRootSlotAutoSyncBizContainer));
}

void AutoSyncBizContainer::AddAutoSyncBiz(const std::shared_ptr<IAutoSyncBiz>& biz) {
    if (!biz) return;
    std::lock_guard lock(mutex_);
    items_.push_back(biz);
}

std::vector<std::shared_ptr<IAutoSyncBiz>> AutoSyncBizContainer::items() const {
    std::lock_guard lock(mutex_);
    return items_;
}

void AutoSyncer::SetFolderRefresher(FolderRefresher refresher) {
    std::lock_guard lock(refresherMutex());
    refresherSlot() = std::move(refresher);
}

AutoSyncer::AutoSyncer(std::string email, std::shared_ptr<IPushService> pushService,
                       std::shared_ptr<SyncServiceV1> syncService)
    : email_(std::move(email)), pushService_(std::move(pushService)), syncService_(std::move(syncService)) {}

void AutoSyncer::RegisterBiz(const std::shared_ptr<IAutoSyncBiz>& biz, int32_t type) {
    if (biz) bizsByType_[type].push_back(biz);
}

void AutoSyncer::AddSystemInstruction(const std::shared_ptr<zorvel_gen::SystemInstruction>& instruction) {
    if (instruction) instructions_.push_back(instruction);
}

void AutoSyncer::Start() {
    if (pushService_) pushService_->Disconnect();
    zorvel::Logger::info("<Push> Connect Push Service~~~");
    if (pushService_) {
        pushService_->SetProcessor(weak_from_this());
        std::vector<std::shared_ptr<ISerializable>> folders;
        for (const auto& [type, bizs] : bizsByType_) {
            for (const auto& biz : bizs) {
                auto records = biz->GetShouldPushFolders(email_);
                folders.insert(folders.end(), records.begin(), records.end());
            }
        }
        pushService_->SetSubscribeFolders(folders);
        pushService_->Connect();
    }
    startMonitor();
}

void AutoSyncer::Stop() {
    if (pushService_) pushService_->Disconnect();
}

void AutoSyncer::OnDisconnect() {
    zorvel::Logger::info("<Push> Service on disconnect~~~~");
    Start();
}

void AutoSyncer::startMonitor() {
    // Timers are made and invalidated on "main" only.
    if (!onMainThread()) {
        std::weak_ptr<AutoSyncer> weak = weak_from_this();
        postToMain([weak] {
            if (auto self = weak.lock()) self->startMonitor();
        });
        return;
    }
    zorvel::Logger::info("<Push> reset auto syncer monitor");
    auto timer = zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
    if (!timer) return;
    if (monitorTimerId_ > 0) {
        timer->InvalidateTimer(monitorTimerId_);
        monitorTimerId_ = -1;
    }
    std::weak_ptr<AutoSyncer> weak = weak_from_this();
    monitorTimerId_ = timer->CreateTimer(kMonitorSeconds, false, [weak] {
        auto restart = [weak] {
            auto self = weak.lock();
            if (!self) return;
            self->monitorTimerId_ = -1;
            zorvel::Logger::info("<Push> restart auto syncer by monitor");
            self->OnDisconnect();
        };
        if (onMainThread()) {
            restart();
        } else {
            postToMain(restart);
        }
    });
}

void AutoSyncer::OnReceiveNotification(const json11::Json& notification) {
    if (notification.is_null()) return;
    const auto type = pushType(notification);
    const std::string master = notification["email"].string_value();
    startMonitor();
    // A line without a readable type says nothing to act on.
    if (!type) return;
    auto account = FindAccountByMaster(master);
    if (!account) return;
    switch (*type) {
        case kKeepAlive:
            return;
        case kFolderChanged:
            handleFolderPush(notification["data"], account);
            return;
        case kFolderListChanged:
            refreshFolders(account);
            return;
        case kUploadLog:
            UploadLogArchive();
            return;
        default:
            handleOtherType(*type, account);
            return;
    }
}

void AutoSyncer::handleFolderPush(const json11::Json& data, const std::shared_ptr<Account>& account) {
    const std::vector<json11::Json> folders = data["folders"].array_items();
    // A copy, so that the walk does not depend on the map while modules
    // start syncs from inside it.
    const auto bizs = bizsByType_[kFolderChanged];
    const std::string address = account->email();
    if (folders.empty()) {
        zorvel::Logger::warning("<Push> receive push, but no folders");
        for (const auto& biz : bizs) {
            auto parents = biz->GetPushableParents(address);
            if (!parents.empty()) DoSync(parents, biz);
        }
        return;
    }
    for (const auto& biz : bizs) {
        if (isBusy(biz->BizName())) {
            zorvel::Logger::info("<Push> skip this push, accumulate need refresh folders");
            AccumulateFolders(biz, folders);
            continue;
        }
        auto parents = biz->GetSyncParentsOnReceivedChanges(folders, address);
        if (!parents.empty()) DoSync(parents, biz);
    }
}

void AutoSyncer::refreshFolders(const std::shared_ptr<Account>& account) {
    FolderRefresher refresher;
    {
        std::lock_guard lock(refresherMutex());
        refresher = refresherSlot();
    }
    if (!refresher) return;
    refresher(
        account,
        [] { NotificationCenter::defaultCenter()->postNotification("FolderUnreadCountChanged", json11::Json::object{}); },
        [] {});
}

void AutoSyncer::handleOtherType(int32_t type, const std::shared_ptr<Account>& account) {
    auto cache = SDKRoot::GetUserCache();
    auto user = cache ? cache->GetUser(account->email(), false) : nullptr;
    if (!user) return;
    const auto bizs = bizsByType_[type];
    for (const auto& biz : bizs) biz->HandleOtherPushType(type, user);
}

void AutoSyncer::DoSync(const SyncParentList& parents, const std::shared_ptr<IAutoSyncBiz>& biz) {
    busyByBiz_[biz->BizName()] = true;
    hasFirstSyncParent_ = anyWithoutSyncKey(parents);
    syncThrough(parents, biz);
}

void AutoSyncer::syncThrough(const SyncParentList& parents, const std::shared_ptr<IAutoSyncBiz>& biz) {
    if (!syncService_) {
        // Nothing can sync: the module is idle again at once.
        OnBizSyncComplete(biz, {});
        return;
    }
    std::weak_ptr<AutoSyncer> weak = weak_from_this();
    auto completion = [weak, biz](bool, int32_t, const std::string&, const SyncEntityList& entities, bool) {
        // The sync services report on "main"; a report from anywhere else
        // is moved there before the module's state is touched.
        auto report = [weak, biz, entities] {
            if (auto self = weak.lock()) self->OnBizSyncComplete(biz, entities);
        };
        if (onMainThread()) {
            report();
        } else {
            postToMain(report);
        }
    };
    syncService_->SyncItemsInParents(parents, 0, biz->BizName(), completion, kPushWindowSize, 0);
}

void AutoSyncer::OnBizSyncComplete(const std::shared_ptr<IAutoSyncBiz>& biz, const SyncEntityList& entities) {
    busyByBiz_[biz->BizName()] = false;
    ComsumeAccumDataIfNeeded(biz);
    biz->OnPushSyncComplete(entities, email_, hasFirstSyncParent_);
}

void AutoSyncer::AccumulateFolders(const std::shared_ptr<IAutoSyncBiz>& biz, const std::vector<json11::Json>& folders) {
    auto found = accumulatedFolders_.find(biz->BizName());
    if (found == accumulatedFolders_.end()) {
        accumulatedFolders_[biz->BizName()] = folders;
        return;
    }
    auto& waiting = found->second;
    for (const auto& folder : folders) {
        const std::string id = folder["folderId"].string_value();
        bool known = false;
        for (const auto& entry : waiting) {
            if (entry["folderId"].string_value() == id) {
                known = true;
                break;
            }
        }
        if (!known) waiting.push_back(folder);
    }
}

void AutoSyncer::ComsumeAccumDataIfNeeded(const std::shared_ptr<IAutoSyncBiz>& biz) {
    const auto found = accumulatedFolders_.find(biz->BizName());
    if (found == accumulatedFolders_.end() || found->second.empty()) return;
    zorvel::Logger::info(
        zorvel::StringUtils::string_format("<Push> comsume accumulate push data (%s)", biz->BizName().c_str()));
    const std::vector<json11::Json> folders = found->second;
    auto parents = biz->GetSyncParentsOnReceivedChanges(folders, email_);
    accumulatedFolders_.erase(biz->BizName());
    hasFirstSyncParent_ = anyWithoutSyncKey(parents);
    if (parents.empty()) return;
    busyByBiz_[biz->BizName()] = true;
    syncThrough(parents, biz);
}

void AutoSyncer::UploadLogArchive() {
    if (!uploadThread_) {
        auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        if (!factory) return;
        uploadThread_ = factory->CreateThread("uploadLog", zorvel_gen::ThreadType::SERIAL);
        if (!uploadThread_) return;
    }
    std::weak_ptr<AutoSyncer> weak = weak_from_this();
    uploadThread_->DispatchAsync([weak] {
        const std::string path = zorvel::Logger::get_log_archive();
        if (path.empty()) return;
        postToMain([weak, path] {
            auto self = weak.lock();
            if (!self || self->instructions_.empty()) return;
            self->instructions_.front()->ExecuteInstruction(self->email_,
                                                            json11::Json(json11::Json::object{{"logFile", path}}).dump());
        });
    });
}

std::shared_ptr<Account> AutoSyncer::FindAccountByMaster(const std::string& address) {
    // A line that names nobody is for nobody: an empty address would match
    // every account without a master account.
    if (address.empty()) return nullptr;
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    auto module = entrance ? entrance->GetAccountModule() : nullptr;
    if (!module) return nullptr;
    for (const auto& account : module->getAllAccounts()) {
        if (account && account->masterAccount() == address) return account;
    }
    return nullptr;
}

bool AutoSyncer::isBusy(const std::string& bizName) const {
    const auto found = busyByBiz_.find(bizName);
    return found != busyByBiz_.end() && found->second;
}

std::vector<json11::Json> AutoSyncer::accumulatedFolders(const std::string& bizName) const {
    const auto found = accumulatedFolders_.find(bizName);
    return found == accumulatedFolders_.end() ? std::vector<json11::Json>() : found->second;
}

}  // namespace wan
