/*
 * Connects callers to two sources: the account's sync agent, found through the object pool, for
 * work on the service, and the account's database, found by email address, for reads. A successful
 * refresh goes to the listeners first, then empties the account's cache of folders by type, posts
 * the notice and last runs the caller's callback. Reads share one blocking helper and leave their
 * empty result in place when there is no database. One mutex covers the listener list and the
 * cache; it is not recursive, so it is released before outside code that may call back into the
 * module.
 */
#include "src/mail_common/folder/folder_module.h"

#include <unordered_set>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/util/log_line.h"
#include "gem/sql_query.h"
#include "driver/task/am_task_center.h"
#include "space.h"
#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/folder/folder_tasks.h"
#include "src/mail_common/folder/space_sync_entity.h"
#include "src/mail_common/sync/sync_registry.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

constexpr const char* kFolderModuleModule = "FolderModule";

void failWith(const zorvel_gen::FolderModule::FailureCallback& failure, int64_t code, const std::string& message) {
    if (failure) failure(std::make_shared<Error>(code, message, false));
}

std::string folderModuleCurrentZone() {
    // The provider is loaded once into a local, so the null check and the call see the same object
    // even if the holder's pointer is replaced in between.
    auto provider = zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider.load();
    return provider ? provider->CurrentSystemTimeZoneID() : std::string();
}

}  // namespace

std::shared_ptr<FolderModule> FolderModule::GetInstance(ObjectPool* pool) {
    // Declared outside the block because `pool` becomes a bare pointer into it; the shared pointer
    // has to live until the slot has been read.
    std::shared_ptr<SDKRoot> root;
    if (!pool) {
        root = SDKRoot::Process();
        pool = root.get();
    }
    if (!pool) return nullptr;
    return std::dynamic_pointer_cast<FolderModule>(pool->Get(kRootSlotFolderModule));
}

FolderModule::FolderModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

FolderModule::~FolderModule() = default;

std::shared_ptr<gem::Context> FolderModule::databaseOf(const AccountPtr& account) const {
    if (!account || !context_) return nullptr;
    return context_->GetContext(account->email());
}

bool FolderModule::readAndWait(const AccountPtr& account,
                               const std::function<void(const std::shared_ptr<gem::Connection>&)>& read) const {
    auto database = databaseOf(account);
    if (!database) {
        LogWarning(kFolderModuleModule, "read", "", "no database for the account");
        return false;
    }
    // The lambda may hold `read` by reference, and callers may capture their locals the same way,
    // because the call returns only after the job has run.
    return database->executeReadAndWait([&read](const std::shared_ptr<gem::ReadConnection>& c) { read(c); });
}

void FolderModule::AddFolderListener(const std::weak_ptr<IFolderListener>& listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
}

// Copies the listeners that are still alive, in the order they were added, into strong pointers: a
// listener cannot be destroyed between this check and its call, and the calls can be made without
// the lock. One added twice is called twice.
std::vector<std::shared_ptr<IFolderListener>> FolderModule::liveListeners() {
    std::vector<std::shared_ptr<IFolderListener>> live;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& weak : listeners_) {
        if (auto listener = weak.lock()) live.push_back(std::move(listener));
    }
    return live;
}

void FolderModule::ForgetFoldersOf(const std::string& email) {
    std::lock_guard<std::mutex> lock(mutex_);
    typeCache_.erase(email);
}

void FolderModule::OnRefreshSucceeded(const AccountPtr& account) {
    for (const auto& listener : liveListeners()) listener->OnFoldersSyncComplete(account);
    {
        // Dropped before the notice goes out, so an observer that looks up a folder by type in
        // response does not get a row cached before the refresh. The inner scope gives the lock
        // back first; an observer called on this thread would otherwise block on a mutex the
        // thread itself holds.
        std::lock_guard<std::mutex> lock(mutex_);
        typeCache_.erase(account->email());
    }
    if (auto center = NotificationCenter::defaultCenter()) {
        center->postNotification(kFolderUnreadCountChanged, json11::Json::object());
    }
}

