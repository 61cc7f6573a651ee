/*
 * Keeps a one-shot timer per upcoming reminder of an account and tells the listener when one falls
 * due. `watch` sets up a live list whose changes call `Refresh`; that reads the wanted reminders
 * from the database and posts them to `install`, which matches them against the running timers and
 * reports what came and went. A timer ends in `fire`, which delivers the reminder or, without a
 * listener, parks it in `waiting_` until `SetListener`. Keys already told are stored in the
 * preferences, so a restart does not repeat them. Timers, waiting reminders and the listener carry
 * no lock and belong to "main".
 */
#include "calendar/reminder/calendar_reminders.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "ZorvelSDK-Depends/zorvel_gen/platform_timer.h"
#include "acd/filter_sort_sql_model.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "driver/preferences/preferences.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace calendar_reminder_detail {

constexpr const char* kModule = "CalendarRemindDataSource";
// In seconds: how far back a start may lie before `saveFired` forgets its key.
constexpr int64_t kKeepFired = 86400;

std::shared_ptr<zorvel_gen::PlatformTimer> timers() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->timer.load();
}

std::shared_ptr<gem::Context> databaseOf(const std::shared_ptr<User>& user) {
    auto context = SDKContext::sharedInstance();
    return context && user ? context->GetContext(user->email()) : nullptr;
}

}  // namespace calendar_reminder_detail

CalendarReminders::CalendarReminders(std::shared_ptr<User> user, std::shared_ptr<zorvel_gen::PlatformThread> thread)
    : user_(std::move(user)), thread_(std::move(thread)) {}

CalendarReminders::~CalendarReminders() {
    auto timers = calendar_reminder_detail::timers();
    if (!timers) return;
    std::vector<int32_t> ids;
    // Collected into a list of its own, because posted work runs after this object is gone.
    for (const auto& [key, timer] : timers_) ids.push_back(timer.id);
    if (midnightTimer_ != 0) ids.push_back(midnightTimer_);
    // Timers belong to "main"; the last holder may let go elsewhere.
    const auto stop = [timers, ids] {
        for (int32_t id : ids) timers->InvalidateTimer(id);
    };
    if (onMainThread()) {
        stop();
    } else {
        postToMain(stop);
    }
}

std::string CalendarReminders::keyOf(const CalendarReminder& reminder) {
    // An item "abc" starting at 36000 gives "abc|36000". Occurrences that share an item id differ
    // by start, and one moved to another time counts as a new reminder, even if the old one was
    // told. `saveFired` reads the start back from behind the last bar, so the two must change
    // together.
    return reminder.itemId + "|" + std::to_string(reminder.start);
}

void CalendarReminders::watch() {
    auto database = calendar_reminder_detail::databaseOf(user_);
    if (!database) return;
    // Only the occurrences of the window: the list tells of their changes.
    const int64_t now = zorvel::date::now_time_interval();
    // Read once, so that the query text and the number of binds agree even if the limit is changed
    // meanwhile.
    const int64_t limit = futureLimit_.load();
    auto model = std::make_shared<acd::FilterSortSQLModel<CalendarInstance, CalendarInstance>>(thread_);
    // The list tells its delegates of its changes on its own thread from
    // the moment it is set up: the delegate is in place before.
    model->addDelegate(shared_from_this());
    model->setup(database, limit > 0 ? "endTime >= ? AND startTime <= ?" : "endTime >= ?", "startTime", "", -1,
                 [now, limit](const std::shared_ptr<gem::SQLQuery>& q) {
                     q->bind(now);
                     if (limit > 0) q->bind(now + limit);
                 },
                 nullptr, false, nullptr, acd::ACDVariant(), true);
    std::lock_guard<std::mutex> lock(modelMutex_);
    model_ = model;
}

void CalendarReminders::Start() {
    // Makes the next `install` a first pass, which decides by the mode what to announce.
    firstPassDone_ = false;
    // The list is set up before the read, so a change falling in between still brings a new
    // `Refresh`.
    watch();
    Refresh();
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    postToMain([weak] {
        auto self = weak.lock();
        // A second `Start` must not begin a second chain of midnight timers.
        if (self && self->midnightTimer_ == 0) self->scheduleMidnight();
    });
}

void CalendarReminders::acdModelDidChangeContent(acd::Model*) { Refresh(); }
void CalendarReminders::acdModelReset(acd::Model*) { Refresh(); }

void CalendarReminders::SetListener(std::shared_ptr<CalendarReminderListener> listener) {
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    postToMain([weak, listener] {
        auto self = weak.lock();
        if (!self) return;
        self->listener_ = listener;
        // Reminders that fell due without a listener are told as soon as one is set.
        self->deliverWaiting();
    });
}

