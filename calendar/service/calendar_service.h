// `wan::CalendarService`: the calendar kit's per-account service, in slot 5
// of the user's pool. It lists the account's calendar folders (types 200
// and 203 of the service, 204 mirroring a system calendar), is the user's
// sync worker of type 2 (calendar folders refreshed through the calendar
// module with the item filter its sync range selects), holds the calendar
// views' saved folder filter (SDK preferences, "<email>-FILTERED_FOLDER_KEY"),
// makes new event drafts and data views, and is the source of those views:
// the live list of the account's occurrences and the change notices.
//
// The first calendar sync: `SyncCalendarsIfNeeded` starts one sync of every
// service calendar folder and answers each waiter once, when the first
// folder sync completes, with that completion's error (code 0 on success).
// An account with no folder to sync answers (0, "", "") at once, so that
// the views' months are still expanded.
//
// Reminder ids live in the occurrence rows (`notificationId`).
//
// Threads: the operations run on the caller's thread; the sync marks and
// waiters are locked. View registration and change notices run on the
// shared background thread "CalendarServiceBG"; reminder writes on the
// database's write queue and their answers on "main". Posted work holds the
// service weakly.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "calendar/view/calendar_data_view.h"
#include "calendar/zorvel_gen/system_calendar.h"
#include "driver/error/error.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/sync/sync_dispatcher.h"
#include "src/skeleton/pool/object_pool.h"

namespace zorvel_gen {
class CalendarInstanceItem;
class CalendarRemindDataListener;
class FolderItem;
class PlatformThread;

class CalendarInstanceItemCallback {
public:
    virtual ~CalendarInstanceItemCallback() = default;
    virtual void call(const std::shared_ptr<CalendarInstanceItem>& item) = 0;
};
}  // namespace zorvel_gen