std::shared_ptr<FolderSyncAgent> FolderModule::agentFor(const AccountPtr& account, const char* point,
                                                        const FailureCallback& failure) const {
    std::shared_ptr<FolderSyncAgent> agent;
    std::shared_ptr<SDKRoot> root = SDKRoot::Process();
    // The process root wins; the context's root serves only when there is none. `root` stays alive
    // through the look-up because `pool` is a bare pointer.
    ObjectPool* pool = root ? root.get() : (context_ ? context_->root() : nullptr);
    if (pool && account) {
        auto provider =
            std::dynamic_pointer_cast<FolderSyncAgentProvider>(pool->Get(kRootSlotFolderSyncAgentProvider));
        if (provider) agent = provider->GetSyncAgent(account);
    }
    if (!agent) {
        const int32_t protocol = account ? account->emailProtocolType() : -1;
        LogError(kFolderModuleModule, point, "", "sync agent not found for protocol(%d)", protocol);
        // The caller hears back: a refresh nobody answers would hold its
        // screen (or the push refresh) waiting for good.
        failWith(failure, kNoAgentErrorCode, FormatText("sync agent not found for protocol(%d)", protocol));
    }
    return agent;
}

// A null return after a failed agent look-up means `failure` has already been called. Otherwise
// the closure holds the module strongly, so listeners, cache and notice are handled even if others
// let go of it while the refresh runs.
std::shared_ptr<zorvel_gen::ICancel> FolderModule::refreshAllFolders(const AccountPtr& account,
                                                                     SuccessCallback success,
                                                                     FailureCallback failure) {
    LogInfo(kFolderModuleModule, "refreshAllFolders", "", "%s", "");
    auto agent = agentFor(account, "refreshAllFolders", failure);
    if (!agent) return nullptr;
    auto self = shared_from_this();
    return agent->RefreshFolders(
        [self, account, success = std::move(success)] {
            self->OnRefreshSucceeded(account);
            if (success) success();
        },
        std::move(failure));
}

void FolderModule::refreshFoldersForBizType(const AccountPtr& account, const std::string& bizType,
                                            SuccessCallback success, FailureCallback failure) {
    auto database = databaseOf(account);
    if (!database) {
        failWith(failure, kNoAgentErrorCode, "no database for the account");
        return;
    }
    std::shared_ptr<Space> space;
    // Both look-ups run inside one read job that writes `space` by reference; the wait makes it
    // ready below. A query that cannot be prepared skips the fallback too and ends as a missing
    // space.
    database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto query = gem::SQLQuery::prepare(connection, "SELECT * FROM " + Space::tableName() + " WHERE bizType = ?",
                                            false);
        if (!query) return;
        query->bind(bizType);
        if (query->next()) {
            space = Space::objectFromQuery(query, 0, true);
        } else {
            // Spaces are stored under their key ("A/" + business type for the
            // account's own); a caller naming the plain business type means
            // that key.
            space = FindSpaceWithBizType(connection, MakeSpaceBizType(bizType, ""));
        }
    });
    if (!space) {
        LogWarning(kFolderModuleModule, "refreshFoldersForBizType", "", "no space of type %s", LogSafeText(bizType).c_str());
        failWith(failure, kNoSpaceErrorCode, "");
        return;
    }
    auto entity = std::make_shared<SpaceSyncEntity>();
    entity->InitWithSpace(space);
    auto sync = GetSyncService<SyncServiceV2>(account->email(), database);
    if (!sync) {
        failWith(failure, kNoAgentErrorCode, "no sync service for the account");
        return;
    }
    sync->SyncItemsInParents(
        {entity}, SpaceSyncEntity::kFolderDataScope, FolderSyncEntityFactory::kItemType,
        [success = std::move(success), failure = std::move(failure)](bool ok, int32_t code, const std::string& message,
                                                                     const SyncEntityList&, bool willContinue) {
            // Only a pass's last report ends the call.
            if (willContinue && ok) return;
            if (ok) {
                if (success) success();
            } else if (failure) {
                failure(std::make_shared<Error>(code, message, true));
            }
        },
        20, 0);
}