void CalendarReminders::Refresh() {
    auto database = calendar_reminder_detail::databaseOf(user_);
    if (!database) return;
    const int64_t now = zorvel::date::now_time_interval();
    const int64_t limit = futureLimit_.load();
    // Reads may finish out of order. If requests 4 and 5 are under way and 5 is installed first,
    // `install` drops 4, so an older picture does not replace a newer one.
    const uint64_t asked = ++refreshesAsked_;
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    database->executeRead([weak, now, limit, asked](const std::shared_ptr<gem::ReadConnection>& c) {
        std::vector<CalendarReminder> wanted;
        // The columns are read below by position. A limit of 0 lifts the upper bound, and an alarm
        // of 0 is wanted here: it falls due at the start itself.
        auto query = gem::SQLQuery::prepare(
            c,
            "SELECT i.rid, i.startTime, e.alarm, c.itemID, c.rid, e.subject, i.notificationId FROM CalendarInstance i "
            "JOIN CalendarEvent e ON e.rid = i.eventRID JOIN Calendar c ON c.rid = i.calendarRID "
            "WHERE i.endTime >= ? AND (? = 0 OR i.startTime <= ?) AND e.alarm IS NOT NULL AND e.alarm >= 0 "
            "ORDER BY i.startTime",
            false);
        if (query) {
            query->bind(now);
            query->bind(limit);
            query->bind(now + limit);
            while (query->next()) {
                CalendarReminder reminder;
                reminder.instanceRid = static_cast<uint64_t>(query->int64ValueAtIndex(0));
                reminder.start = query->int64ValueAtIndex(1);
                // An alarm of 900 on a start of 36000 is due at 35100.
                reminder.due = reminder.start - query->int64ValueAtIndex(2);
                reminder.itemId = query->stringValueAtIndex(3);
                // Without an item id the calendar's row id stands in; otherwise two such calendars
                // starting together would share the key "|36000" and one would be skipped.
                if (reminder.itemId.empty()) reminder.itemId = "rid:" + query->stringValueAtIndex(4);
                reminder.subject = query->stringValueAtIndex(5);
                reminder.notificationId = query->stringValueAtIndex(6);
                wanted.push_back(std::move(reminder));
            }
        }
        postToMain([weak, wanted = std::move(wanted), asked]() mutable {
            if (auto self = weak.lock()) self->install(std::move(wanted), asked);
        });
    });
}

void CalendarReminders::install(std::vector<CalendarReminder> wanted, uint64_t asked) {
    auto timers = calendar_reminder_detail::timers();
    if (!timers || asked < refreshInstalled_) return;
    refreshInstalled_ = asked;
    const int64_t now = zorvel::date::now_time_interval();
    const auto fired = loadFired();
    std::map<std::string, Timer> next;
    std::map<std::string, CalendarReminder> waiting;
    for (auto& reminder : wanted) {
        const std::string key = keyOf(reminder);
        // Told before, or a further row with the same key: one reminder per key.
        if (fired.count(key) || next.count(key) || waiting.count(key)) continue;
        // Already due and waiting for a listener: no timer again.
        if (auto it = waiting_.find(key); it != waiting_.end()) {
            waiting.emplace(key, std::move(reminder));
            continue;
        }
        Timer timer;
        // A moment already past still gets a timer: at 35400, a reminder due at 35100 is set for
        // 35400 + kLateDelay.
        timer.fireAt = reminder.due > now ? reminder.due : now + kLateDelay;
        timer.reminder = std::move(reminder);
        next.emplace(key, std::move(timer));
    }
    // Keep the timers that still fit; stop the others.
    for (auto& [key, timer] : timers_) {
        auto it = next.find(key);
        // A late reminder already waiting keeps its moment: refreshes do not put it off.
        if (it != next.end() && (it->second.fireAt == timer.fireAt || (it->second.reminder.due <= now && timer.fireAt >= now))) {
            // The running timer is taken over. Its callback knows the key alone, so it will find
            // the newer reminder stored here. A changed alarm ends in the other branch: going from
            // 900 to 1800 on a start of 36000 moves the moment from 35100 to 34200, and the old
            // timer is stopped.
            it->second.id = timer.id;
            it->second.fireAt = timer.fireAt;
        } else {
            timers->InvalidateTimer(timer.id);
        }
    }
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    for (auto& [key, timer] : next) {
        // An id other than 0 was taken over above; the rest need a new timer.
        if (timer.id != 0) continue;
        const std::string k = key;
        timer.id = timers->CreateTimer(static_cast<double>(timer.fireAt - now), false, [weak, k] {
            if (auto self = weak.lock()) self->fire(k);
        });
    }
    // What came into the schedule and what left it, before it is replaced.
    const bool first = !firstPassDone_.exchange(true);
    std::vector<CalendarReminder> arrived, left;
    // These two compare the old maps with the new ones, so they must run before the moves below.
    const auto known = [&](const std::string& key) { return timers_.count(key) || waiting_.count(key); };
    const auto kept = [&](const std::string& key) { return next.count(key) || waiting.count(key); };
    const auto consider = [&](const std::string& key, const CalendarReminder& reminder) {
        // Only a reminder ahead of the start is a new one to tell of.
        if (reminder.due >= reminder.start) return;
        // The first pass tells of all such reminders, or of none with the mode set; later passes
        // tell of those whose key was in neither old map.
        if (first ? !mode_.load() : !known(key)) arrived.push_back(reminder);
    };
    for (const auto& [key, timer] : next) consider(key, timer.reminder);
    for (const auto& [key, reminder] : waiting) consider(key, reminder);
    // A reminder that fired was erased from `timers_`, so it is not reported as left. One moved
    // from 36000 to 39600 leaves under its old key and arrives under the new one.
    for (const auto& [key, timer] : timers_) {
        if (!kept(key)) left.push_back(timer.reminder);
    }
    for (const auto& [key, reminder] : waiting_) {
        if (!kept(key)) left.push_back(reminder);
    }
    timers_ = std::move(next);
    // A waiting reminder whose occurrence left the window is no longer due.
    waiting_ = std::move(waiting);
    report(arrived, left);
}

