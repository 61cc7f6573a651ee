/*
 * Reads and writes an account's calendar rows and turns pushed folder changes into folders to
 * sync. Occurrences are derived rows: expandInstancesForMonths creates them for the months
 * somebody views and records those months in the account config, while localModifyCalendars drops
 * an item's occurrences, writes its events and rebuilds the occurrences for the recorded months.
 * The isRecurrent flag ties the two together, since the edit sets it and the expansion visits just
 * the items that carry it. Local edits and deletes run on the caller's write connection and report
 * failure by returning false, so the caller must roll back. The object itself holds nothing but
 * the SDK context; the rest of the state lives in the database.
 */
#include "calendar/module/calendar_module.h"

#include <cstdlib>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "account_config.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/instance/calendar_instance_builder.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/zone/calendar_time_zone_info_provider.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/mail_common/folder/folder_sync_entity.h"
#include "src/mail_common/push/subscribe_folder.h"
#include "src/mail_common/tables/folder_lookup.h"
#include "calendar/task/calendar_item_tasks.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace calendar_module_detail {

constexpr const char* kModule = "CalendarModule";
// Seconds in a 24-hour day, the unit of the start and end times compared with it.
constexpr int64_t kDay = 86400;

ErrorPtr MakeError(int32_t code, const std::string& message) { return std::make_shared<Error>(code, message, false); }

// A keyword for LIKE with its own "%", "_" and escape character taken
// literally.
std::string LikePattern(const std::string& keyword) {
    // The keyword 50%_a becomes %50\%\_a%. The added backslashes have a meaning only in a query
    // that declares ESCAPE '\', as search does. Going byte by byte cannot split a UTF-8 character,
    // because the three escaped characters are ASCII. An empty keyword gives %%, which matches
    // every subject that is not NULL.
    std::string out = "%";
    for (char ch : keyword) {
        if (ch == '%' || ch == '_' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "%";
}

// The zone decides the answer: the same second is midnight in one zone and mid-morning in another,
// so both ends of an occurrence must be tested with one zone name.
bool IsLocalMidnight(int64_t seconds, const std::string& zone) {
    const zorvel::DateTime time(seconds, zone);
    return time.hour() == 0 && time.minute() == 0 && time.second() == 0;
}

// The value may arrive as a JSON number or as decimal text, so 3 and "3" both give 3. Text without
// leading digits, and a value of another kind or a missing one, give 0.
int32_t DataTypeOf(const json11::Json& value) {
    if (value.is_number()) return value.int_value();
    if (value.is_string()) return static_cast<int32_t>(std::strtol(value.string_value().c_str(), nullptr, 10));
    return 0;
}

}  // namespace calendar_module_detail

// A size above 1 means something already follows the opening bracket, so a comma is due. A null
// row is written as 0 to keep the list well formed: rids 12, null and 15 give (12,0,15). No rows
// give (), which SQLite takes as an empty list that matches nothing.
template <class Rows>
std::string RidListText(const Rows& rows) {
    std::string text = "(";
    for (const auto& row : rows) {
        if (text.size() > 1) text += ",";
        text += std::to_string(row ? row->rid() : 0);
    }
    return text + ")";
}

CalendarModule::CalendarModule(std::shared_ptr<SDKContext> context) : context_(std::move(context)) {}

// Null both when the process has no root yet and when the slot is empty or holds an object of
// another type, so callers must test the result.
std::shared_ptr<CalendarModule> CalendarModule::GetInstance() {
    auto root = SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<CalendarModule>(root->Get(kRootSlotCalendarModule)) : nullptr;
}

CalendarTimeZoneInfoProvider& CalendarModule::timeZoneInfoProvider() { return CalendarZoneProvider(); }

// The one place where an account is turned into its database. Null for a null account or a module
// built without a context; the callers here test for it before they touch a connection.
std::shared_ptr<gem::Context> CalendarModule::database(const std::shared_ptr<Account>& account) const {
    if (!account || !context_) return nullptr;
    return context_->GetContext(account->email());
}

// The range is half open: an occurrence that ends exactly at start or begins exactly at end does
// not overlap it. The equality clause brings back rows of zero length: with start 1000, a row from
// 1000 to 1000 fails endTime > 1000 but is kept by startTime == 1000.
InstanceRows CalendarModule::calendarInstancesInRange(int64_t start, int64_t end, bool,
                                                      const std::shared_ptr<Account>& account) {
    InstanceRows rows;
    auto db = database(account);
    if (!db) return rows;
    // The lambda may capture locals by reference because this call returns only after it has run.
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = CalendarInstance::queryWithCondition(
            "(endTime > ? AND startTime < ?) OR startTime == ? ORDER by startTime", c, true);
        if (!query) return;
        // The placeholders are filled in the order they appear in the text, so start is bound
        // twice, around end. A change to the condition must change these calls with it.
        query->bind(start);
        query->bind(end);
        query->bind(start);
        rows = CalendarInstance::objectsFromQuery(query);
        query->reset();
    });
    return rows;
}