void FolderModule::createFolder(const AccountPtr& account, const std::string& folderName, int64_t folderType,
                                const FolderPtr& parentFolder, SuccessCallback success, FailureCallback failure) {
    // agentFor has already called `failure` when it answers null, so create, rename and delete
    // just return; calling it again would answer twice. `failure` is lent by reference first and
    // moved only once an agent exists.
    auto agent = agentFor(account, "createFolder", failure);
    if (!agent) return;
    agent->CreateFolder(folderName, static_cast<int32_t>(folderType), parentFolder, std::move(success),
                        std::move(failure));
}

void FolderModule::renameFolder(const AccountPtr& account, const FolderPtr& folder, const std::string& name,
                                SuccessCallback success, FailureCallback failure) {
    auto agent = agentFor(account, "renameFolder", failure);
    if (!agent) return;
    agent->RenameFolder(folder, name, std::move(success), std::move(failure));
}

void FolderModule::deleteFolder(const AccountPtr& account, const FolderPtr& folder, SuccessCallback success,
                                FailureCallback failure) {
    auto agent = agentFor(account, "deleteFolder", failure);
    if (!agent) return;
    agent->DeleteFolder(folder, std::move(success), std::move(failure));
}

// Answers from the cache where it can, otherwise reads and then stores. The lock is released for
// the read, so two threads may both miss and both read; if they share a map, the later one gets
// the row the first one stored.
FolderModule::FolderPtr FolderModule::getFolderWithType(const AccountPtr& account, int32_t folderType) {
    if (!account) return nullptr;
    const std::string email = account->email();
    std::shared_ptr<TypeMap> map;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto& entry = typeCache_[email];
        if (!entry) entry = std::make_shared<TypeMap>();
        map = entry;
        auto it = map->find(folderType);
        if (it != map->end()) return it->second;
    }
    FolderPtr found;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        found = GetFolderWithType(connection, folderType);
    });
    // A miss is not stored, so a type without a folder is read from the database every time, and a
    // folder created later is found without dropping the cache.
    if (!found) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    // A refresh that dropped the account's entry meanwhile leaves this map
    // unreachable, so a row read before the refresh is not kept.
    auto [it, inserted] = map->emplace(folderType, found);
    return it->second;
}

// AND binds tighter than OR in SQL, so the filter reads as (0 to 8) or 11: types 8 and 11 are in,
// 9 and 10 are out. The bounds are in the text, so no binder is passed.
std::shared_ptr<FolderModule::FolderModel> FolderModule::mailFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    // Rows answer their columns by exact name; the display order needs the
    // column's own spelling to sort at all.
    model->setup(databaseOf(account), "type <= 8 and type >= 0 or type = 11", "calculatedOrder", "", -1, nullptr,
                 nullptr, false, nullptr, acd::ACDVariant(std::string("mailFolderModel")), false);
    return model;
}

