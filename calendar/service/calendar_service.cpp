/*
 * Ties together one user's calendar folders and their sync, the saved folder filter, the data
 * views and the reminders. A view made by CreateDataView is registered on the background thread
 * and has its months expanded once the first sync has answered; NotifyInstancesChange then reaches
 * it through the same list. mutex_ guards the filter, the sync flags, the waiters and the objects
 * made on demand, while listeners_ has no lock and is used on the background thread alone. The
 * database and the module are looked up at each use, and a missing one ends the operation early.
 */
#include "calendar/service/calendar_service.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/module/calendar_module.h"
#include "calendar/reminder/calendar_remind_data_source.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "calendar/service/calendar_compose_seam.h"
#include "calendar/service/calendar_search_seam.h"
#include "calendar/service/calendar_service_factory.h"
#include "calendar/task/calendar_item_tasks.h"
#include "calendar/view/calendar_data_view.h"
#include "calendar/web/calendar_save_handler.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "driver/preferences/preferences.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/profile/account_profile_service.h"
#include "src/mail_common/root/common_biz_factory.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace calendar_service_detail {

constexpr const char* kModule = "CalendarService";

// The system type is left out here, so SyncAllCalendarFolders calls no Sync on such a folder,
// although folders() still lists it.
bool isServiceFolder(int32_t type) {
    return type == CalendarService::kServiceFolderType || type == CalendarService::kSecondServiceFolderType;
}

bool isCalendarFolder(int32_t type) { return isServiceFolder(type) || type == CalendarService::kSystemFolderType; }

// Null without an SDK context or a user; the callers test for it and then answer at once or return
// null themselves.
std::shared_ptr<gem::Context> databaseOf(const std::shared_ptr<User>& user) {
    auto context = SDKContext::sharedInstance();
    return context && user ? context->GetContext(user->email()) : nullptr;
}

// A callback that forwards each call to a function.
class ErrorCallback final : public zorvel_gen::BaseErrorCallback {
public:
    explicit ErrorCallback(std::function<void(int64_t, const std::string&, const std::string&)> fn)
        : fn_(std::move(fn)) {}
    void call(int64_t code, const std::string& message, const std::string& domain) override {
        if (fn_) fn_(code, message, domain);
    }

private:
    std::function<void(int64_t, const std::string&, const std::string&)> fn_;
};

}  // namespace calendar_service_detail

CalendarService::CalendarService(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::PlatformThread> background)
    : user_(std::move(user)), background_(std::move(background)) {}

void CalendarService::Install() {
    ServiceManager::RegistServiceFactory(new CommonBizFactory());
    ServiceManager::RegistServiceFactory(new AccountProfileServiceFactory());
    ServiceManager::RegistServiceFactory(new CalendarServiceFactory());
    CalendarItemTask::Install();
    InstallCalendarSearchPart();
    InstallCalendarComposePart();
    calendarweb::InstallCalendarWebHandlers();
}

// Accepts a null user, so the result of a user look-up can be passed in unchecked.
std::shared_ptr<CalendarService> CalendarService::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<CalendarService>(user->pool()->Get(kUserSlotCalendarService));
}

// Maps the stored range setting to the filter value DoSync passes on: 2 gives 5, and a value
// outside 0 to 3, such as -1 or 9, gives 7.
int32_t CalendarService::FilterForSyncRange(int32_t range) {
    switch (range) {
        case 0: return 0;
        case 1: return 4;
        case 2: return 5;
        case 3: return 6;
        default: return 7;
    }
}

// Gives the first moment of each month the range touches, in the local time zone, plus one month
// more. For 10 January to 5 March, first is 1 January and last 1 March; the loop adds February,
// March and April and stops at April, the first month later than last.
std::set<int64_t> CalendarService::MonthStartsForRange(int64_t start, int64_t end) {
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    const zorvel::DateTime first = zorvel::DateTime(start, zone).monthStart();
    const int64_t last = zorvel::DateTime(end, zone).monthStart().secSince1970();
    std::set<int64_t> months{first.secSince1970()};
    // Up to and including the month after the end's month.
    for (int i = 1;; ++i) {
        // Counted in calendar months from the first one, because months differ in length and a
        // clock change makes a local day longer or shorter. The month is inserted before the test,
        // so a range within one month still gives two.
        const int64_t month = first.addMonthsCopy(i).secSince1970();
        months.insert(month);
        if (last < month) break;
    }
    return months;
}