void CalendarReminders::report(const std::vector<CalendarReminder>& arrived, const std::vector<CalendarReminder>& left) {
    // Without a listener the change is still consumed and logged.
    if (!left.empty()) {
        std::vector<std::string> ids;
        for (const auto& reminder : left) {
            LogInfo(calendar_reminder_detail::kModule, "OnDataChange", "", "instance(notification id = %s) on delete",
                    reminder.notificationId.c_str());
            ids.push_back(reminder.notificationId);
        }
        if (const auto listener = listener_) listener->OnDeleteRemindForInstances(ids, user_);
    }
    if (arrived.empty()) {
        announce({});
        return;
    }
    auto database = calendar_reminder_detail::databaseOf(user_);
    if (!database) return;
    std::vector<uint64_t> rids;
    for (const auto& reminder : arrived) rids.push_back(reminder.instanceRid);
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    // Held strongly, so the items can be made with it even if the schedule is gone by then.
    auto user = user_;
    database->executeRead([weak, user, rids](const std::shared_ptr<gem::ReadConnection>& c) {
        CalendarReminderListener::Items items;
        for (uint64_t rid : rids) {
            auto instance = CalendarInstance::objectWithRID(rid, c);
            // Rows may have gone since `Refresh` read them; without the instance both lookups stay
            // null and the entry is skipped.
            auto event = instance ? CalendarEvent::objectWithRID(instance->eventRID(), c) : nullptr;
            auto calendar = instance ? Calendar::objectWithRID(instance->calendarRID(), c) : nullptr;
            if (!event || !calendar) continue;
            // The subject is masked, as every subject in the log.
            LogDebug(calendar_reminder_detail::kModule, "OnDataChange", "", "instance (%s, rid: %lld) should remind",
                     zorvel::StringUtils::ConvertToSensitiveDisplay(event->subject()).c_str(),
                     static_cast<long long>(instance->rid()));
            auto attachments =
                AttachmentEntity::attachmentsInParentOnConnection(static_cast<int64_t>(event->rid()), c, 1);
            items.push_back(std::make_shared<CalendarInstanceItem>(user, instance, event, calendar, attachments));
        }
        postToMain([weak, items] {
            if (auto self = weak.lock()) self->announce(items);
        });
    });
}

void CalendarReminders::announce(const CalendarReminderListener::Items& items) {
    LogInfo(calendar_reminder_detail::kModule, "OnInstancesBuild", "", "on new remind instances size = %d",
            static_cast<int>(items.size()));
    if (const auto listener = listener_; listener && !items.empty()) listener->OnNewRemindForInstannces(items);
}