InstanceRows CalendarModule::allDayCalendarInstancesInRange(int64_t start, int64_t end, bool,
                                                            const std::shared_ptr<Account>& account) {
    namespace cm = calendar_module_detail;
    InstanceRows rows;
    auto db = database(account);
    if (!db) return rows;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // A day of a spring change lasts 23 hours: the SQL keeps everything
        // that may be a whole day. A row from a local midnight lasting a day
        // or more is kept whatever its end; a shorter one only when it ends
        // at the next local midnight, as that day does.
        auto query = CalendarInstance::queryWithCondition(
            "((endTime > ? AND startTime < ?) OR startTime == ?) AND (endTime - startTime >= ?) ORDER by startTime", c,
            true);
        if (!query) return;
        query->bind(start);
        query->bind(end);
        query->bind(start);
        // 86400 - 3600 = 82800 seconds, 23 hours, the shortest span that can still be a whole
        // local day.
        query->bind(cm::kDay - 3600);
        const std::string zone = zorvel::DateTime::localTimeZoneName();
        for (const auto& row : CalendarInstance::objectsFromQuery(query)) {
            // On an ordinary day a row from 00:00 to 23:00 passes the SQL but is dropped here, as
            // it is under 24 hours and does not end at midnight. On a 23-hour day the row from
            // midnight to midnight has the same length and is kept. A row from 00:00 to 12:00 of
            // the next day lasts 36 hours and is kept as well.
            if (cm::IsLocalMidnight(row->startTime(), zone) &&
                (row->endTime() - row->startTime() >= cm::kDay || cm::IsLocalMidnight(row->endTime(), zone))) {
                rows.push_back(row);
            }
        }
        query->reset();
    });
    return rows;
}

// All events are loaded in a single read. Occurrences of one series share an eventRID, so the
// event is fetched for the first of them and the rest are skipped. An occurrence with rid 0, or
// whose event is not found, adds no entry: callers must look up with find and expect misses.
std::map<int64_t, std::shared_ptr<CalendarEvent>> CalendarModule::eventCacheForInstances(
    const InstanceRows& instances, const std::shared_ptr<Account>& account) {
    std::map<int64_t, std::shared_ptr<CalendarEvent>> events;
    auto db = instances.empty() ? nullptr : database(account);
    if (!db) return events;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& instance : instances) {
            if (!instance || instance->eventRID() == 0) continue;
            const auto rid = static_cast<int64_t>(instance->eventRID());
            if (events.count(rid) > 0) continue;
            if (auto event = instance->event(c)) events.emplace(rid, event);
        }
    });
    return events;
}

// A recurring event can have many occurrences; with LIMIT 1 and no ordering, which of them is
// returned is not defined. Null when the event is null or has no occurrence row, for instance
// because its months were not expanded.
std::shared_ptr<CalendarInstance> CalendarModule::getInstanceFromEvent(const std::shared_ptr<CalendarEvent>& event,
                                                                       const std::shared_ptr<Account>& account) {
    std::shared_ptr<CalendarInstance> row;
    auto db = event ? database(account) : nullptr;
    if (!db) return row;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        // The rid is bound, as every value of a condition here.
        auto query = CalendarInstance::queryWithCondition("eventRID = ? LIMIT 1", c, true);
        if (!query) return;
        query->bind(event->rid());
        if (query->next()) row = CalendarInstance::objectFromQuery(query, 0, true);
        query->reset();
    });
    return row;
}