std::shared_ptr<CalendarEventDraft> CalendarService::CreateEvent() {
    auto draft = std::make_shared<CalendarEventDraft>(user_);
    // Without a module the draft is still made and initialised, with none set.
    if (auto module = CalendarModule::GetInstance()) draft->SetModule(module);
    draft->Init(true);
    return draft;
}

std::vector<std::shared_ptr<zorvel_gen::FolderItem>> CalendarService::folders() {
    std::vector<std::shared_ptr<zorvel_gen::FolderItem>> out;
    auto cache = FolderCache::GetInstance(user_);
    if (!cache) return out;
    cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
        if (item && calendar_service_detail::isCalendarFolder(item->folder_type())) out.push_back(item);
    });
    return out;
}

// The email keeps the filters of several accounts apart. It needs user_; both callers get here
// only after finding the preferences through that user.
std::string CalendarService::filterKey() const {
    return user_->email() + "-" + CalendarDataView::kFilteredFolderKey;
}

std::set<std::string> CalendarService::GetSavedFilteredFolderIds() {
    std::lock_guard<std::mutex> lock(mutex_);
    return filteredFolderIds_;
}

void CalendarService::LoadSavedFilteredFolderIds() {
    auto root = user_ ? user_->root() : nullptr;
    auto preferences = root ? root->preferences() : nullptr;
    if (!preferences) return;
    const auto stored = preferences->GetStringList(filterKey());
    std::lock_guard<std::mutex> lock(mutex_);
    // Adds to the ids in memory instead of replacing them: stored a and b over a current c give a,
    // b and c.
    filteredFolderIds_.insert(stored.begin(), stored.end());
}

void CalendarService::UpdateFilteredFolder(const std::set<std::string>& folderIds) {
    std::string text;
    for (const auto& id : folderIds) text += id + ",";
    {
        // Memory is updated first and on its own, so the filter holds for views made from now on
        // even when there are no preferences to store it in.
        std::lock_guard<std::mutex> lock(mutex_);
        filteredFolderIds_ = folderIds;
    }
    LogInfo(calendar_service_detail::kModule, "UpdateFilteredFolder", "", "filter folder entry ids (%s)", text.c_str());
    auto root = user_ ? user_->root() : nullptr;
    if (auto preferences = root ? root->preferences() : nullptr) {
        preferences->SetStringList(std::vector<std::string>(folderIds.begin(), folderIds.end()), filterKey());
    }
}

void CalendarService::SyncAllCalendarFolders(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    namespace d = calendar_service_detail;
    LogInfo(d::kModule, "SyncAllCalendarFolders", "", "refresh calendars");
    // Comes before the look at the folders, so system calendars are refreshed even when the user
    // has no service folder to sync.
    RefreshSystemCalendars();
    std::vector<std::shared_ptr<FolderItem>> targets;
    if (auto cache = FolderCache::GetInstance(user_)) {
        // The targets are collected first and synced after the walk, so no Sync runs while the
        // cache is enumerating its folders.
        cache->enumerateFolders([&](const FolderCache::ItemPtr& item) {
            if (item && d::isServiceFolder(item->folder_type())) targets.push_back(item);
        });
    }
    // Nothing to sync still ends the wait of whoever asked.
    if (targets.empty()) {
        if (callback) callback->call(0, "", "");
        return;
    }
    // Every folder gets the same callback: with three service folders it is passed to three Sync
    // calls, so whoever asks must be ready for more than one answer.
    for (const auto& item : targets) item->Sync(callback);
}

