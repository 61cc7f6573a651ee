// `wan::CalendarDataView`: a live date-range view of one account's
// occurrences, the account's own (rows of the occurrence table, through the
// source's live model) merged with those of the system calendar, ordered by
// start and end, with an index of items by local day. Listeners hear
// "INSTANCE_DATE_CHANGE" on "main" after each new result is installed.
//
// Every rebuild is numbered when it starts; "main" installs a result only
// when it is newer than the one shown, so a slow rebuild that finishes late
// never replaces a newer one (a deleted event does not come back).
//
// Threads: `ResetRange`, `instances`, `instances_for_day` and the listeners
// run on "main"; the filter, the model notices, the rebuild and the system
// items on the work thread the source model delivers on; item building on a
// read connection's queue, at the same time as the system calendar's
// answer; the merge and day index where the later of the two arrives (that
// queue or the work thread). Every posted job holds the view weakly. A
// result that is replaced, and the last one when the view goes, is released
// on a thread kept for that, not on "main": a month's thousands of items
// and rows cost milliseconds to free.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "acd/model_delegate.h"
#include "calendar/zorvel_gen/calendar_data_view.h"
#include "calendar/zorvel_gen/calendar_instance_item.h"
#include "driver/zorvel_gen/callbacks.h"

namespace acd {
class FilterSortProxyModel;
class Model;
}  // namespace acd

namespace gem {
class ReadConnection;
}

namespace zorvel_gen {
class PlatformThread;
class SystemEventInstance;
}  // namespace zorvel_gen

