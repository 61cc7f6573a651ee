/*
 * Presents one Folder row as an item that can be read, edited, synced and sorted. The row is an
 * immutable-style snapshot behind rowMutex_: getters copy the pointer, while setters, refreshes
 * and creation put another row in its place. Sync and LoadMore go to the dispatcher, and once it
 * reports back, RefreshLocalData reads the row again before the caller is answered. Rename, delete
 * and create are handed to queued tasks. An item made for a new subfolder has no row until its
 * create task succeeds, so the methods here allow for a missing one.
 */
#include "src/mail_common/folder/folder_item.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/error/error.h"
#include "driver/event/notification_center.h"
#include "driver/monitor/proxy_callback.h"
#include "driver/util/log_line.h"
#include "src/mail_common/folder/folder_item_tasks.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr const char* kFolderItemModule = "FolderItem";
constexpr const char* kDomain = "ZorvelSDKCommon";
// The user-made folders of mail and contacts are the only ones the service
// does not own.
constexpr int32_t kUserMailFolderType = 8;
constexpr int32_t kUserContactFolderType = 104;
constexpr int32_t kCalendarFolderType = 200;

using CallbackWrapper = _cbwrapper<zorvel_gen::BaseErrorCallback, void, int64_t, const std::string&, const std::string&>;
using Callback = FolderItem::Callback;

// The callback is optional; a null one drops the answer.
void answer(const Callback& callback, int64_t code, const std::string& message, const std::string& domain) {
    if (callback) callback->call(code, message, domain);
}

// The common refusal for requests turned down before any work is queued: one fixed code and
// domain, with the message telling the cases apart.
void fail(const Callback& callback, const std::string& message) {
    answer(callback, FolderItem::kUnsupportedErrorCode, message, kDomain);
}

std::string currentZone() {
    auto provider = zorvel::GlobalNativeImpHolder::sharedInstance()->timezone_provider.load();
    // Without a provider the zone is empty. The zone is used for log text alone, so stored and
    // posted dates do not depend on it.
    return provider ? provider->CurrentSystemTimeZoneID() : std::string();
}

std::shared_ptr<SyncDispatcher> dispatcher() {
    // The process-wide root comes first; the context's root is the fallback when there is none.
    // Callers test the result for null before they sync.
    if (auto root = SDKRoot::Process()) return SyncDispatcher::GetInstance(root.get());
    return SyncDispatcher::GetInstance(SDKContext::sharedInstance()->root());
}

// a - b, kept inside 32 bits with its sign right (orders far apart would
// otherwise wrap and sort the wrong way).
int32_t difference(int32_t a, int32_t b) {
    // The subtraction is done in 64 bits. For a = 2147483647 and b = -1 it gives 2147483648, which
    // the clamp brings back to 2147483647, still positive.
    const int64_t d = static_cast<int64_t>(a) - b;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

std::shared_ptr<gem::Context> databaseOf(const std::shared_ptr<User>& user) {
    return user ? SDKContext::sharedInstance()->GetContext(user->email()) : nullptr;
}

}  // namespace

FolderItem::FolderItemBuilder::FolderItemBuilder(std::shared_ptr<zorvel_gen::User> user, bool favorite)
    : user_(std::move(user)), favorite_(favorite) {}

std::shared_ptr<acd::IACDKV> FolderItem::FolderItemBuilder::build(const std::shared_ptr<acd::IACDKV>& row,
                                                                  const std::shared_ptr<gem::ReadConnection>&) {
    auto folder = std::dynamic_pointer_cast<Folder>(row);
    // A row of another type yields no item instead of an item without data.
    if (!folder) return nullptr;
    return std::make_shared<FolderItem>(user_, std::move(folder), favorite_);
}

FolderItem::FolderItem(std::shared_ptr<zorvel_gen::User> user, std::shared_ptr<Folder> row, bool favorite)
    : row_(std::move(row)), user_(std::move(user)), favorite_(favorite) {
    // The entry id is the row id as text; an item built with a null row keeps an empty one.
    if (row_) entryId_ = std::to_string(row_->rid());
}