void CalendarReminders::fire(const std::string& key) {
    auto it = timers_.find(key);
    // A callback whose key has left the schedule has nothing to do.
    if (it == timers_.end()) return;
    const CalendarReminder reminder = it->second.reminder;
    timers_.erase(it);
    if (!listener_) {
        // Recorded as fired only once someone has been told.
        LogInfo(calendar_reminder_detail::kModule, "fire", "",
                "instance (rid = %lld, start = %lld) due, no listener yet", static_cast<long long>(reminder.instanceRid),
                static_cast<long long>(reminder.start));
        waiting_.emplace(key, reminder);
        return;
    }
    deliver(key, reminder);
}

void CalendarReminders::deliverWaiting() {
    if (!listener_ || waiting_.empty()) return;
    std::vector<std::pair<std::string, CalendarReminder>> due(waiting_.begin(), waiting_.end());
    // Emptied before the calls, so a reminder is not handed out twice if a listener leads back
    // here.
    waiting_.clear();
    // The map is sorted by key, so by item id first: "a|39600" comes ahead of "b|36000". Sorting
    // by start tells b first.
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.second.start < b.second.start; });
    for (const auto& [key, reminder] : due) deliver(key, reminder);
}

void CalendarReminders::deliver(const std::string& key, const CalendarReminder& reminder) {
    // Another schedule of the account (one made before a restart of the
    // kit) may have told a listener already.
    if (loadFired().count(key)) return;
    LogInfo(calendar_reminder_detail::kModule, "fire", "", "remind instance (rid = %lld, start = %lld)",
            static_cast<long long>(reminder.instanceRid), static_cast<long long>(reminder.start));
    // Both callers have checked that a listener is set; the copy keeps it alive through the call.
    const auto listener = listener_;
    listener->OnReminder(reminder);
    // Read again: the listener may have caused other records meanwhile.
    auto fired = loadFired();
    // Recorded after the listener returns, so a reminder cut short by the end of the program can
    // be told again.
    fired.insert(key);
    saveFired(fired);
}

void CalendarReminders::scheduleMidnight() {
    auto timers = calendar_reminder_detail::timers();
    if (!timers) return;
    const int64_t now = zorvel::date::now_time_interval();
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    // The start of the local day plus one day: at 23:59:30 that leaves a delay of 30. The lower
    // bound of 1 below keeps the delay positive.
    const int64_t midnight = zorvel::DateTime(now, zone).dateStart().addDaysCopy(1).secSince1970();
    std::weak_ptr<CalendarReminders> weak = weak_from_this();
    midnightTimer_ = timers->CreateTimer(static_cast<double>(midnight > now ? midnight - now : 1), false, [weak] {
        auto self = weak.lock();
        if (!self) return;
        // The window moves on with the day.
        self->midnightTimer_ = 0;
        // The old list was bound to fixed moments, so a new one is needed to see the occurrences
        // that have since come within the limit.
        self->watch();
        self->Refresh();
        self->scheduleMidnight();
    });
}

std::vector<CalendarReminder> CalendarReminders::scheduled() {
    std::vector<CalendarReminder> out;
    // In key order, not by time; a reminder due but not yet told is found in `waiting` instead.
    for (const auto& [key, timer] : timers_) out.push_back(timer.reminder);
    return out;
}

std::vector<CalendarReminder> CalendarReminders::waiting() {
    std::vector<CalendarReminder> out;
    for (const auto& [key, reminder] : waiting_) out.push_back(reminder);
    return out;
}

std::set<std::string> CalendarReminders::loadFired() {
    auto root = user_ ? user_->root() : nullptr;
    auto preferences = root ? root->preferences() : nullptr;
    // Without preferences nothing counts as told.
    if (!preferences) return {};
    const auto list = preferences->GetStringList(user_->email() + "-" + kFiredKey);
    return std::set<std::string>(list.begin(), list.end());
}

void CalendarReminders::saveFired(const std::set<std::string>& fired) {
    auto root = user_ ? user_->root() : nullptr;
    auto preferences = root ? root->preferences() : nullptr;
    if (!preferences) return;
    const int64_t oldest = zorvel::date::now_time_interval() - calendar_reminder_detail::kKeepFired;
    std::vector<std::string> kept;
    for (const auto& key : fired) {
        // The last bar, as an item id may hold bars itself: "a|b|36000" still gives 36000. A key
        // without a bar reads as 0 and is dropped.
        const size_t bar = key.rfind('|');
        const int64_t start = bar == std::string::npos ? 0 : std::atoll(key.c_str() + bar + 1);
        // At a time of 200000 the oldest start kept is 113600: a key ending in 120000 stays, one
        // ending in 36000 goes.
        if (start >= oldest) kept.push_back(key);
    }
    preferences->SetStringList(kept, user_->email() + "-" + kFiredKey);
    preferences->Save();
}

}  // namespace wan