namespace wan {

class CalendarInstance;
class CalendarUpdateHandler;
namespace data_view_detail {
class RebuildJoin;
struct TimedItem;
}  // namespace data_view_detail
class Folder;
class User;

// One occurrence of the operating system's calendar, with the source's own
// value when it gave one (its subject, place, people and rules).
struct SystemEventInstance {
    std::string calendarId;
    std::string eventId;
    int64_t startTime = 0;
    int64_t endTime = 0;
    bool isAllDay = false;
    std::shared_ptr<zorvel_gen::SystemEventInstance> source;
};
using SystemEventInstances = std::vector<SystemEventInstance>;

// What the per-account calendar service gives its views. Its operations
// carry the names of the service that implements them (GetInstanceModel,
// GetFolderForSystemCalendar), one name for each operation on both sides.
class CalendarDataViewSource {
public:
    virtual ~CalendarDataViewSource() = default;
    // Answers once, on any thread.
    virtual void GetSystemInstanceInRange(int64_t start, int64_t end, const std::set<int64_t>& filteredFolderRids,
                                          std::function<void(const SystemEventInstances&)> callback) = 0;
    // The live list of every occurrence row, delivering on the work thread;
    // a view only walks its rows, so the plain model serves.
    virtual std::shared_ptr<acd::Model> GetInstanceModel() = 0;
    virtual std::shared_ptr<Folder> GetFolderForSystemCalendar(const std::string& calendarId) = 0;
    virtual void UpdateFilteredFolder(const std::set<std::string>& folderIds) = 0;
};

// A system occurrence with the folder that mirrors its calendar.
class SystemCalendarInstance final : public zorvel_gen::CalendarInstanceItem {
public:
    SystemCalendarInstance(SystemEventInstance instance, std::shared_ptr<Folder> folder);
    std::shared_ptr<zorvel_gen::User> user() override { return nullptr; }
    int64_t start_time() override { return instance_.startTime; }
    int64_t end_time() override { return instance_.endTime; }
    bool is_system() override { return true; }
    bool is_expired() override;
    std::string entry_id() override { return instance_.eventId; }
    std::string reminder_id() override { return {}; }
    void set_reminder_id(const std::string&) override {}
    // Read-only; null without the source's value.
    std::shared_ptr<zorvel_gen::CalendarEventItem> event() override { return event_; }
    // 3 a moved occurrence of a series, 2 one of a series, else 0.
    int32_t recurrence_state() override;
    void RefreshAccessAuthority(const std::shared_ptr<zorvel_gen::CalendarAccessCallback>& callback) override;
    void Delete(bool, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    const SystemEventInstance& instance() const { return instance_; }
    const std::shared_ptr<Folder>& folder() const { return folder_; }

private:
    const SystemEventInstance instance_;
    const std::shared_ptr<Folder> folder_;
    const std::shared_ptr<zorvel_gen::CalendarEventItem> event_;
};

using InstanceItems = std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>;

class CalendarDataView final : public zorvel_gen::CalendarDataView,
                               public acd::ModelDelegate,
                               public std::enable_shared_from_this<CalendarDataView> {
public:
    static constexpr const char* kChangeEvent = "INSTANCE_DATE_CHANGE";
    static constexpr const char* kFilteredFolderKey = "FILTERED_FOLDER_KEY";

    CalendarDataView(std::shared_ptr<User> user, int64_t start, int64_t end,
                     std::shared_ptr<zorvel_gen::PlatformThread> workThread);
    // The items shown last are let go on a thread of their own.
    ~CalendarDataView() override;

    void set_source(const std::shared_ptr<CalendarDataViewSource>& source);
    // What every item of the view is given as its update handler (the
    // calendar module, which its creator hands in); before the first
    // rebuild.
    void SetCalendarUpdateHandler(std::shared_ptr<CalendarUpdateHandler> handler) { handler_ = std::move(handler); }

    // zorvel_gen::CalendarDataView, "main" only.
    InstanceItems instances() override;
    InstanceItems instances_for_day(int64_t time) override;
    void ResetRange(int64_t start, int64_t end) override;
    std::set<std::string> GetFilteredFolderId() override;
    void SetFilteredFolderId(const std::set<std::string>& folderIds) override;
    // Adds a listener; null removes every listener.
    void SetDataChangeListener(const std::shared_ptr<zorvel_gen::BaseCallback>& listener) override;

    int64_t GetStartTime() const { return start_.load(); }
    int64_t GetEndTime() const { return end_.load(); }
    // Rebuilds (on the work thread; posted there from any other thread).
    // The account's calendar service, the only notifier, holds its views
    // and calls this directly: a listener interface with one implementer
    // would add nothing.
    void OnInstancesChange();

    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

private:
    void reload();
    void rebuild();
    void withSystemInstances(uint64_t serial, const std::shared_ptr<data_view_detail::RebuildJoin>& join);
    // Merges the halves of a rebuild and hands the result to "main".
    void install(uint64_t serial, std::vector<data_view_detail::TimedItem> own,
                 std::vector<data_view_detail::TimedItem> system);
    bool accepts(const std::shared_ptr<CalendarInstance>& row) const;

    const std::shared_ptr<User> user_;
    const std::shared_ptr<zorvel_gen::PlatformThread> workThread_;
    std::atomic<int64_t> start_;
    std::atomic<int64_t> end_;
    std::weak_ptr<CalendarDataViewSource> source_;
    std::shared_ptr<CalendarUpdateHandler> handler_;

    // Work thread.
    std::shared_ptr<acd::FilterSortProxyModel> proxy_;
    std::unordered_set<int64_t> filteredFolderRids_;
    bool skipNextContentChange_ = false;
    // Items are built on a read connection: they only read, and the write
    // connection is the one queue every writer of the account waits on.
    std::shared_ptr<gem::ReadConnection> readConnection_;
    uint64_t nextSerial_ = 0;

    // Caller of the filter setter and getter.
    std::set<std::string> filteredFolderIds_;

    // "main".
    InstanceItems items_;
    std::unordered_map<int64_t, InstanceItems> dayItems_;
    uint64_t shownSerial_ = 0;
    // The listeners of the one event a view posts ("INSTANCE_DATE_CHANGE"):
    // a list serves where an event registry keyed by name would hold one key.
    std::mutex listenersMutex_;
    std::vector<std::shared_ptr<zorvel_gen::BaseCallback>> listeners_;
};

// Whether an item is all-day, for the day index.
bool IsAllDayItem(const std::shared_ptr<zorvel_gen::CalendarInstanceItem>& item);

}  // namespace wan