// No ORDER BY is given, so callers must not rely on the order of the events.
EventRows CalendarModule::eventsForCalendarRID(int64_t calendarRID, const std::shared_ptr<Account>& account) {
    EventRows rows;
    auto db = database(account);
    if (!db) return rows;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = CalendarEvent::queryWithCondition("calendarRID = ?", c, true);
        if (!query) return;
        query->bind(calendarRID);
        rows = CalendarEvent::objectsFromQuery(query);
        query->reset();
    });
    return rows;
}

std::shared_ptr<Calendar> CalendarModule::calendarForItemID(const std::string& itemID,
                                                            const std::shared_ptr<Account>& account) {
    std::shared_ptr<Calendar> row;
    auto db = database(account);
    if (!db) return row;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = Calendar::queryWithCondition("itemID == ?", c, true);
        if (!query) return;
        query->bind(itemID);
        if (query->next()) row = Calendar::objectFromQuery(query, 0, true);
        query->reset();
    });
    return row;
}

// Counts the offline payloads stored under the class name of CalendarItemTask, so waiting tasks of
// other kinds are left out.
int64_t CalendarModule::unsentChangeCount(const std::shared_ptr<Account>& account) {
    return static_cast<int64_t>(OfflineTaskManager::StoredPayloads(account, CalendarItemTask::kClassName).size());
}

// Runs two separate blocking reads, one to find the item's rid and one for its events. They are
// not one snapshot: a write may land between them. An unknown item id gives an empty list.
EventRows CalendarModule::eventsForCalendarItemID(const std::string& itemID, const std::shared_ptr<Account>& account) {
    auto calendar = calendarForItemID(itemID, account);
    return calendar ? eventsForCalendarRID(static_cast<int64_t>(calendar->rid()), account) : EventRows{};
}

void CalendarModule::expandInstancesForMonths(const std::set<int64_t>& months,
                                              const std::shared_ptr<Account>& account) {
    namespace cm = calendar_module_detail;
    std::string text;
    for (int64_t month : months) text += std::to_string(month) + ",";
    LogInfo(cm::kModule, "expandInstancesForMonths", "", "expand instances in months (%s)", text.c_str());
    auto db = database(account);
    if (!db) return;
    // A month recorded as expanded is never expanded again: one whose
    // occurrences could not all be written is rolled back unrecorded, and
    // the next view of it tries again.
    auto expand = [months](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                           gem::TransactionCompletion&) {
        // The counter belongs to the connection and keeps running, so only its growth since this
        // point tells whether this transaction had a failure. Take the snapshot before the first
        // statement.
        const uint64_t failuresBefore = c->statementFailures();
        const auto failed = [&] { return c->statementFailures() != failuresBefore; };
        const auto config = CalendarInstanceBuilder::loadAccountConfig(c);
        std::set<int64_t> expanded;
        if (config) expanded.insert(config->cachedMonths().begin(), config->cachedMonths().end());
        MonthSet fresh;
        fresh.zone = zorvel::DateTime::localTimeZoneName();
        for (int64_t month : months) {
            // Month values are seconds since 1970. One that is not in the recorded set is moved to
            // the first second of its month in the local zone, and the set merges duplicates: two
            // times in the same March leave one start.
            if (expanded.count(month) == 0) fresh.starts.insert(zorvel::DateTime(month, fresh.zone).monthStart().secSince1970());
        }
        // An item whose isRecurrent flag is not set gets no occurrences here, which is why
        // localModifyCalendars must keep that flag right.
        auto query = Calendar::queryWithCondition("isRecurrent = 1", c, false);
        for (const auto& calendar : Calendar::objectsFromQuery(query)) {
            CalendarInstanceBuilder::expandCalendar(c, calendar, fresh);
        }
        // Tested before the months are recorded. If they were recorded despite a failure, later
        // calls would find them in cachedMonths and skip them, and the gaps would stay.
        if (failed()) {
            LogError(cm::kModule, "expandInstancesForMonths", "", "the months' occurrences could not be written");
            rollback = true;
            return;
        }
        // setCachedMonths is given the whole set, so the new starts are merged into the earlier
        // ones first; passing just the fresh ones would forget months already expanded.
        expanded.insert(fresh.starts.begin(), fresh.starts.end());
        // An account without a config row gets one here, and its other settings must be filled in
        // at the same time: push on, push do-not-disturb and badge off.
        if (config) {
            auto copy = config->mutableCopy();
            copy->setCachedMonths(expanded);
            copy->updateObject(c);
        } else {
            auto row = std::make_shared<MutableAccountConfig>(c->getContext());
            row->setCachedMonths(expanded);
            row->setEnablePush(true);
            row->setEnablePushDnd(false);
            row->setShowBadge(false);
            row->insertObject(c);
        }
        // The second test covers the config write itself, so the occurrences and the record of
        // their months are kept together or dropped together.
        rollback = failed();
    };
    // The work runs later on the write queue, which is why the lambda holds its own copy of
    // months.
    db->executeWrite(std::move(expand), nullptr);
}