std::shared_ptr<FolderModule::FolderModel> FolderModule::calendarFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    model->setup(
        databaseOf(account), "type = ? OR type = ?", "type", "type", -1,
        [](const std::shared_ptr<gem::SQLQuery>& query) {
            query->bind(int32_t{200});
            query->bind(int32_t{203});
        },
        nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

std::shared_ptr<FolderModule::FolderModel> FolderModule::contactFolderModel(const AccountPtr& account) {
    auto model = std::make_shared<FolderModel>(nullptr);
    // Only types 100 and 104 are taken here, whereas contactFolders takes the range between them
    // as well: a row of type 102 is in that list but not in this one.
    model->setup(
        databaseOf(account), "type = ? OR type = ?", "", "", -1,
        [](const std::shared_ptr<gem::SQLQuery>& query) {
            query->bind(int32_t{104});
            query->bind(int32_t{100});
        },
        nullptr, false, nullptr, acd::ACDVariant(), true);
    return model;
}

// The set compares pointers, not contents, so it does not merge separate row objects with equal
// contents, and its iteration follows no display order. Unlike mailFolderModel, it leaves type 11
// out.
std::unordered_set<FolderModule::FolderPtr> FolderModule::mailFolders(const AccountPtr& account) {
    std::unordered_set<FolderPtr> folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("type <= ? and type >= ?", connection, false);
        if (!query) return;
        // The upper bound comes first, as in the condition's text. Swapped, the query would ask
        // for type <= 0 and type >= 8, which no row meets.
        query->bind(int32_t{8});
        query->bind(int32_t{0});
        while (query->next()) {
            if (auto row = Folder::objectFromQuery(query, 0, false)) folders.insert(std::move(row));
        }
    });
    return folders;
}

// A missing database or a query that cannot be prepared gives an empty list, the same as an
// account with no such folders. The query fixes no row order.
FolderModule::FolderList FolderModule::contactFolders(const AccountPtr& account) {
    FolderList folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("type >= ? and type <= ?", connection, false);
        if (!query) return;
        query->bind(int32_t{100});
        query->bind(int32_t{104});
        while (query->next()) {
            if (auto row = Folder::objectFromQuery(query, 0, true)) folders.push_back(std::move(row));
        }
    });
    return folders;
}

FolderModule::FolderList FolderModule::calendarFolders(const AccountPtr& account) {
    FolderList folders;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        // ORDER BY puts rows of type 200 before those of type 203; rows of one type have no fixed
        // order among themselves.
        auto query = Folder::queryWithCondition("type = ? OR type = ? ORDER BY type", connection, false);
        if (!query) return;
        query->bind(int32_t{200});
        query->bind(int32_t{203});
        folders = Folder::objectsFromQuery(query);
    });
    return folders;
}

FolderModule::FolderPtr FolderModule::readFolder(const AccountPtr& account, const std::string& folderID) {
    FolderPtr folder;
    readAndWait(account,
                [&](const std::shared_ptr<gem::Connection>& c) { folder = GetFolderWithFolderId(c, folderID); });
    return folder;
}

FolderModule::FolderList FolderModule::foldersWithType(const AccountPtr& account, int32_t folderType) {
    FolderList folders;
    readAndWait(account,
                [&](const std::shared_ptr<gem::Connection>& c) { folders = GetFoldersWithType(c, folderType); });
    return folders;
}

FolderModule::FolderList FolderModule::foldersWithTypes(const AccountPtr& account,
                                                        const std::vector<int32_t>& folderTypes) {
    FolderList folders;
    readAndWait(account,
                [&](const std::shared_ptr<gem::Connection>& c) { folders = GetFoldersWithTypes(c, folderTypes); });
    return folders;
}

FolderModule::FolderList FolderModule::foldersWithFolderIds(const AccountPtr& account,
                                                            const std::vector<std::string>& folderIds) {
    FolderList folders;
    readAndWait(account,
                [&](const std::shared_ptr<gem::Connection>& c) { folders = GetFoldersWithFolderIds(c, folderIds); });
    return folders;
}

FolderModule::FolderPtr FolderModule::folderWithFolderIdAndType(const AccountPtr& account, const std::string& folderId,
                                                                int32_t type) {
    FolderPtr folder;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        folder = GetFolderWithFolderIdAndType(connection, folderId, type);
    });
    return folder;
}

// A row id holds only until the folder list is written anew, which gives the folders new ids, so a
// rid kept from before may no longer find its folder.
FolderModule::FolderPtr FolderModule::folderWithFolderRid(const AccountPtr& account, int64_t folderRid) {
    FolderPtr folder;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        auto query = Folder::queryWithCondition("rid = ?", connection, false);
        if (!query) return;
        query->bind(folderRid);
        if (query->next()) folder = Folder::objectFromQuery(query, 0, true);
    });
    return folder;
}