// Builds the item of a folder that does not exist yet. It holds the parent's row and the wanted
// name for Create, and has no row of its own, so the getters answer their empty values.
FolderItem::FolderItem(std::shared_ptr<zorvel_gen::User> user, std::shared_ptr<Folder> parent,
                       std::string newFolderName)
    : parentRow_(std::move(parent)), newFolderName_(std::move(newFolderName)), user_(std::move(user)) {}

FolderItem::~FolderItem() = default;

std::shared_ptr<Folder> FolderItem::folder() const {
    // The lock covers just the pointer copy. A method that takes the row once goes on with the
    // same row even if a refresh replaces it meanwhile.
    std::lock_guard<std::mutex> lock(rowMutex_);
    return row_;
}

void FolderItem::setRow(std::shared_ptr<Folder> row) {
    // rowMutex_ is not recursive, so a caller must not hold it when calling this.
    std::lock_guard<std::mutex> lock(rowMutex_);
    row_ = std::move(row);
}

// Null when the item has no user or the user is another implementation of the interface; callers
// have to test for it.
std::shared_ptr<User> FolderItem::wanUser() const { return std::dynamic_pointer_cast<User>(user_); }

std::shared_ptr<Account> FolderItem::account() const {
    auto user = wanUser();
    return user ? user->account() : nullptr;
}

// Getters answer the empty value of their type for an item without a row.
#define FOLDER_GETTER(type, name, expression, empty) \
    type FolderItem::name() {                        \
        auto row = folder();                         \
        if (!row) return empty;                      \
        return expression;                           \
    }

std::shared_ptr<zorvel_gen::User> FolderItem::user() { return user_; }

std::string FolderItem::entry_id() {
    std::lock_guard<std::mutex> lock(rowMutex_);
    return entryId_;
}

// Each getter fetches the row for itself, so two getters called in turn may read different rows if
// a refresh lands between them. is_system is true for every type except 8 and 104, so a calendar
// folder (200) counts as a system folder. A folder counts as shared from others when its row
// carries an owner address, the same test by which Sync picks its path.
FOLDER_GETTER(std::string, folder_id, row->folderID(), std::string())
FOLDER_GETTER(int32_t, folder_type, row->type(), 0)
FOLDER_GETTER(std::string, folder_path, row->path(), std::string())
FOLDER_GETTER(std::string, group_name, row->groupName(), std::string())
FOLDER_GETTER(int32_t, level, row->level(), 0)
FOLDER_GETTER(int64_t, order, static_cast<int64_t>(row->calculatedOrder()), 0)
FOLDER_GETTER(bool, should_push, row->shouldPush(), false)
FOLDER_GETTER(bool, is_local, row->isLocalFolder(), false)
FOLDER_GETTER(bool, is_system, row->type() != kUserMailFolderType && row->type() != kUserContactFolderType,
              false)
FOLDER_GETTER(bool, is_pop, row->pop(), false)
FOLDER_GETTER(bool, is_favorite, row->isFavorited(), false)
FOLDER_GETTER(int64_t, order_at_favorite, row->orderAtFavorite(), 0)
FOLDER_GETTER(std::string, owner_email, row->ownerEmail(), std::string())
FOLDER_GETTER(std::string, name, row->name(), std::string())
FOLDER_GETTER(int32_t, unread_item_count, static_cast<int32_t>(row->unreadCount()), 0)
FOLDER_GETTER(bool, has_more, row->hasMore(), false)
FOLDER_GETTER(int32_t, items_count, static_cast<int32_t>(row->mailsCount()), 0)
FOLDER_GETTER(bool, has_children, row->hasChildFolder(), false)
FOLDER_GETTER(bool, is_shared_from_other, !row->ownerEmail().empty(), false)
FOLDER_GETTER(int64_t, last_visited_date, row->lastVisitDate(), 0)
FOLDER_GETTER(int64_t, unread_count_since_last_visit, static_cast<int64_t>(row->unreadCountSinceLastVisit()), 0)
FOLDER_GETTER(std::string, parent_id, row->parentID(), std::string())