std::shared_ptr<Cancelable> CalendarModule::search(const std::string& keyword, const std::shared_ptr<Account>& account,
                                                   int32_t limit, SearchCalendarSuccess success,
                                                   CalendarFailure failure) {
    namespace cm = calendar_module_detail;
    auto cancelable = std::make_shared<Cancelable>();
    auto db = database(account);
    // Every failure goes through this helper or is raised on main already, so even a missing
    // database is answered on main and not from inside the call.
    auto fail = [failure](const ErrorPtr& error) {
        postToMain([failure, error] {
            if (failure) failure(error);
        });
    };
    if (!db) {
        fail(cm::MakeError(kNoDatabaseCode, "no database"));
        return cancelable;
    }
    // Everything is captured by value, because search has returned by the time the read runs.
    const bool queued = db->executeRead([=](const std::shared_ptr<gem::ReadConnection>& c) {
        // Cancelled while waiting in the queue: the query is not run at all, and the caller still
        // gets its one answer.
        if (cancelable->isCancel()) {
            fail(cm::MakeError(kCancelledCode, ""));
            return;
        }
        EventRows rows;
        // The keyword is bound as a value; limit is an integer and can be written into the text.
        // The doubled backslash is C++ spelling, and SQL sees ESCAPE '\', the character
        // LikePattern puts in.
        auto query = gem::SQLQuery::prepare(c,
                                            "SELECT * from " + CalendarEvent::tableName() +
                                                " WHERE subject LIKE ? ESCAPE '\\' order by starttime desc  LIMIT " +
                                                std::to_string(limit),
                                            false);
        if (query) {
            query->bind(cm::LikePattern(keyword));
            rows = CalendarEvent::objectsFromQuery(query);
        }
        // Cancellation is tested again on main, since it can arrive while the rows are read or the
        // answer waits. Exactly one branch applies, so success and failure cannot both be called.
        postToMain([=] {
            if (cancelable->isCancel()) {
                if (failure) failure(cm::MakeError(kCancelledCode, ""));
            } else if (success) {
                success(keyword, rows);
            }
        });
    });
    // When the read was not queued its lambda will not answer, so the failure is sent from here.
    if (!queued) fail(cm::MakeError(kNoDatabaseCode, "no database"));
    return cancelable;
}