// Example: B lies in A, and C in B. Moving A under C walks C, B, A and answers true; moving C
// under A goes up from A, never meets C and answers false.
bool FolderModule::isBelow(const AccountPtr& account, const std::string& parentId, const std::string& folderId) {
    // An empty parent id or "0" counts as the top level, where a folder can be put without forming
    // a loop.
    if (parentId.empty() || parentId == "0" || folderId.empty()) return false;
    if (parentId == folderId) return true;
    bool below = false;
    readAndWait(account, [&](const std::shared_ptr<gem::Connection>& connection) {
        // Up from the new parent; a loop already stored ends the walk.
        std::unordered_set<std::string> seen;
        std::string at = parentId;
        // `insert` reports false for an id already met: with X under Y and Y under X, a search for
        // Z from X visits X and Y, then stops at X instead of circling for good.
        while (!at.empty() && at != "0" && seen.insert(at).second) {
            if (at == folderId) {
                below = true;
                return;
            }
            auto row = GetFolderWithFolderId(connection, at);
            if (!row) return;
            at = row->parentID();
        }
    });
    return below;
}

void FolderModule::changeFolderOrder(const AccountPtr& account, const FolderPtr& folder, const std::string& nextFolderId,
                                     const std::string& newParentId) {
    // A folder under itself or under a folder inside it would make its
    // parents a loop: nothing is sent, so nothing of it is ever stored.
    if (folder && isBelow(account, newParentId, folder->folderID())) {
        LogError(kFolderModuleModule, "changeFolderOrder", "",
                 "a folder cannot move into itself or into a folder inside it; the move is refused");
        return;
    }
    auto center = SDKRoot::GetTaskCenter();
    if (!center) return;
    auto task = std::make_shared<ChangeFolderOrderTask>(context_, account, folder, nextFolderId, newParentId);
    // Weak, so a queued reorder does not keep the module alive; if the module is gone by then, no
    // refresh follows.
    std::weak_ptr<FolderModule> weak = weak_from_this();
    task->successCallback = [weak, account] {
        // A full refresh follows a successful reorder; nobody waits for its outcome, so both
        // callbacks are null, which refreshAllFolders and failWith allow for.
        if (auto self = weak.lock()) self->refreshAllFolders(account, nullptr, nullptr);
    };
    task->failureCallback = [](const ErrorPtr&) {};
    center->addTask(task, kNormalQueueID);
}

// Stores nothing itself: it announces the visit, and whoever observes the notice has to act on it.
// Types other than 0, 1, 5 and 8 are dropped without a log line or a notice.
void FolderModule::updateLastVisitDate(const AccountPtr& account, const FolderPtr& folder, int64_t date) {
    if (!folder) return;
    const int32_t type = folder->type();
    if (type != 0 && type != 5 && type != 1 && type != 8) return;
    const std::string zone = folderModuleCurrentZone();
    LogInfo("FolderItem", "set_last_visited_date", "", "folder name: %s, last visited %s, new visited: %s",
            LogSafeText(folder->name()).c_str(), zorvel::DateTime(folder->lastVisitDate(), zone).description().c_str(),
            zorvel::DateTime(date, zone).description().c_str());
    if (auto center = NotificationCenter::defaultCenter()) {
        // The row id alone is no folder when several accounts are signed
        // in: the address tells whose mail service stores the visit.
        center->postNotification(kFolderLastVisitUpdated,
                                 {{"rid", json11::Json(static_cast<long long>(folder->rid()))},
                                  {"lastVisited", json11::Json(static_cast<long long>(date))},
                                  {"email", account ? account->email() : std::string()}});
    }
}

void FolderModule::OnLoginSuccess(const std::shared_ptr<Account>&) {}

// Logging out leaves the listeners and the cached folders as they are; a cache entry goes only
// through ForgetFoldersOf or a successful refresh.
void FolderModule::OnLogout(const std::shared_ptr<Account>&) {}

}  // namespace wan