void CalendarService::SyncCalendarsIfNeeded(SyncDone done) {
    namespace d = calendar_service_detail;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (hasSynced_) {
            // Released before the call because done may come back into the service, and mutex_
            // cannot be locked twice by one thread.
            lock.unlock();
            LogInfo(d::kModule, "SyncCalendarsIfNeeded", "", "has synced, direct notify");
            if (done) done(nullptr);
            return;
        }
        LogInfo(d::kModule, "SyncCalendarsIfNeeded", "", "waiting sync compelete");
        // Queued before syncing_ is tested, so a request made during a running sync is answered
        // together with it: three views created meanwhile cost one sync and get three answers.
        waiters_.push_back(std::move(done));
        if (syncing_) return;
        syncing_ = true;
    }
    std::weak_ptr<CalendarService> weak = weak_from_this();
    // Called after the lock is released: with no service folder the callback runs inside this very
    // call, and answerWaiters locks mutex_ again. The weak pointer keeps a pending sync from
    // holding the service; if the service is gone, its waiters are not called.
    SyncAllCalendarFolders(std::make_shared<d::ErrorCallback>(
        [weak](int64_t code, const std::string& message, const std::string&) {
            auto self = weak.lock();
            if (!self) return;
            self->answerWaiters(std::make_shared<Error>(code, message, true));
        }));
}

void CalendarService::answerWaiters(const ErrorPtr& error) {
    std::vector<SyncDone> waiters;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        hasSynced_ = true;
        syncing_ = false;
        // The list is emptied under the lock and called outside it. A second folder's answer
        // therefore finds no waiters and nobody is called twice, and a waiter may itself ask for a
        // sync.
        waiters.swap(waiters_);
    }
    for (auto& waiter : waiters) {
        if (waiter) waiter(error);
    }
}

// Makes the next SyncCalendarsIfNeeded start a sync again. Waiters still queued stay in the list
// and get the next answer that arrives.
void CalendarService::ResetSyncState() {
    std::lock_guard<std::mutex> lock(mutex_);
    hasSynced_ = false;
    syncing_ = false;
}

std::shared_ptr<CalendarService::FolderModel> CalendarService::CalendarFolderModel() {
    std::lock_guard<std::mutex> lock(mutex_);
    // One model is shared by all callers. Without a database nothing is kept, so a later call
    // tries again.
    if (folderModel_) return folderModel_;
    auto database = calendar_service_detail::databaseOf(user_);
    if (!database) return nullptr;
    auto model = std::make_shared<FolderModel>(database, std::make_shared<FolderItem::FolderItemBuilder>(user_, false));
    model->setup(database, "type = ? OR type = ? OR type = ?", "type", "", -1,
                 [](const std::shared_ptr<gem::SQLQuery>& q) {
                     // The binds fill the three question marks of the condition in order, so a
                     // type added to one must be added to the other.
                     q->bind(int32_t{kServiceFolderType});
                     q->bind(int32_t{kSecondServiceFolderType});
                     q->bind(int32_t{kSystemFolderType});
                 },
                 nullptr, false, nullptr, acd::ACDVariant(), true);
    folderModel_ = model;
    return model;
}

std::shared_ptr<CalendarDataView> CalendarService::CreateDataView(int64_t start, int64_t end) {
    namespace d = calendar_service_detail;
    auto view = std::make_shared<CalendarDataView>(user_, start, end, background_);
    const auto filtered = GetSavedFilteredFolderIds();
    if (!filtered.empty()) view->SetFilteredFolderId(filtered);
    if (auto module = CalendarModule::GetInstance()) view->SetCalendarUpdateHandler(module);
    std::weak_ptr<CalendarService> weak = weak_from_this();
    // weak.lock() gives the shared pointer that set_source takes; it is null unless a shared_ptr
    // owns the service, and then the view gets no source.
    if (auto self = weak.lock()) view->set_source(self);
    std::weak_ptr<CalendarDataView> weakView = view;
    // The list is changed on the background thread because it has no lock. Both captures are weak,
    // so the queued work keeps neither the service nor a view already given up alive.
    background_->DispatchAsync([weak, weakView] {
        if (auto self = weak.lock()) self->listeners_.push_back(weakView);
    });
    // The sync's result is not looked at: the months are expanded after a failed sync too, from
    // the events already stored. If a sync has already ended, this runs at once, before the view
    // is returned.
    SyncCalendarsIfNeeded([weak, start, end](const ErrorPtr&) {
        auto self = weak.lock();
        if (!self) return;
        LogInfo(d::kModule, "CreateDataView", "", "Expand Instances in Range(%lld, %lld)", static_cast<long long>(start),
                static_cast<long long>(end));
        self->ExpandInstancesInRange(start, end);
    });
    return view;
}

