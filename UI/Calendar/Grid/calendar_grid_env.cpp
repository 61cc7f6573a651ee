#include "UI/Calendar/Grid/calendar_grid_env.h"

#include "Infrastructure/Category/unset_seam.h"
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

bool seamSet(bool set, const char* name) {
    if (!set) kvm::reportUnsetSeam(name);
    return set;
}

}  // namespace calendarui
