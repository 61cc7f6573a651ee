/*
 * Turns the rows of a live folder list into look-up maps and swaps them in as one snapshot. Setup
 * publishes a new list, attaches this object as its delegate and starts it; the list's notices
 * reach Rebuild, which filters, indexes and sorts the rows. Look-ups copy the snapshot pointer and
 * search it after the lock is released. The end-of-sync handler and Rebuild share
 * fullSyncPending_: the first sets it, the next accepted rebuild takes it. Setup needs an object
 * already owned by a shared_ptr, because it calls shared_from_this.
 */
#include "src/mail_common/folder/folder_cache.h"

#include <algorithm>
#include <utility>

#include "driver/util/log_line.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kFolderCacheModule = "FolderCache";
constexpr int32_t kFlaggedFolderType = 2;

// A missing notice or a missing "account" entry gives the empty string, which both full-sync
// handlers ignore.
std::string accountOf(const std::shared_ptr<Notification>& notification) {
    if (!notification) return std::string();
    auto it = notification->userInfo.find("account");
    return it == notification->userInfo.end() ? std::string() : it->second.string_value();
}

}  // namespace

std::shared_ptr<FolderCache> FolderCache::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<FolderCache>(user->pool()->Get(kUserSlotFolderCache));
}

FolderCache::FolderCache(std::shared_ptr<User> user)
    : user_(std::move(user)), email_(user_ ? user_->email() : std::string()), indexes_(std::make_shared<Indexes>()) {}

FolderCache::~FolderCache() { StopObserving(); }

void FolderCache::Setup() {
    auto model = std::make_shared<FolderModel>(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The list is published before it is started, because Rebuild drops notices from a list
        // that is not model_.
        model_ = model;
    }
    auto database = SDKContext::sharedInstance()->GetContext(email_);
    model->addDelegate(shared_from_this());
    if (database) {
        // The filter's 2 is the value of kFlaggedFolderType, which Rebuild tests again; a change
        // to one has to be made to the other.
        model->setup(database, "type <> 2", "", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(), true);
    } else {
        LogWarning(kFolderCacheModule, "Setup", "", "no database for the user; the cache stays empty");
    }
    Observe();
}

void FolderCache::Reset() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        loaded_ = false;
        // The old snapshot is replaced, not cleared, so a look-up still holding it finishes on
        // intact maps.
        indexes_ = std::make_shared<Indexes>();
    }
    StopObserving();
    Setup();
}

void FolderCache::Observe() {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    // The observers hold weak pointers, so a registration does not keep the cache alive and a
    // notice after its destruction does nothing.
    std::weak_ptr<FolderCache> weak = weak_from_this();
    auto begin = center->addObserver(kForceFullSyncBegin, [weak](const std::shared_ptr<Notification>& n) {
        if (auto self = weak.lock()) self->OnFullSyncBegin(accountOf(n));
    });
    auto occured = center->addObserver(kForceFullSyncOccured, [weak](const std::shared_ptr<Notification>& n) {
        if (auto self = weak.lock()) self->OnFullSyncOccured(accountOf(n));
    });
    std::lock_guard<std::mutex> lock(mutex_);
    beginRegistration_ = std::move(begin);
    occuredRegistration_ = std::move(occured);
}

void FolderCache::StopObserving() {
    NotificationCenter::RegistrationPtr begin;
    NotificationCenter::RegistrationPtr occured;
    {
        // The registrations are taken out under the lock, but the notification center is called
        // after it is released, so no center call is made while mutex_ is held.
        std::lock_guard<std::mutex> lock(mutex_);
        begin = std::move(beginRegistration_);
        occured = std::move(occuredRegistration_);
    }
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    if (begin) center->removeObserver(begin);
    if (occured) center->removeObserver(occured);
}

std::shared_ptr<FolderCache::FolderModel> FolderCache::model() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return model_;
}

void FolderCache::OnFullSyncBegin(const std::string& account) {
    // The empty test matters for a cache built without a user: its email_ is empty too and would
    // otherwise match a notice that names no account.
    if (account.empty() || account != email_) return;
    if (auto list = model()) list->engine()->pause();
}

void FolderCache::OnFullSyncOccured(const std::string& account) {
    if (account.empty() || account != email_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The flag is set before the list resumes, so that a rebuild caused by the resume already
        // finds it and announces the end of the sync.
        fullSyncPending_ = true;
    }
    if (auto list = model()) list->engine()->resume(true);
}