namespace wan {

class CalendarDataView;
class CalendarRemindDataSource;
class CalendarEventDraft;
class CalendarInstance;
class Folder;
class FolderItem;
class User;

// No generated `zorvel_gen::CalendarService` stands above it: its one
// caller, the bridge, holds this class, and an interface of one
// implementation would add nothing. Sync waiters are a list of functions,
// each answered once.
class CalendarService final : public CalendarDataViewSource,
                              public ISyncWorker,
                              public BaseObject,
                              public std::enable_shared_from_this<CalendarService> {
public:
    using FolderModel = acd::FilterSortSQLModel<FolderItem, Folder>;
    using InstanceModelType = acd::FilterSortSQLModel<CalendarInstance, CalendarInstance>;
    using SyncDone = std::function<void(const ErrorPtr&)>;

    static constexpr int32_t kServiceFolderType = 200;
    static constexpr int32_t kSecondServiceFolderType = 203;
    static constexpr int32_t kSystemFolderType = 204;
    static constexpr int32_t kDefaultSyncRange = 4;

    CalendarService(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::PlatformThread> background);

    // Registers the common, profile and calendar factories; a second call
    // registers nothing new.
    static void Install();
    // The service in slot 5 of the user's pool, or null.
    static std::shared_ptr<CalendarService> GetInstance(const std::shared_ptr<User>& user);
    // The item filter of a folder sync for a sync range: 0, 1, 2, 3 give
    // 0, 4, 5, 6; anything else 7.
    static int32_t FilterForSyncRange(int32_t range);
    // The local month starts that a range's months are expanded for: every
    // month from the start's to the end's, and the month after the end's.
    static std::set<int64_t> MonthStartsForRange(int64_t start, int64_t end);

    // ---- folders, sync and settings
    std::shared_ptr<CalendarEventDraft> CreateEvent();
    // Calendar folders (200, 203, 204) in the folder cache's order.
    std::vector<std::shared_ptr<zorvel_gen::FolderItem>> folders();
    int32_t syncRange() const { return syncRange_.load(); }
    void setSyncRange(int32_t range) { syncRange_ = range; }
    std::set<std::string> GetSavedFilteredFolderIds();
    void LoadSavedFilteredFolderIds();
    // Every service calendar folder synced with the callback (called once
    // per folder sync); with none, (0, "", "") once.
    void SyncAllCalendarFolders(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback);
    void SyncCalendarsIfNeeded(SyncDone done);
    void ResetSyncState();
    std::shared_ptr<FolderModel> CalendarFolderModel();

    // ---- views and occurrences
    std::shared_ptr<CalendarDataView> CreateDataView(int64_t start, int64_t end);
    void ExpandInstancesInRange(int64_t start, int64_t end);
    void NotifyInstancesChange();
    size_t instanceListenerCount();
    // Stores reminder id i on the occurrence of item i (system items passed
    // over; items without an id of their own passed over too); the
    // completion is called on "main" after the write.
    void SetIntancesReminders(const std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>& items,
                              const std::vector<std::string>& reminderIds,
                              const std::shared_ptr<zorvel_gen::BaseCallback>& completion);
    // The item of the first occurrence carrying the id, or null, on "main".
    void QueryInstanceWithReminderId(const std::string& reminderId,
                                     const std::shared_ptr<zorvel_gen::CalendarInstanceItemCallback>& callback);

    // ---- reminders: the account's reminder data source, made on first use
    // and reset at once; the settings are stored in it.
    std::shared_ptr<CalendarRemindDataSource> GetRemindDataSource();
    void setRemindFutureLimit(int64_t seconds);
    void setRemindDataSourceMode(bool onlyInserted);
    void setRemindDataListener(std::shared_ptr<zorvel_gen::CalendarRemindDataListener> listener);
    void ResetRemindDataSource();

    // ---- system calendars. One source serves every account's service (null
    // removes it). Each refresh of the calendar folders also asks the source
    // for its calendars; each gets a local folder of type 204, found again by
    // its identifier, never changed or removed here. The calendars and their
    // folders are published (and the views told) when the set of
    // identifiers differs from the one published before.
    static void AddSystemCalendarSource(std::shared_ptr<zorvel_gen::SystemCalendarSource> source);
    static std::shared_ptr<zorvel_gen::SystemCalendarSource> SystemCalendarSource();
    void RefreshSystemCalendars();
    void AddFoldersFromSystemSource(const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars);

    // ---- CalendarDataViewSource
    void GetSystemInstanceInRange(int64_t start, int64_t end, const std::set<int64_t>& filteredFolderRids,
                                  std::function<void(const SystemEventInstances&)> callback) override;
    std::shared_ptr<acd::Model> GetInstanceModel() override;
    std::shared_ptr<Folder> GetFolderForSystemCalendar(const std::string& calendarId) override;
    void UpdateFilteredFolder(const std::set<std::string>& folderIds) override;

    // ---- ISyncWorker, BaseObject
    std::string GetName() override;
    void DoSync(const std::vector<std::shared_ptr<Folder>>& folders,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void LoadMore(const std::vector<std::shared_ptr<Folder>>&,
                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    int32_t GetObjectID() override { return kUserSlotCalendarService; }

    const std::shared_ptr<User>& user() const { return user_; }
    const std::shared_ptr<zorvel_gen::PlatformThread>& background() const { return background_; }

private:
    std::string filterKey() const;
    void answerWaiters(const ErrorPtr& error);

    const std::shared_ptr<User> user_;
    const std::shared_ptr<zorvel_gen::PlatformThread> background_;
    std::atomic<int32_t> syncRange_{kDefaultSyncRange};

    std::mutex mutex_;
    std::shared_ptr<InstanceModelType> instanceModel_;
    std::shared_ptr<FolderModel> folderModel_;
    std::shared_ptr<CalendarRemindDataSource> reminders_;
    std::set<std::string> filteredFolderIds_;
    std::vector<SyncDone> waiters_;
    bool hasSynced_ = false;
    bool syncing_ = false;

    // Background thread only.
    std::vector<std::weak_ptr<CalendarDataView>> listeners_;

    // Replaced on the background thread, read anywhere.
    std::mutex systemMutex_;
    std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> systemCalendars_;
    std::map<std::string, std::shared_ptr<Folder>> systemFolders_;
};

}  // namespace wan
