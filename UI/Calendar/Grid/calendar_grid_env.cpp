/*
 * Fills the grid views' seams from the calendar module and the shared caches, and keeps the system
 * calendars' occurrences beside a view's own. A view's refresh puts its range to `ask`; an answer
 * that differs replaces `rows_` and sets off another refresh, in which `mergeInto` adds the kept
 * rows to the view's list. `serial_` and `answering_` keep outdated answers and repeated questions
 * out of that loop.
 */
#include "UI/Calendar/Grid/calendar_grid_env.h"

#include <algorithm>

#include "Infrastructure/Category/unset_seam.h"
#include "UI/Calendar/Grid/calendar_range_adapter.h"
#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"

namespace calendarui {

CalendarGridEnv defaultGridEnv() {
    CalendarGridEnv env;
    env.instances = [](const WANAccount& account) -> std::shared_ptr<acd::Model> {
        return KVMCalendarSQLModelCache::sharedCache().filteredInstanceSQLModelForAccount(account);
    };
    env.eventCache = [](const QList<WANCalendarInstance>& instances, const WANAccount& account) {
        // Without a module the view gets an empty map, and `expandMonths` below does nothing.
        const auto module = WANCalendarModule::GetInstance();
        return module ? module->eventCacheForInstances(instances, account) : QMap<qint64, WANCalendarEvent>();
    };
    env.expandMonths = [](const QSet<qint64>& months, const WANAccount& account) {
        if (const auto module = WANCalendarModule::GetInstance()) module->expandInstancesForMonths(months, account);
    };
    env.folderColor = [](quint64 rid) { return mailsession::FolderColorCache::shared().bkColorForFolderRID(rid); };
    env.now = [] { return QDateTime::currentDateTime(); };
    env.calendarOf = [](const WANCalendarEvent& event) { return bridge::calendar::calendar(event); };
    return env;
}

WANCalendar calendarOfEvent(const CalendarGridEnv& env, const WANCalendarEvent& event) {
    return env.calendarOf && !event.isNull() ? env.calendarOf(event) : WANCalendar();
}

namespace {

// Compares position by position, so the same rows in another order count as a change, while a
// change in a field not listed here does not.
bool sameRows(const QList<WANSystemCalendarOccurrence>& a, const QList<WANSystemCalendarOccurrence>& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto& x = a[i];
        const auto& y = b[i];
        if (x.instance.startTime() != y.instance.startTime() || x.instance.endTime() != y.instance.endTime() ||
            x.instance.folderRID() != y.instance.folderRID() || x.event.subject() != y.event.subject() ||
            x.event.location() != y.event.location() || x.event.isAllDayEvent() != y.event.isAllDayEvent())
            return false;
    }
    return true;
}

}  // namespace

// The callback keeps a bare `this`: the feed has to live as long as `receiver`.
void SystemOccurrenceFeed::ask(const CalendarGridEnv& env, qint64 a, qint64 b, QObject* receiver,
                               std::function<void()> changed) {
    if (answering_ || !env.systemOccurrences || !env.firstAccount) return;
    const auto account = env.firstAccount();
    if (!account) return;
    // Of questions 4 and 5 only 5 is still heard: the answer to 4 finds `serial_` at 5 and is
    // dropped.
    const quint64 serial = ++serial_;
    env.systemOccurrences(a, b, *account, receiver,
                          [this, serial, changed](const QList<WANSystemCalendarOccurrence>& found) {
                              if (serial != serial_ || sameRows(found, rows_)) return;
                              // Stored before `changed` runs, since the refresh made there already
                              // merges these rows.
                              rows_ = found;
                              answering_ = true;
                              if (changed) changed();
                              answering_ = false;
                          });
}

void SystemOccurrenceFeed::mergeInto(qint64 a, qint64 b, QList<WANCalendarInstance>& list,
                                     QMap<qint64, WANCalendarEvent>& events) const {
    bool added = false;
    for (const auto& row : rows_) {
        if (!inRange(row.instance.startTime(), row.instance.endTime(), a, b)) continue;
        list.push_back(row.instance);
        events.insert(qint64(row.instance.eventRID()), row.event);
        added = true;
    }
    // With nothing added the list keeps the caller's order untouched.
    if (!added) return;
    // Stable, so at equal starts the view's own occurrences stay ahead of the system ones appended
    // above.
    std::stable_sort(list.begin(), list.end(), [](const WANCalendarInstance& x, const WANCalendarInstance& y) {
        return x.startTime() < y.startTime();
    });
}

bool seamSet(bool set, const char* name) {
    if (!set) kvm::reportUnsetSeam(name);
    return set;
}

}  // namespace calendarui
