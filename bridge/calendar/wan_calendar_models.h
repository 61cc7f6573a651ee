// The live lists of the calendar bridge, each a `bridge::SQLListModel` over
// one core list of table rows; the rows reach the screens through the
// class-name registry as `WANCalendar`, `WANCalendarEvent` and
// `WANCalendarInstance` (`bridge::calendar::loadCalendarClassMap`).
// `fromCore` wraps a list its maker has already started (null for none).
#pragma once

#include <memory>

#include "gem/context.h"

#include "bridge/foundation/sql_list_model.h"

namespace wan {
class Calendar;
class CalendarEvent;
class CalendarInstance;
class CalendarInstanceItem;
class User;
}  // namespace wan

class WANCalendarSQLModel final : public bridge::SQLListModel<wan::Calendar, wan::Calendar> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANCalendarSQLModel> fromCore(std::shared_ptr<Core> core) {
        if (!core) return nullptr;
        return std::make_unique<WANCalendarSQLModel>(std::move(core));
    }
};

class WANCalendarEventSQLModel final : public bridge::SQLListModel<wan::CalendarEvent, wan::CalendarEvent> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANCalendarEventSQLModel> fromCore(std::shared_ptr<Core> core) {
        if (!core) return nullptr;
        return std::make_unique<WANCalendarEventSQLModel>(std::move(core));
    }
};

class WANCalendarInstanceSQLModel final : public bridge::SQLListModel<wan::CalendarInstance, wan::CalendarInstance> {
public:
    using SQLListModel::SQLListModel;
    static std::unique_ptr<WANCalendarInstanceSQLModel> fromCore(std::shared_ptr<Core> core) {
        if (!core) return nullptr;
        return std::make_unique<WANCalendarInstanceSQLModel>(std::move(core));
    }
};

// The live list of the calendar's occurrences as the core's instance items
// (with their event, calendar and attachments). Made idle by the screen and
// started with `setup`; with a user each row becomes its item (a row whose
// event or calendar cannot be read is left out), without one the rows are
// the occurrence rows themselves. No operation hands one out.
class WANCalendarInstanceItemSQLModel final
    : public bridge::SQLListModel<wan::CalendarInstanceItem, wan::CalendarInstance> {
public:
    using SQLListModel::SQLListModel;
    WANCalendarInstanceItemSQLModel(const std::shared_ptr<wan::User>& user, const std::shared_ptr<gem::Context>& context);
};