// Order matters: old occurrences go first, then events and attachments are written, then each
// item's flag is settled and its occurrences are rebuilt from the result. Nothing is undone here
// on failure, so a false result leaves partial writes for the caller to roll back.
bool CalendarModule::localModifyCalendars(const std::vector<std::shared_ptr<MutableCalendar>>& calendars,
                                          const std::vector<std::shared_ptr<MutableCalendarEvent>>& events,
                                          const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                          int32_t mode, const std::shared_ptr<gem::ReadWriteConnection>& c) {
    namespace cm = calendar_module_detail;
    if (calendars.empty() || !c) return true;
    // Any statement of the change that failed fails it: a partly written
    // item must be rolled back, not sent.
    const uint64_t failuresBefore = c->statementFailures();
    // The months already expanded for the account. Rebuilding just these is enough, because the
    // others are filled when expandInstancesForMonths is asked for them.
    const MonthSet months = CalendarInstanceBuilder::cachedMonths(c);
    const std::string condition = "calendarRID IN " + RidListText(calendars);
    CalendarInstance::deleteWithCondition(condition, c);
    // Built from the rids the events carry on entry, before any of them is inserted, so the caller
    // must have assigned those rids already.
    const std::string attachmentCondition = "parentRID IN " + RidListText(events) + " AND parentType = 1";
    // Writes the events as well as logging them: update picks between changing existing rows and
    // inserting new ones. Removing it as mere logging would lose the change.
    auto logEvents = [&](const char* point, bool update) {
        for (const auto& event : events) {
            if (!event) continue;
            LogInfo("CalendarEvent_LifeCycle", point, "", "%s", DescribeEventForLog(*event).c_str());
            if (update) {
                event->updateObject(c);
            } else {
                event->insertObject(c);
            }
        }
    };
    auto insertAttachments = [&] {
        for (const auto& attachment : attachments) {
            if (attachment) attachment->insertObject(c);
        }
    };
    if (mode == CalendarUpdateModeUpdateEvent) {
        LogInfo(cm::kModule, "localModifyCalendars", "", "UPDATEEVENT begin");
        logEvents("Update", true);
        // The given attachments replace the stored ones of these events, so an empty attachment
        // list removes them all. Deleting after inserting would take the new rows too.
        Attachment::deleteWithCondition(attachmentCondition, c);
        insertAttachments();
        LogInfo(cm::kModule, "localModifyCalendars", "", "UPDATEEVENT end");
    } else if (mode == CalendarUpdateModeResetSequence) {
        // Removes every event of the items, including those the caller did not pass, so events
        // must hold the complete new set for this mode.
        CalendarEvent::deleteWithCondition(condition, c);
        LogInfo(cm::kModule, "localModifyCalendars", "", "RESETSEQUENCE begin");
        logEvents("Insert", false);
        Attachment::deleteWithCondition(attachmentCondition, c);
        insertAttachments();
        LogInfo(cm::kModule, "localModifyCalendars", "", "RESETSEQUENCE end");
    } else {
        // Any mode other than 0 and 2 ends here. Existing events and attachments stay, and the
        // given ones are added beside them.
        LogInfo(cm::kModule, "localModifyCalendars", "", "APPENDEVENT begin");
        logEvents("Insert", false);
        insertAttachments();
        LogInfo(cm::kModule, "localModifyCalendars", "", "APPENDEVENT end");
    }
    // Rids of the items for which a recurring event was passed in; for these the stored events
    // need not be read.
    std::set<uint64_t> recurring;
    for (const auto& event : events) {
        if (event && GetEventRecurrenceType(event) == kEventRecurring) recurring.insert(event->calendarRID());
    }
    for (const auto& calendar : calendars) {
        if (!calendar) continue;
        // An item whose edited events are only exceptions keeps expanding
        // as long as its stored series does.
        bool isRecurrent = recurring.count(calendar->rid()) > 0;
        // The read follows the writes on the same connection, so it sees the item as changed. If
        // item 5 gets only an exception appended, its stored series event still makes it
        // recurrent. If its only series event was updated to a single one, no recurring event is
        // left and the flag becomes false.
        if (!isRecurrent) {
            auto query = CalendarEvent::queryWithCondition("calendarRID = ?", c, false);
            if (!query) {
                LogError(cm::kModule, "localModifyCalendars", "", "the stored events could not be read");
                return false;
            }
            query->bind(calendar->rid());
            for (const auto& stored : CalendarEvent::objectsFromQuery(query)) {
                isRecurrent = isRecurrent || GetEventRecurrenceType(stored) == kEventRecurring;
            }
        }
        if (calendar->isRecurrent() != isRecurrent) calendar->setIsRecurrent(isRecurrent);
        calendar->updateObject(c);
        // Runs for single items too, because the occurrences of all the given items were deleted
        // at the start. It must stay after the event writes and the flag update.
        CalendarInstanceBuilder::expandCalendar(c, calendar, months);
    }
    // The results of the single inserts, updates and deletes above are not looked at, so this
    // comparison is what reveals a failed one.
    if (c->statementFailures() != failuresBefore) {
        LogError(cm::kModule, "localModifyCalendars", "", "a write of the change failed");
        return false;
    }
    return true;
}

