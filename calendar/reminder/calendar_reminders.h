// The reminders of one account's calendar occurrences. Every occurrence
// that has not ended and starts within the future limit (seven days; 0:
// any time ahead) and whose event has an alarm reminds at its start minus
// the alarm (an alarm of 0 at the start itself: the user asked for a
// reminder when the event begins; no alarm, no reminder); a reminder
// already due when it is scheduled fires five seconds later.
//
// The class is the account's reminder data source and its scheduler in
// one: the program has no other place that fires reminders, so it is named
// for what it does (`CalendarReminders`, `Start`/`Refresh` where a data
// source would `Reset`); its log lines keep the source's module name.
//
// The schedule is rebuilt from the stored occurrences whenever they change
// (a moved or deleted occurrence reschedules or cancels its reminder), at
// every local midnight and at start. A reminder counts as fired once it
// has been handed to a listener: it is then recorded, by its item's id and
// its start, in the SDK preferences ("<email>-CALENDAR_REMINDED"), so that
// it never fires again, across restarts too; records of starts more than a
// day past are dropped. One that comes due while no listener is set waits,
// unrecorded, and goes to the next listener set (a restart schedules it
// again as a late one); it is dropped only when its occurrence leaves the
// window (ended, moved or deleted).
//
// The listener also hears the schedule change: the occurrences that came
// into it with an alarm ahead of their start (as calendar items; at the
// first schedule after a start every such occurrence, unless the mode is
// set, which reports only those that arrive later), and the reminder ids of
// those that left it unfired. A change in place is not reported.
//
// Threads: the schedule, the timers and the listener are on "main" (the
// platform timer's thread); the occurrences are read on a read queue of
// the user database; the live list of occurrences delivers on the
// reminders' own serial thread. Posted work holds the reminders weakly.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "acd/model_delegate.h"

namespace acd {
class Model;
}

namespace zorvel_gen {
class CalendarInstanceItem;
class PlatformThread;
}

namespace wan {

class User;

struct CalendarReminder {
    std::string itemId;  // the calendar item's id, or "rid:<calendar rid>" before it has one
    int64_t start = 0;
    int64_t due = 0;
    uint64_t instanceRid = 0;
    std::string subject;
    std::string notificationId;  // the occurrence's reminder id, possibly empty
};

class CalendarReminderListener {
public:
    using Items = std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>;
    virtual ~CalendarReminderListener() = default;
    // All on "main". A reminder due.
    virtual void OnReminder(const CalendarReminder& reminder) { (void)reminder; }
    // Never empty.
    virtual void OnNewRemindForInstannces(const Items& items) { (void)items; }
    // Never called: a change in place keeps its reminder.
    virtual void OnUpdateRemindForInstances(const Items& items) { (void)items; }
    virtual void OnDeleteRemindForInstances(const std::vector<std::string>& reminderIds,
                                            const std::shared_ptr<User>& user) {
        (void)reminderIds;
        (void)user;
    }
};

class CalendarReminders final : public acd::ModelDelegate, public std::enable_shared_from_this<CalendarReminders> {
public:
    static constexpr int64_t kDefaultFutureLimit = 604800;
    static constexpr int64_t kLateDelay = 5;
    static constexpr const char* kFiredKey = "CALENDAR_REMINDED";

    CalendarReminders(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::PlatformThread> thread);
    ~CalendarReminders() override;

    // Watches the window's occurrences and builds the schedule; again after
    // a change of the future limit.
    void Start();
    // Rebuilds the schedule from the stored occurrences.
    void Refresh();
    void SetListener(std::shared_ptr<CalendarReminderListener> listener);
    void SetFutureLimit(int64_t seconds) { futureLimit_ = seconds; }
    // True: the first schedule after a start reports no occurrence as new.
    void SetMode(bool onlyInserted) { mode_ = onlyInserted; }
    bool mode() const { return mode_.load(); }
    int64_t futureLimit() const { return futureLimit_.load(); }

    // "main": how many reminders wait, and the moment of each.
    std::vector<CalendarReminder> scheduled();
    // "main": the reminders that came due while no listener was set.
    std::vector<CalendarReminder> waiting();

    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;

private:
    struct Timer {
        CalendarReminder reminder;
        int64_t fireAt = 0;
        int32_t id = 0;
    };
    // A new live list of the window's occurrences.
    void watch();
    // `asked` numbers the refresh whose read found `wanted`.
    void install(std::vector<CalendarReminder> wanted, uint64_t asked);
    void fire(const std::string& key);
    // Hands the reminders that wait to the listener, in order of start.
    void deliverWaiting();
    void deliver(const std::string& key, const CalendarReminder& reminder);
    void scheduleMidnight();
    std::set<std::string> loadFired();
    void saveFired(const std::set<std::string>& fired);
    static std::string keyOf(const CalendarReminder& reminder);
    // Tells the listener of the occurrences that came into the schedule
    // and of those that left it.
    void report(const std::vector<CalendarReminder>& arrived, const std::vector<CalendarReminder>& left);
    // "main": logs how many occurrences came in with an alarm ahead and
    // tells the listener of them, when there is one and they are any.
    void announce(const CalendarReminderListener::Items& items);

    const std::shared_ptr<User> user_;
    const std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    std::atomic<int64_t> futureLimit_{kDefaultFutureLimit};
    std::atomic<bool> mode_{false};
    // Cleared by each start: the next schedule is the first pass.
    std::atomic<bool> firstPassDone_{false};
    std::mutex modelMutex_;
    std::shared_ptr<acd::Model> model_;
    // Refreshes asked so far: their reads may end in any order.
    std::atomic<uint64_t> refreshesAsked_{0};

    // "main".
    std::shared_ptr<CalendarReminderListener> listener_;
    std::map<std::string, Timer> timers_;
    // Due while no listener was set, by key; never in `timers_` as well.
    std::map<std::string, CalendarReminder> waiting_;
    int32_t midnightTimer_ = 0;
    // The newest refresh installed: an older read that ends later saw an
    // older window or older occurrences and is dropped.
    uint64_t refreshInstalled_ = 0;
};

}  // namespace wan