void FolderCache::acdModelDidChangeContent(acd::Model* model) { Rebuild(model, "acdModelDidChangeContent"); }

void FolderCache::acdModelReset(acd::Model* model) { Rebuild(model, "acdModelReset"); }

void FolderCache::Rebuild(acd::Model* model, const char* point) {
    // A notice of a list replaced by Reset still in flight must not fill the
    // cache with the old list's rows.
    if (!model || model != this->model().get()) return;

    auto fresh = std::make_shared<Indexes>();
    const uint32_t count = model->numberOfObjects();
    for (uint32_t i = 0; i < count; ++i) {
        auto row = std::dynamic_pointer_cast<Folder>(model->objectAtACDIP(makeACDIP(0, i)).objectValue());
        // A row that is not a Folder casts to null and is skipped together with space folders and
        // the flagged folder.
        if (!row || row->spaceRID() != 0 || row->type() == kFlaggedFolderType) continue;
        auto item = std::make_shared<FolderItem>(user_, row, false);
        // emplace keeps the first item of a row id, and the vector takes the item just when the
        // map did, so a repeated row cannot be enumerated twice.
        if (fresh->byRid.emplace(static_cast<int64_t>(row->rid()), item).second) fresh->ridOrder.push_back(item);
        fresh->byFolderId.emplace(row->folderID(), item);
        // A folder "5" of type 1 is stored under "5" and "5-1". If a later row has the same id
        // with type 8, "5" still finds the first one, while "5-8" finds the second.
        fresh->byFolderId.emplace(row->folderID() + "-" + std::to_string(row->type()), item);
        fresh->byType.emplace(row->type(), item);
    }
    // Sorting comes after the maps are filled, so byType has already kept the first folder of each
    // type in list order, not the one with the lowest row id.
    std::sort(fresh->ridOrder.begin(), fresh->ridOrder.end(),
              [](const ItemPtr& a, const ItemPtr& b) { return a->folderRid() < b->folderRid(); });

    bool announce = false;
    std::function<void()> callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        indexes_ = std::move(fresh);
        announce = fullSyncPending_;
        fullSyncPending_ = false;
        // The callback is copied so it can run unlocked: one that looks up a folder takes mutex_
        // again, and a std::mutex must not be locked twice by the same thread.
        callback = changeCallback_;
    }
    if (announce) {
        if (auto center = NotificationCenter::defaultCenter()) {
            center->postNotification(kFolderFullSync, {{"account", email_}});
        }
    }
    LogInfo(kFolderCacheModule, point, "", "%s", "");
    if (callback) callback();
    std::lock_guard<std::mutex> lock(mutex_);
    // Set after the callback has returned, so loaded() still answers false inside the callback of
    // the first rebuild after construction or Reset.
    loaded_ = true;
}

void FolderCache::setChangeCallback(std::function<void()> callback) {
    bool callNow = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        changeCallback_ = callback;
        callNow = loaded_;
    }
    // This immediate call runs on the caller's thread, again with the lock released.
    if (callNow && callback) callback();
}

std::shared_ptr<const FolderCache::Indexes> FolderCache::indexes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return indexes_;
}

bool FolderCache::loaded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return loaded_;
}

FolderCache::ItemPtr FolderCache::folderWithRid(int64_t rid) {
    auto snapshot = indexes();
    auto it = snapshot->byRid.find(rid);
    return it == snapshot->byRid.end() ? nullptr : it->second;
}

FolderCache::ItemPtr FolderCache::folderWithFolderId(const std::string& key) {
    auto snapshot = indexes();
    auto it = snapshot->byFolderId.find(key);
    return it == snapshot->byFolderId.end() ? nullptr : it->second;
}

FolderCache::ItemPtr FolderCache::folderWithType(int32_t type) {
    auto snapshot = indexes();
    auto it = snapshot->byType.find(type);
    return it == snapshot->byType.end() ? nullptr : it->second;
}

void FolderCache::enumerateFolders(const std::function<void(const ItemPtr&)>& function) {
    if (!function) return;
    auto snapshot = indexes();
    // Walks the snapshot taken above, so a rebuild or Reset during the walk neither changes the
    // order nor frees the items.
    for (const auto& item : snapshot->ridOrder) function(item);
}

}  // namespace wan