bool CalendarModule::localDeleteCalendars(const std::vector<std::shared_ptr<Calendar>>& calendars,
                                          const std::shared_ptr<gem::ReadWriteConnection>& c) {
    if (calendars.empty()) return true;
    if (!c) return false;
    // One list serves three deletes: it names the items by their own rid, and their events and
    // occurrences by calendarRID.
    const std::string rids = RidListText(calendars);
    // Each runs: the caller rolls all of them back when one failed.
    const bool events = CalendarEvent::deleteWithCondition("calendarRID IN " + rids, c);
    const bool items = Calendar::deleteWithCondition("rid IN " + rids, c);
    const bool instances = CalendarInstance::deleteWithCondition("calendarRID IN " + rids, c);
    return events && items && instances;
}

const std::string& CalendarModule::BizName() {
    // The caller receives a reference, so the string must outlive the call; a function static
    // does.
    static const std::string name = kBizName;
    return name;
}

std::vector<std::shared_ptr<ISerializable>> CalendarModule::GetShouldPushFolders(const std::string&) {
    // The answer is the same for every account. GetSyncParentsOnReceivedChanges treats the folder
    // id "0" as no particular folder and looks by type alone, and 8 is one of the two types it
    // accepts.
    return {std::make_shared<SubscribeFolder>("0", 8)};
}

SyncParentList CalendarModule::GetSyncParentsOnReceivedChanges(const std::vector<json11::Json>& changes,
                                                               const std::string& email) {
    SyncParentList parents;
    auto db = context_ ? context_->GetContext(email) : nullptr;
    if (!db) return parents;
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (const auto& change : changes) {
            const std::string& folderId = change["folderId"].string_value();
            const std::string& typeText = change["folderType"].string_value();
            char* end = nullptr;
            // The end pointer exposes trailing characters: "13" is accepted, "13x" is not. A
            // folderType sent as a JSON number reads as empty text and is skipped as well.
            const long serverType = std::strtol(typeText.c_str(), &end, 10);
            // A missing or non-decimal type names no calendar folder.
            if (typeText.empty() || *end != '\0' || (serverType != 13 && serverType != 8)) continue;
            const int32_t localType = LocalFolderTypeFromServerType(static_cast<int32_t>(serverType));
            // With the id "0" the folder is found by its local type alone; any other id must match
            // together with the type. A change whose folder is not stored locally is skipped.
            auto folder = folderId != "0" ? GetFolderWithFolderIdAndType(c, folderId, localType)
                                          : GetFolderWithType(c, localType);
            if (!folder) continue;
            auto copy = folder->mutableCopy();
            // The status travels to the sync on a copy of the folder; nothing here writes it to
            // the database.
            copy->setModificationStatus(calendar_module_detail::DataTypeOf(change["dataType"]));
            auto entity = std::make_shared<FolderSyncEntity>();
            entity->InitWithFolder(copy);
            // One entity per accepted change, so two changes of the same folder give two entries.
            parents.push_back(entity);
        }
    });
    return parents;
}

void CalendarModule::OnResponseUpdate(const std::shared_ptr<MutableCalendar>&,
                                      const std::shared_ptr<MutableCalendarEvent>& event, int32_t,
                                      const std::shared_ptr<gem::ReadWriteConnection>& c) {
    if (!event || !c) return;
    auto query = CalendarInstance::queryWithCondition("eventRID = ?", c, false);
    if (!query) return;
    query->bind(event->rid());
    if (!query->next()) return;
    // The row is copied out before reset ends the read, and only then written back on the same
    // connection.
    auto copy = CalendarInstance::objectFromQuery(query, 0, true)->mutableCopy();
    query->reset();
    // The query matched on this very rid, so the value does not change. The pair of calls is there
    // to write the row again; dropping it as a no-op would leave live lists showing the old
    // answer.
    copy->setEventRID(event->rid());
    copy->updateObject(c);
}

// The template's body is in this source file, so other sources can link only against the row types
// instantiated here. A new row type used elsewhere needs its own line.
template std::string RidListText(const std::vector<std::shared_ptr<MutableCalendar>>&);
template std::string RidListText(const std::vector<std::shared_ptr<Calendar>>&);
template std::string RidListText(const std::vector<std::shared_ptr<MutableCalendarEvent>>&);

}  // namespace wan
