// The mail root's construction, mailbox state, folder look-ups, address
// search and avatars. Set-up and folder-list health are in
// mail_root_setup.cpp, the profile steps in mail_root_profile.cpp.
#include "src/mail_common/root/mail_root.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "account.h"
#include "driver/cache/cache_center.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/push/push_config.h"
#include "src/mail_common/root/address_entry_search.h"
#include "src/mail_common/root/avatar_download.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kMailCacheName = "mail";

struct SignaturesSeam {
    std::mutex mutex;
    MailRoot::SignaturesMaker maker;
};

SignaturesSeam& signaturesSeam() {
    static SignaturesSeam* seam = new SignaturesSeam();
    return *seam;
}

struct LookAgainDelays {
    std::mutex mutex;
    double first = MailRoot::kLookAgainSeconds;
    double cap = MailRoot::kLookAgainCapSeconds;
};

LookAgainDelays& lookAgainDelays() {
    static LookAgainDelays* delays = new LookAgainDelays();
    return *delays;
}

double lookAgainFirst() {
    auto& d = lookAgainDelays();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.first;
}

double lookAgainCap() {
    auto& d = lookAgainDelays();
    std::lock_guard<std::mutex> lock(d.mutex);
    return std::max(d.first, d.cap);
}

}  // namespace

void MailRoot::SetLookAgainDelays(double firstSeconds, double capSeconds) {
    auto& d = lookAgainDelays();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.first = firstSeconds > 0 ? firstSeconds : kLookAgainSeconds;
    d.cap = capSeconds > 0 ? capSeconds : kLookAgainCapSeconds;
}

void MailRoot::SetSignaturesMaker(SignaturesMaker maker) {
    auto& seam = signaturesSeam();
    std::lock_guard<std::mutex> lock(seam.mutex);
    seam.maker = std::move(maker);
}

MailRoot::MailRoot(std::shared_ptr<User> user)
    : user_(std::move(user)),
      context_(SDKContext::sharedInstance()),
      email_(user_ ? user_->email() : std::string()),
      search_(std::make_shared<AddressEntrySearch>()),
      avatars_(std::make_shared<AvatarDownload>(context_, user_ ? user_->account() : nullptr)),
      lookAgainFirst_(lookAgainFirst()),
      lookAgainCap_(lookAgainCap()),
      lookAgainDelay_(lookAgainFirst_),
      profileAgainDelay_(lookAgainFirst_) {}

MailRoot::~MailRoot() {
    // The account's sync services are dropped when its user is released
    // (CommonBizFactory::ReleaseService), not here: a root that outlives the
    // release would drop the services of the address's next login.
    NotificationCenter::RegistrationPtr observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        observer = std::move(profileObserver_);
    }
    if (observer) {
        if (auto center = NotificationCenter::defaultCenter()) center->removeObserver(observer);
    }
    CancelLookAgain();
    CancelTimer(profileAgainTimer_);
    // Nobody is left to finish what these callers wait for.
    SetupRun run = std::move(setupWaiters_);
    Waiters waiting = std::move(folderSyncWaiters_);
    if (!run && waiting.empty()) return;
    postToMain([run, waiting] {
        AnswerRun(run, kErrorCanceled, "the account's mail root was released", Error::kDomain);
        for (const auto& callback : waiting) {
            if (callback) callback->call(kErrorCanceled, "the account's mail root was released", Error::kDomain);
        }
    });
}

std::shared_ptr<Account> MailRoot::currentAccount() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (currentAccount_) return currentAccount_;
    }
    return user_ ? user_->account() : nullptr;
}

std::shared_ptr<FolderCache> MailRoot::folderCache() const { return FolderCache::GetInstance(user_); }

void MailRoot::AddFolderListener(const std::weak_ptr<IFolderListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    folderListeners_.push_back(listener);
}

std::vector<std::shared_ptr<IFolderListener>> MailRoot::liveListeners() {
    std::vector<std::shared_ptr<IFolderListener>> live;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& weak : folderListeners_) {
        if (auto listener = weak.lock()) live.push_back(std::move(listener));
    }
    return live;
}

void MailRoot::AddAddressEntrySearchSource(const std::shared_ptr<AddressEntrySearchSource>& source) {
    search_->AddAddressEntrySearchSource(source);
}

std::shared_ptr<zorvel_gen::Signatures> MailRoot::allSignatures() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (signatures_) return signatures_;
    SignaturesMaker maker;
    {
        auto& seam = signaturesSeam();
        std::lock_guard<std::mutex> seamLock(seam.mutex);
        maker = seam.maker;
    }
    if (maker && user_) signatures_ = maker(user_->account());
    return signatures_;
}

std::shared_ptr<zorvel_gen::PushConfiguration> MailRoot::pushSetting() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!pushConfig_ && user_) pushConfig_ = std::make_shared<PushConfig>(context_, user_->account());
    return pushConfig_;
}