#undef FOLDER_GETTER

int64_t FolderItem::order_at_category() {
    auto row = folder();
    // Ranks are 0 for the inbox and for items shown as favorites, 1 for other folders and 2 for
    // POP ones. An item without a row also ranks 0.
    if (!row || row->type() == kLocalFolderInbox) return 0;
    // Both flags are needed: a favorited folder whose item was not built as a favorite keeps its
    // ordinary rank of 1 or 2.
    if (favorite_ && row->isFavorited()) return 0;
    return row->pop() ? 2 : 1;
}

std::string FolderItem::color() {
    static constexpr uint32_t kCalendarColor = 0x0086E0;
    static constexpr uint32_t kColors[] = {0xE74936, 0x9473D6, 0x01B2B4, 0x65AC16};
    auto row = folder();
    uint32_t value = kColors[0];
    // The color follows from the row id, so it stays the same for a folder across refreshes. Row
    // id 7 gives 7 % 4 = 3, hence "#65AC16"; an item without a row gets the first color,
    // "#E74936".
    if (row) value = row->type() == kCalendarFolderType ? kCalendarColor : kColors[row->rid() % 4];
    // Eight bytes hold "#", six digits and the terminating zero. The format pads on the left, so
    // 0x01B2B4 becomes "#01B2B4".
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", value);
    return text;
}

int64_t FolderItem::folderRid() {
    auto row = folder();
    // 0 stands for an item without a row.
    return row ? static_cast<int64_t>(row->rid()) : 0;
}

std::vector<std::shared_ptr<zorvel_gen::FolderItem>> FolderItem::subfolders() { return subfolders_; }

void FolderItem::set_subfolders(std::vector<std::shared_ptr<zorvel_gen::FolderItem>> subfolders) {
    subfolders_ = std::move(subfolders);
}

acd::ACDVariant FolderItem::valueForKey(const std::string& key) const {
    auto row = folder();
    if (!row) return acd::ACDVariant();
    // The two setters leave a changed copy as the row: its getters answer the
    // new values, its key-value form only the stored ones, so the changed
    // columns are read through the getters.
    if (key == "shouldPush") return acd::ACDVariant(row->shouldPush());
    if (key == "name") return acd::ACDVariant(row->name());
    return row->valueForKey(key);
}

void FolderItem::set_should_push(bool value) {
    auto row = folder();
    if (!row || row->isLocalFolder()) return;
    // The present row may be in use by other holders, so it is left alone: the change goes into a
    // copy that becomes the item's row at once, before the database write.
    auto shown = row->mutableCopy();
    shown->setShouldPush(value);
    setRow(shown);
    auto database = databaseOf(wanUser());
    // Without a database the new value lives in the item alone.
    if (!database) return;
    // The write job gets a copy of its own: the item's row is read on the
    // caller's thread while the write runs on the write queue.
    auto written = row->mutableCopy();
    written->setShouldPush(value);
    // The lambda shares ownership of the copy, so the write does not depend on this item still
    // existing.
    database->executeReadWrite(
        [written](const std::shared_ptr<gem::ReadWriteConnection>& connection) { written->updateObject(connection); });
}

void FolderItem::set_name(const std::string& name) {
    auto row = folder();
    if (!row || row->isLocalFolder()) return;
    auto copy = row->mutableCopy();
    copy->setName(name);
    // The item shows the new name before the rename task is queued, so a caller reading it back at
    // once gets the new value.
    setRow(copy);
    QueueRenameTask(wanUser(), copy, FolderKindOfType(copy->type()), name);
}

