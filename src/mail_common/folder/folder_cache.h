// `wan::FolderCache`: the per-user, in-memory index of the folders of the
// signed-in account's own mailbox (every Folder row outside a space, the
// flagged folder left out), found by row id, by service folder id (alone or
// as "<folderID>-<type>") and by type, without a database read.
//
// A live Folder list keeps it current: every content change or reset of the
// list rebuilds the indexes and then calls the change callback. Between
// "ForceFullSyncBegin" and "ForceFullSyncOccured" for the account the list is
// paused, so look-ups keep answering the items of the last rebuild; the
// rebuild after the end notice posts one "FODLER_FULL_SYNC".
//
// Threads: rebuilds and change-callback calls run on "main" (the list's
// delivery thread); look-ups may come from any thread. The three indexes are
// one immutable snapshot, replaced as a whole under a lock held only for the
// pointer swap, so a look-up sees either the old or the new indexes, never a
// rebuild in progress. The notice handlers run on the posting thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "acd/model_delegate.h"
#include "driver/event/notification_center.h"
#include "folder.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class FolderItem;
class User;

class FolderCache final : public acd::ModelDelegate,
                          public BaseObject,
                          public std::enable_shared_from_this<FolderCache> {
public:
    using FolderModel = acd::FilterSortSQLModel<Folder, Folder>;
    using ItemPtr = std::shared_ptr<FolderItem>;

    static constexpr const char* kForceFullSyncBegin = "ForceFullSyncBegin";
    static constexpr const char* kForceFullSyncOccured = "ForceFullSyncOccured";
    static constexpr const char* kFolderFullSync = "FODLER_FULL_SYNC";

    // The cache in slot 0 of the user's pool, or null.
    static std::shared_ptr<FolderCache> GetInstance(const std::shared_ptr<User>& user);

    explicit FolderCache(std::shared_ptr<User> user);
    ~FolderCache() override;

    // Makes the live list over the user's database and registers the two
    // full-sync observations. Without a registered database the cache stays
    // empty and unloaded (the observations are still made).
    void Setup();
    // Empties the cache at once, drops the observations and sets up again.
    void Reset();
    // Stores the callback; calls it at once when the cache is loaded.
    void setChangeCallback(std::function<void()> callback);

    ItemPtr folderWithRid(int64_t rid);
    // `key`: a service folder id, or "<folderID>-<type>".
    ItemPtr folderWithFolderId(const std::string& key);
    // The first folder of the type in list order.
    ItemPtr folderWithType(int32_t type);
    // Every cached item once, in row-id order.
    void enumerateFolders(const std::function<void(const ItemPtr&)>& function);
    bool loaded() const;

    // acd::ModelDelegate
    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;

    int32_t GetObjectID() override { return kUserSlotFolderCache; }

private:
    struct Indexes {
        std::unordered_map<std::string, ItemPtr> byFolderId;
        std::unordered_map<int64_t, ItemPtr> byRid;
        std::unordered_map<int32_t, ItemPtr> byType;
        std::vector<ItemPtr> ridOrder;
    };

    std::shared_ptr<const Indexes> indexes() const;
    void Rebuild(acd::Model* model, const char* point);
    void Observe();
    void StopObserving();
    void OnFullSyncBegin(const std::string& account);
    void OnFullSyncOccured(const std::string& account);
    std::shared_ptr<FolderModel> model() const;

    const std::shared_ptr<User> user_;
    const std::string email_;

    mutable std::mutex mutex_;  // guards the fields below; never held while a callback runs
    std::shared_ptr<const Indexes> indexes_;
    std::function<void()> changeCallback_;
    std::shared_ptr<FolderModel> model_;
    NotificationCenter::RegistrationPtr occuredRegistration_;
    NotificationCenter::RegistrationPtr beginRegistration_;
    bool loaded_ = false;
    bool fullSyncPending_ = false;
};

}  // namespace wan