void MailRoot::setMailboxName(const std::string& name) {
    auto row = currentAccount();
    if (!row) return;
    auto named = row->mutableCopy();
    named->setMailboxName(name);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        currentAccount_ = named;
    }
    if (auto source = MailboxDataSource::GetInstance(context_)) source->UpdateMailboxName(named->email(), name);
}

std::string MailRoot::mailboxName() {
    auto row = currentAccount();
    return row ? row->mailboxName() : std::string();
}

int32_t MailRoot::unreadCount() {
    auto row = currentAccount();
    return row ? row->unreadCount() : 0;
}

int32_t MailRoot::unreadCountSinceLastVisited() {
    auto row = currentAccount();
    return row ? row->unreadCountSinceLastVisit() : 0;
}

void MailRoot::SetLocalStorePath(const std::string& path) {
    if (path.empty()) return;
    auto caches = CacheCenter::sharedInstance();
    caches->RemoveCache(kMailCacheName, email_);
    caches->GetCache(kMailCacheName, email_, path);
}

MailRoot::FolderItemPtr MailRoot::GetFolderByEntryId(const std::string& entryId) {
    const char* text = entryId.c_str();
    char* end = nullptr;
    errno = 0;
    const long long rid = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE) return nullptr;
    auto cache = folderCache();
    return cache ? cache->folderWithRid(rid) : nullptr;
}

MailRoot::FolderItemPtr MailRoot::GetFolderByIdAndType(const std::string& folderId, int32_t type) {
    auto cache = folderCache();
    if (!cache) return nullptr;
    return cache->folderWithFolderId(type == -1 ? folderId : folderId + "-" + std::to_string(type));
}

MailRoot::FolderItemPtr MailRoot::GetAnyFolderByType(int32_t type) {
    auto cache = folderCache();
    return cache ? cache->folderWithType(type) : nullptr;
}

std::vector<MailRoot::FolderItemPtr> MailRoot::FoldersWithPushAbility() {
    std::vector<FolderItemPtr> folders;
    if (auto cache = folderCache()) {
        cache->enumerateFolders([&](const std::shared_ptr<FolderItem>& item) {
            if (item->is_local()) return;
            const int32_t type = item->folder_type();
            if (type == kLocalFolderUserMail || type == kLocalFolderInbox) folders.push_back(item);
        });
    }
    return folders;
}

std::vector<MailRoot::FolderItemPtr> MailRoot::FoldersWithPush(bool includeInbox) {
    std::vector<FolderItemPtr> folders;
    if (auto cache = folderCache()) {
        cache->enumerateFolders([&](const std::shared_ptr<FolderItem>& item) {
            if (item->is_local()) return;
            const int32_t type = item->folder_type();
            const bool push = item->should_push();
            if ((type == kLocalFolderUserMail && push) || (type == kLocalFolderInbox && (includeInbox || push))) {
                folders.push_back(item);
            }
        });
    }
    return folders;
}

void MailRoot::Weekup() {
    auto cache = folderCache();
    if (!cache) return;
    cache->enumerateFolders([](const std::shared_ptr<FolderItem>& item) {
        if (!item->is_local()) item->Sync(nullptr);
    });
}

std::shared_ptr<zorvel_gen::ICancel> MailRoot::SearchAddressEntries(
    const std::string& keyword, const std::unordered_set<std::string>& exclude,
    const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) {
    return search_->SearchAddressEntries(keyword, exclude, callback);
}

std::string MailRoot::GetAvatarURL(const std::string& email, int32_t avatarSpec,
                                   zorvel_gen::AvatarQulity quality) {
    return avatars_->GetAvatarURL(email, avatarSpec, quality);
}

std::shared_ptr<zorvel_gen::ICancel> MailRoot::DownloadAvatar(const std::string& email, int32_t avatarSpec,
                                                              zorvel_gen::AvatarQulity quality,
                                                              const std::shared_ptr<zorvel_gen::DataCallback>& callback,
                                                              const Callback& failback) {
    return avatars_->DownloadAvatar(email, avatarSpec, quality, callback, failback);
}

void MailRoot::OnMailboxChanged(const std::string& email, int32_t kind) {
    if (email != email_) return;
    auto source = MailboxDataSource::GetInstance(context_);
    if (!source) return;
    std::weak_ptr<MailRoot> weak = weak_from_this();
    source->QueryMailboxInfo(email, [weak, kind](const std::shared_ptr<Account>& row) {
        auto self = weak.lock();
        if (!self || !row) return;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->currentAccount_ = row;
        }
        if (kind != MailboxDataSource::kUnreadCountsChanged) return;
        if (auto center = NotificationCenter::defaultCenter()) {
            center->postNotification(kMailboxUnreadCountChanged, {{"email", row->email()}});
        }
    });
}

}  // namespace wan