void FolderItem::set_last_visited_date(int64_t date) {
    auto row = folder();
    if (!row) return;
    const int32_t type = row->type();
    // Visits are recorded for the inbox, recent read, trash and user-made mail folders; for other
    // types the call returns without a notice.
    if (type != kLocalFolderInbox && type != kLocalFolderRecentRead && type != kLocalFolderTrash &&
        type != kUserMailFolderType) {
        return;
    }
    const std::string zone = currentZone();
    LogInfo(kFolderItemModule, "set_last_visited_date", "", "folder name: %s, last visited %s, new visited: %s",
            LogSafeText(row->name()).c_str(), zorvel::DateTime(row->lastVisitDate(), zone).description().c_str(),
            zorvel::DateTime(date, zone).description().c_str());
    if (auto center = NotificationCenter::defaultCenter()) {
        // The address tells whose mail service stores the visit (row ids
        // repeat across the accounts signed in).
        auto owner = wanUser();
        // The visit is handed on as a notice and the item's own row is not touched, so
        // last_visited_date() keeps its old answer until a newer row is loaded.
        center->postNotification("kFolderLastVisitUpdated",
                                 {{"rid", json11::Json(static_cast<long long>(row->rid()))},
                                  {"lastVisited", json11::Json(static_cast<long long>(date))},
                                  {"email", owner ? owner->email() : std::string()}});
    }
}

void FolderItem::Sync(const Callback& callback) {
    auto row = folder();
    if (!row) {
        fail(callback, "folder not created yet");
        return;
    }
    if (row->isLocalFolder()) {
        LogError(kFolderItemModule, "Sync", "", "folder(%s) is local folder, can't sync", LogSafeText(row->name()).c_str());
        fail(callback, "local folder can't sync");
        return;
    }
    // A folder with an owner address is synced by itself; one without goes through the group sync.
    // The row and local-folder tests come first because they answer the callback with their own
    // messages.
    if (!row->ownerEmail().empty()) {
        SingleSync(callback);
    } else {
        AggregationSync(callback);
    }
}

void FolderItem::SingleSync(const Callback& callback) {
    auto row = folder();
    auto sync = dispatcher();
    auto owner = account();
    if (!row || !sync || !owner) {
        fail(callback, "sync not available");
        return;
    }
    LogInfo(kFolderItemModule, "SingleSync", "", "Folder(%s) sync begin", LogSafeText(row->name()).c_str());
    // The completion holds the item weakly, so a running sync does not keep it alive. If the item
    // is gone there is no row to refresh, and the callback gets the result directly.
    std::weak_ptr<FolderItem> weak = weak_from_this();
    const std::string folderName = row->name();
    auto completion = std::make_shared<CallbackWrapper>(
        [weak, callback, folderName](int64_t code, const std::string& message, const std::string& domain) {
            auto self = weak.lock();
            if (!self) {
                answer(callback, code, message, domain);
                return;
            }
            LogInfo(kFolderItemModule, "SingleSync", "", "Folder(%s) sync complete", LogSafeText(folderName).c_str());
            // The answer waits for the refresh, so a caller that reads counts or has_more in its
            // callback sees the row as reloaded. This happens for error codes too, and the code is
            // passed on unchanged.
            self->RefreshLocalData([callback, code, message, domain] { answer(callback, code, message, domain); });
        });
    // The last argument is what sets this call apart from LoadMore, which passes true.
    sync->SyncFolders(owner, {row}, SyncDispatcher::WorkerTypeOfFolder(row), completion, false);
}