void CalendarService::ExpandInstancesInRange(int64_t start, int64_t end) {
    auto module = CalendarModule::GetInstance();
    if (!module || !user_) return;
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    LogInfo(calendar_service_detail::kModule, "ExpandInstancesInRange", "", "try expand instance in (%s, %s)",
            zorvel::DateTime(start, zone).description().c_str(), zorvel::DateTime(end, zone).description().c_str());
    // The range is widened to whole months: 10 to 12 March asks for March and April.
    module->expandInstancesForMonths(MonthStartsForRange(start, end), user_->account());
}

void CalendarService::NotifyInstancesChange() {
    std::weak_ptr<CalendarService> weak = weak_from_this();
    auto walk = [weak] {
        auto self = weak.lock();
        if (!self) return;
        auto& list = self->listeners_;
        // The index moves on only past a live view. With a dead view in place 1 of three, the
        // erase moves the third into place 1 and the next round visits it. Views that no longer
        // exist leave the list only here.
        for (size_t i = 0; i < list.size();) {
            if (auto view = list[i].lock()) {
                view->OnInstancesChange();
                ++i;
            } else {
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    };
    // On the background thread the views have been told by the time this returns; from any other
    // thread the walk is posted and the call returns at once.
    if (background_->IsCurrentThread()) {
        walk();
    } else {
        background_->DispatchAsync(walk);
    }
}

size_t CalendarService::instanceListenerCount() {
    size_t count = 0;
    // Capturing by reference works because DispatchSync waits for the block. The count includes
    // views that are gone but not yet removed by a walk.
    background_->DispatchSync([&] { count = listeners_.size(); });
    return count;
}

void CalendarService::SetIntancesReminders(const std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>& items,
                                           const std::vector<std::string>& reminderIds,
                                           const std::shared_ptr<zorvel_gen::BaseCallback>& completion) {
    std::vector<std::shared_ptr<MutableCalendarInstance>> copies;
    // A caller with fewer ids than items: the items past the last id keep
    // theirs.
    const size_t count = std::min(items.size(), reminderIds.size());
    for (size_t i = 0; i < count; ++i) {
        // System occurrences keep their ids and are not written; a null item or one without an
        // instance is skipped in the same way.
        if (!items[i] || items[i]->is_system()) continue;
        auto item = std::dynamic_pointer_cast<CalendarInstanceItem>(items[i]);
        if (!item || !item->instance()) continue;
        // The item shows its id at once and the write gets a copy of its
        // own: a write changes the row it is given, on the write queue,
        // while the item is read on the caller's thread.
        auto shown = item->instance()->mutableCopy();
        shown->setNotificationId(reminderIds[i]);
        auto written = item->instance()->mutableCopy();
        written->setNotificationId(reminderIds[i]);
        item->holdInstance(shown);
        copies.push_back(written);
    }
    // The completion runs on the main thread on every path, and it carries no result: the caller
    // cannot tell a stored change from one that was not.
    const auto answer = [completion] {
        if (completion) postToMain([completion] { completion->call(); });
    };
    auto database = calendar_service_detail::databaseOf(user_);
    // By now the items already show their new ids; without a database nothing is stored, yet the
    // completion is still called.
    if (!database) {
        answer();
        return;
    }
    database->executeReadWrite2(
        [copies, answer](const std::shared_ptr<gem::ReadWriteConnection>& c, gem::TransactionCompletion& done) {
            for (const auto& copy : copies) copy->updateObject(c);
            // The answer is left to the transaction's completion instead of being given inside the
            // job, so it is posted only after the writes above have run.
            done = [answer](const gem::TransactionResult&) { answer(); };
        });
}

void CalendarService::QueryInstanceWithReminderId(
    const std::string& reminderId, const std::shared_ptr<zorvel_gen::CalendarInstanceItemCallback>& callback) {
    namespace d = calendar_service_detail;
    LogInfo(d::kModule, "QueryInstanceWithReminderId", "", "reminder = %s", reminderId.c_str());
    const auto answer = [callback](std::shared_ptr<zorvel_gen::CalendarInstanceItem> item) {
        if (callback) postToMain([callback, item] { callback->call(item); });
    };
    auto database = d::databaseOf(user_);
    if (!database) {
        answer(nullptr);
        return;
    }
    auto user = user_;
    const bool started = database->executeRead([user, reminderId, answer](const std::shared_ptr<gem::ReadConnection>& c) {
        std::shared_ptr<zorvel_gen::CalendarInstanceItem> found;
        auto query = CalendarInstance::queryWithCondition("notificationId = ?", c);
        if (query) {
            query->bind(reminderId);
            // Only the first match is used, even if several rows hold the same id.
            if (query->next()) {
                auto instance = CalendarInstance::objectFromQuery(query, 0, false);
                // The row has been read into instance by now; the reset ends this query before the
                // look-ups that follow on the same connection.
                query->reset();
                auto event = instance ? CalendarEvent::objectWithRID(instance->eventRID(), c) : nullptr;
                auto calendar = instance ? Calendar::objectWithRID(instance->calendarRID(), c) : nullptr;
                // An occurrence whose event or calendar row is missing counts as not found, and
                // the callback gets null.
                if (event && calendar) {
                    auto attachments = AttachmentEntity::attachmentsInParentOnConnection(
                        static_cast<int64_t>(event->rid()), c, 1);
                    found = std::make_shared<CalendarInstanceItem>(user, instance, event, calendar, attachments);
                }
            }
        }
        if (!found) {
            LogWarning(calendar_service_detail::kModule, "QueryInstanceWithReminderId", "",
                       "not found calendar instance, reminder_id = %s", reminderId.c_str());
        }
        answer(found);
    });
    // If the read could not be started, the job above will not answer, so the null answer is given
    // here and the callback still hears back.
    if (!started) answer(nullptr);
}

std::shared_ptr<CalendarRemindDataSource> CalendarService::GetRemindDataSource() {
    std::shared_ptr<CalendarRemindDataSource> made;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (reminders_) return reminders_;
        made = std::make_shared<CalendarRemindDataSource>(SDKContext::sharedInstance(), user_);
        reminders_ = made;
    }
    // Runs after the lock is released, since mutex_ is not recursive, and only for the caller that
    // made the source; others return earlier with the stored one.
    made->Reset();
    return made;
}

void CalendarService::setRemindFutureLimit(int64_t seconds) {
    // The first use of GetRemindDataSource makes the source and resets it, so the limit set here
    // comes after that first Reset. The mode and listener setters below work the same way.
    if (auto reminders = GetRemindDataSource()) reminders->setRemindFutureLimit(seconds);
}

void CalendarService::setRemindDataSourceMode(bool onlyInserted) {
    if (auto reminders = GetRemindDataSource()) reminders->setRemindDataSourceMode(onlyInserted);
}

void CalendarService::setRemindDataListener(std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener) {
    if (auto reminders = GetRemindDataSource()) reminders->setRemindDataListener(std::move(listener));
}

void CalendarService::ResetRemindDataSource() {
    if (auto reminders = GetRemindDataSource()) reminders->Reset();
}

std::shared_ptr<acd::Model> CalendarService::GetInstanceModel() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (instanceModel_) return instanceModel_;
    auto database = calendar_service_detail::databaseOf(user_);
    if (!database) return nullptr;
    auto model = std::make_shared<InstanceModelType>(background_);
    // No condition and no limit (-1): the model covers all stored occurrences, ordered by start
    // and then by end. Like the folder model it is made once and shared.
    model->setup(database, "", "startTime,endTime", "", -1, nullptr, nullptr, false, nullptr, acd::ACDVariant(), true);
    instanceModel_ = model;
    return model;
}


std::string CalendarService::GetName() { return user_ ? user_->email() : std::string(); }

void CalendarService::DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                             const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto module = CalendarModule::GetInstance();
    if (!module || !user_) {
        if (callback) callback->call(CalendarModule::kNoDatabaseCode, "no calendar module", "");
        return;
    }
    module->refreshCalendarsWithFolders(
        folders, FilterForSyncRange(syncRange_.load()), user_->account(),
        [callback] {
            if (callback) callback->call(0, "", "");
        },
        [callback](const ErrorPtr& error) {
            if (!callback) return;
            if (error) {
                callback->call(error->error_code(), error->error_msg(), error->domain());
            } else {
                // A failure without an error object is reported as code 1, because code 0 is what
                // the success path sends.
                callback->call(1, "", "");
            }
        });
}

}  // namespace wan