void FolderItem::AggregationSync(const Callback& callback) {
    auto row = folder();
    auto sync = dispatcher();
    auto owner = account();
    auto user = wanUser();
    if (!row || !sync || !owner) {
        fail(callback, "sync not available");
        return;
    }
    // Both ways out of the completion answer through this proxy, not through answer(). Its label
    // names the user and the folder, the latter passed through LogSafeText.
    auto proxy = std::make_shared<ProxyCallback>(
        callback, FormatText("user(%s) FolderItem[%s]_AggregationSync", user ? user->email().c_str() : "",
                             LogSafeText(row->name()).c_str()));
    std::weak_ptr<FolderItem> weak = weak_from_this();
    const std::string folderName = row->name();
    auto completion = std::make_shared<CallbackWrapper>(
        [weak, proxy, folderName](int64_t code, const std::string& message, const std::string& domain) {
            auto self = weak.lock();
            if (!self) {
                proxy->call(code, message, domain);
                return;
            }
            LogInfo(kFolderItemModule, "AggregationSync", "", "Folder(%s) sync complete", LogSafeText(folderName).c_str());
            self->RefreshLocalData([proxy, code, message, domain] { proxy->call(code, message, domain); });
        });
    // Takes the row itself, not a one-element list, and no worker type, unlike the SyncFolders
    // calls.
    sync->SyncByGroup(owner, row, completion, false);
}

void FolderItem::LoadMore(const Callback& callback) {
    auto row = folder();
    auto sync = dispatcher();
    auto owner = account();
    if (!row || !sync || !owner) {
        fail(callback, "load more not available");
        return;
    }
    std::weak_ptr<FolderItem> weak = weak_from_this();
    const std::string folderName = row->name();
    auto completion = std::make_shared<CallbackWrapper>(
        [weak, callback, folderName](int64_t code, const std::string& message, const std::string& domain) {
            auto self = weak.lock();
            // Unlike the two sync methods, a failure is answered at once without a refresh. Past
            // this test the code is known to be 0, which is why the answer below passes a literal
            // 0.
            if (!self || code != 0) {
                answer(callback, code, message, domain);
                return;
            }
            LogInfo(kFolderItemModule, "LoadMore", "", "Folder(%s) loadmore complete", LogSafeText(folderName).c_str());
            self->RefreshLocalData([callback, message, domain] { answer(callback, 0, message, domain); });
        });
    sync->SyncFolders(owner, {row}, SyncDispatcher::WorkerTypeOfFolder(row), completion, true);
}

// Reads the row again by its id and makes it the item's row on the main thread. Every branch ends
// by posting finish, so the completion also runs when there is no row or database, when the read
// cannot be queued, or when the item has gone; callers rely on this to have their callbacks
// answered.
void FolderItem::RefreshLocalData(std::function<void()> completion) {
    auto row = folder();
    auto database = databaseOf(wanUser());
    std::weak_ptr<FolderItem> weak = weak_from_this();
    auto finish = [weak, completion](const std::shared_ptr<Folder>& fresh) {
        auto self = weak.lock();
        // A null result, for instance for a row no longer in the database, leaves the old row in
        // place.
        if (self && fresh) {
            LogInfo(kFolderItemModule, "RefreshLocalData", "", "update folder: %s (hasmore:%d)",
                    LogSafeText(fresh->name()).c_str(), fresh->hasMore() ? 1 : 0);
            self->setRow(fresh);
        }
        if (completion) completion();
    };
    if (!row || !database) {
        postToMain([finish] { finish(nullptr); });
        return;
    }
    const uint64_t rid = row->rid();
    const bool queued = database->executeRead([weak, rid, finish](const std::shared_ptr<gem::ReadConnection>& c) {
        std::shared_ptr<Folder> fresh;
        // The read is skipped if the item died while the job was waiting, but finish is still
        // posted.
        if (!weak.expired()) fresh = Folder::objectWithRID(rid, c);
        postToMain([finish, fresh] { finish(fresh); });
    });
    if (!queued) postToMain([finish] { finish(nullptr); });
}

void FolderItem::Delete(const Callback& callback) {
    auto row = folder();
    if (!row) {
        fail(callback, "folder not created yet");
        return;
    }
    // The callback goes to the task, which has to answer it. The item keeps its row here, so its
    // getters go on answering.
    QueueDeleteTask(wanUser(), row, FolderKindOfType(row->type()), callback);
}

// The target is ignored and each call is refused.
void FolderItem::MoveTo(const std::shared_ptr<zorvel_gen::FolderItem>&, const Callback& callback) {
    fail(callback, "moving a folder is not supported");
}

// Returns the new item before its folder exists. Until the task succeeds the item has no row. The
// caller should keep the item, since the creation holds it weakly and can store the new row only
// while it lives. If this item has no row itself, there is no parent and Create answers with an
// error, yet the rowless item is still returned.
std::shared_ptr<zorvel_gen::FolderItem> FolderItem::AddSubFolder(const std::string& name, const Callback& callback) {
    auto item = std::make_shared<FolderItem>(user_, folder(), name);
    item->Create(callback);
    return item;
}

void FolderItem::Create(const Callback& callback) {
    auto user = wanUser();
    // Create works just for items built with a parent row, so calling it on an item built from an
    // existing row ends here.
    if (!parentRow_ || !user) {
        fail(callback, "no parent folder to create the folder in");
        return;
    }
    std::weak_ptr<FolderItem> weak = weak_from_this();
    QueueCreateTask(user, parentRow_, FolderKindOfType(parentRow_->type()), newFolderName_,
                    [weak, callback](const std::shared_ptr<Folder>& created) {
                        if (auto self = weak.lock(); self && created) {
                            // setRow takes rowMutex_ itself and has to run before the lock below;
                            // the other way round the thread would block on its own mutex.
                            self->setRow(created);
                            std::lock_guard<std::mutex> lock(self->rowMutex_);
                            self->entryId_ = std::to_string(created->rid());
                        }
                        // Success is answered even when the item is gone, because the folder was
                        // created all the same.
                        answer(callback, 0, "", "");
                    },
                    [callback](const std::shared_ptr<zorvel_gen::Error>& error) {
                        // A failure without an error object still has to reach the callback as a
                        // failure, so one with the unsupported code is put in its place.
                        AnswerCallback(callback, error ? error : std::make_shared<Error>(kUnsupportedErrorCode, "", false));
                    });
}

// Orders by category, then within category 0 by favorite order alone, and otherwise by type, order
// and folder id. The sign of the result is what counts, not its size; a missing other item sorts
// first.
int32_t FolderItem::Compare(const std::shared_ptr<zorvel_gen::FolderItem>& other) {
    if (!other) return 1;
    const int64_t a = order_at_category();
    const int64_t b = other->order_at_category();
    if (a < b) return -1;
    if (b < a) return 1;
    // Both items are in category 0 here. With favorite orders 3 and 5 the result is -1; equal
    // orders give 0, and type and id are not consulted.
    if (a == 0) {
        const int64_t mine = order_at_favorite();
        const int64_t theirs = other->order_at_favorite();
        if (mine < theirs) return -1;
        return mine == theirs ? 0 : 1;
    }
    const int32_t ownType = folder_type();
    const int32_t otherType = other->folder_type();
    // Lower types come first: user mail (8) against user contacts (104) gives 8 - 104 = -96.
    if (ownType != otherType) return difference(ownType, otherType);
    // The orders are narrowed to 32 bits before they are compared, so values that differ only in
    // higher bits count as equal and the folder id decides.
    const int32_t ownOrder = static_cast<int32_t>(order());
    const int32_t otherOrder = static_cast<int32_t>(other->order());
    if (ownOrder != otherOrder) return difference(ownOrder, otherOrder);
    const std::string ownId = folder_id();
    const std::string otherId = other->folder_id();
    // Ids are compared as bytes, not as numbers: "10" sorts before "2". memcmp may read no more
    // than the shorter length, so if that part is equal the shorter id comes first, as "12" does
    // before "123".
    const size_t common = std::min(ownId.size(), otherId.size());
    if (const int byBytes = std::memcmp(ownId.data(), otherId.data(), common); byBytes != 0) return byBytes;
    if (ownId.size() == otherId.size()) return 0;
    return ownId.size() < otherId.size() ? -1 : 1;
}

}  // namespace wan
