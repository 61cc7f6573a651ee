// The calendar module's changes: sending and updating events, the three
// deletes, invitation answers and comparisons, folder rights and ICS files.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/timezone_alias.h"
#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar/util/calendar_utils.h"
#include "calendar/module/calendar_tasks.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "driver/event/notification_center.h"
#include "folder.h"
#include "gem/connection.h"
#include "gem/context.h"
#include "gem/sql_query.h"
#include "local_time.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail_common/file/file_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace calendar_change_detail {

constexpr int32_t kCancelled = 2;
constexpr int32_t kEventAttachment = 1;

void Post(const std::string& name) {
    if (auto center = NotificationCenter::defaultCenter()) center->postNotification(name, {});
}

// Answers a change whose task kind is missing, once, on "main".
void AnswerMissing(const CalendarTask::Failure& failure) {
    postToMain([failure] {
        if (failure) failure(MissingCalendarTasksError());
    });
}

void Enqueue(const CalendarTaskPtr& task) {
    const auto enqueue = CalendarTasks::Get().enqueue;
    if (!enqueue) {
        task->Fail(MissingCalendarTasksError());
        return;
    }
    enqueue(task, CalendarTasks::kQueueId);
}

void EnqueueOnMain(const CalendarTaskPtr& task) {
    postToMain([task] { Enqueue(task); });
}

// The change goes to the service only once it is stored; a write that did
// not commit fails the call.
ErrorPtr NotStoredError(const gem::TransactionResult& result) {
    return std::make_shared<Error>(300, "the change was not stored: " + result.message, false);
}

void EnqueueOnMainIfStored(const CalendarTaskPtr& task, const gem::TransactionResult& result) {
    if (result.committed()) return EnqueueOnMain(task);
    const ErrorPtr error = NotStoredError(result);
    postToMain([task, error] { task->Fail(error); });
}

bool SameRule(const std::shared_ptr<CalendarRecurrence>& a, const std::shared_ptr<CalendarRecurrence>& b) {
    if (!a || !b) return !a && !b;
    return a->count() == b->count() && a->durationInSecond() == b->durationInSecond() && a->freq() == b->freq() &&
           a->interval() == b->interval() && a->recurIDForException() == b->recurIDForException() &&
           a->until() == b->until() && a->weekStart() == b->weekStart() &&
           a->byDayListOfMonth() == b->byDayListOfMonth() && a->byDayListOfWeek() == b->byDayListOfWeek() &&
           a->byDayListOfYear() == b->byDayListOfYear() && a->byMonthListOfYear() == b->byMonthListOfYear() &&
           a->byWeekListOfYear() == b->byWeekListOfYear();
}

bool HasEmail(const std::vector<std::shared_ptr<CalendarAttendee>>& list, const std::string& email) {
    for (const auto& attendee : list) {
        if (attendee && attendee->email() == email) return true;
    }
    return false;
}

std::string EmailOf(const std::shared_ptr<CalendarAttendee>& attendee) { return attendee ? attendee->email() : ""; }

}  // namespace calendar_change_detail

void CalendarModule::sendCalendar(const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::shared_ptr<MutableCalendarEvent>& event,
                                  const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                  const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool,
                                  std::function<void()> success, CalendarFailure failure) {
    namespace cd = calendar_change_detail;
    const auto maker = CalendarTasks::Get().sendCalendar;
    auto db = database(account);
    if (!calendar || !event || !db || !maker) {
        if (!db) {
            postToMain([failure] {
                if (failure) failure(std::make_shared<Error>(kNoDatabaseCode, "no database", false));
            });
        } else {
            cd::AnswerMissing(failure);
        }
        return;
    }
    const std::string zone = zorvel::DateTime::localTimeZoneName();
    if (event->startTZID().empty()) event->setStartTZID(zone);
    if (event->endTZID().empty()) event->setEndTZID(zone);
    event->setDtStart(CalendarUtils::MakeLocalTime(event->startTime(), event->startTZID()));
    event->setDtEnd(CalendarUtils::MakeLocalTime(event->endTime(), event->endTZID()));
    if (calendar->timeZoneListDump().empty()) {
        std::string rule = zorvel::DateTime::timeZoneRulePosixString(zone);
        if (rule.empty()) {
            const std::string paired = zorvel::DateTimeZoneBackwardHelper::backwardTZID(zone);
            if (!paired.empty()) rule = zorvel::DateTime::timeZoneRulePosixString(paired);
        }
        if (!rule.empty()) calendar->setTimeZoneListDump(json11::Json(json11::Json::array{CalendarUtils::TimeZoneListJson(zone, rule)}).dump());
    }
    calendar->addToContext(db);
    event->addToContext(db);
    auto task = maker(folder, calendar, event, attachments, context_, account, true);
    task->SetContinuations(
        [success] {
            cd::Post("calendarSendSuccess");
            if (success) success();
        },
        [failure](const ErrorPtr& error) {
            cd::Post("calendarSendFailure");
            if (failure) failure(error);
        });
    cd::Enqueue(task);
}

void CalendarModule::updateCalendar(const std::shared_ptr<MutableCalendar>& calendar,
                                    const std::shared_ptr<MutableCalendarEvent>& given,
                                    const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                    const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool,
                                    int32_t mode, std::function<void()> success, CalendarFailure failure) {
    namespace cd = calendar_change_detail;
    const auto maker = CalendarTasks::Get().modifyCalendar;
    auto db = database(account);
    if (!calendar || !given || !db || !maker) {
        cd::AnswerMissing(failure);
        return;
    }
    std::shared_ptr<MutableCalendarEvent> event = given;
    if (mode != CalendarUpdateModeResetSequence && mode != CalendarUpdateModeUpdateEvent) {
        // A new exception of the series (or a new event): a row of its own.
        // A row's rid is its identity in the row caches and never changes,
        // so a row that has one becomes a new row as a copy; the caller's
        // row keeps its rid and links (no caller reads them afterwards).
        if (event->rid() != 0) event = CalendarEvent::fromJson(event->toJson())->mutableCopy();
        event->addToContext(db);
        event->setCalendarRID(calendar->rid());
        event->setFolderRID(calendar->folderRID());
    } else if (event->rid() == 0) {
        event->addToContext(db);
        event->setCalendarRID(calendar->rid());
        event->setFolderRID(calendar->folderRID());
    }
    event->setDtStart(CalendarUtils::MakeLocalTime(event->startTime(), event->startTZID()));
    event->setDtEnd(CalendarUtils::MakeLocalTime(event->endTime(), event->endTZID()));
    std::vector<std::shared_ptr<MutableAttachment>> linked;
    for (const auto& attachment : attachments) {
        if (!attachment) continue;
        if (attachment->rid() == 0 || (attachment->parentRID() != 0 &&
                                       attachment->parentRID() != static_cast<int64_t>(event->rid()))) {
            // A copy for the same reason: a new rid is a new row. One
            // without a rid is copied too, so that the caller's rows stay
            // new and sending them again after a failure makes new rows.
            auto fresh = Attachment::fromJson(attachment->toJson())->mutableCopy();
            fresh->addToContext(db);
            linked.push_back(fresh);
        } else {
            linked.push_back(attachment);
        }
        linked.back()->setParentRID(static_cast<int64_t>(event->rid()));
        linked.back()->setParentType(cd::kEventAttachment);
    }
    auto task = maker(folder ? folder->folderID() : std::string(), calendar, {event}, linked, context_, account);
    task->SetContinuations(std::move(success), std::move(failure));
    db->executeReadWriteInTransaction2(
        [calendar, event, linked, mode, task](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                             gem::TransactionCompletion& done) {
            rollback = !localModifyCalendars({calendar}, {event}, linked, mode, c);
            done = [task](const gem::TransactionResult& result) { cd::EnqueueOnMainIfStored(task, result); };
        });
}

void CalendarModule::OnCalendarUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                                      const std::shared_ptr<MutableCalendarEvent>& event,
                                      const std::shared_ptr<Folder>& folder,
                                      const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                      const std::shared_ptr<Account>& account) {
    updateCalendar(calendar, event, attachments, folder, account, false, CalendarUpdateModeUpdateEvent, nullptr,
                   nullptr);
}

void CalendarModule::deleteCalendar(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<Folder>& folder,
                                    const std::shared_ptr<Account>& account, bool, std::function<void()> success,
                                    CalendarFailure failure) {
    namespace cd = calendar_change_detail;
    auto db = database(account);
    if (!calendar || !db) {
        cd::AnswerMissing(failure);
        return;
    }
    CalendarTaskPtr task;
    if (!calendar->itemID().empty()) {
        const auto maker = CalendarTasks::Get().deleteCalendar;
        if (!maker) {
            cd::AnswerMissing(failure);
            return;
        }
        task = maker(folder ? folder->folderID() : std::string(), calendar, nullptr, context_, account);
        task->SetContinuations(success, failure);
    }
    auto copy = calendar->mutableCopy();
    // A delete that was not stored whole is rolled back and fails the call:
    // the service is asked to delete nothing.
    db->executeWrite(
        [copy](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback, gem::TransactionCompletion&) {
            rollback = !localDeleteCalendars({copy}, c);
        },
        [task, success, failure](const gem::TransactionResult& result) {
            if (task) return cd::EnqueueOnMainIfStored(task, result);
            postToMain([result, success, failure] {
                if (result.committed()) {
                    if (success) success();
                } else if (failure) {
                    failure(cd::NotStoredError(result));
                }
            });
        });
}

void CalendarModule::deleteEvent(const std::shared_ptr<Calendar>& calendar, const std::shared_ptr<CalendarEvent>& event,
                                 const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool,
                                 std::function<void()> success, CalendarFailure failure) {
    namespace cd = calendar_change_detail;
    const auto maker = CalendarTasks::Get().deleteCalendar;
    auto db = database(account);
    if (!calendar || !event || !db || !maker) {
        cd::AnswerMissing(failure);
        return;
    }
    const auto rule = event->recurrenceRule();
    const int64_t recurId = rule ? rule->recurIDForException() : 0;
    std::vector<std::shared_ptr<MutableCalendarEvent>> events;
    std::vector<std::shared_ptr<MutableAttachment>> attachments;
    db->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto query = CalendarEvent::queryWithCondition("calendarRID = ?", c, false);
        if (!query) return;
        query->bind(calendar->rid());
        for (const auto& stored : CalendarEvent::objectsFromQuery(query)) {
            if (stored->rid() == event->rid() || GetEventRecurrenceType(stored) == kEventException) continue;
            auto copy = stored->mutableCopy();
            auto dates = copy->exceptionDateList();
            dates.push_back(recurId);
            copy->setExceptionDateList(dates);
            events.push_back(copy);
        }
        if (events.empty()) return;
        for (const auto& attachment : Attachment::objectsFromQuery(Attachment::queryWithCondition(
                 "parentRID IN " + RidListText(events) + " AND parentType = 1", c, false))) {
            attachments.push_back(attachment->mutableCopy());
        }
    });
    auto cancelled = event->mutableCopy();
    cancelled->setEventStatus(cd::kCancelled);
    events.push_back(cancelled);
    auto task = maker(folder ? folder->folderID() : std::string(), calendar, cancelled, context_, account);
    task->SetContinuations(std::move(success), std::move(failure));
    auto calendarCopy = calendar->mutableCopy();
    db->executeReadWriteInTransaction2(
        [calendarCopy, events, attachments, task](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                                 gem::TransactionCompletion& done) {
            rollback = !localModifyCalendars({calendarCopy}, events, attachments, CalendarUpdateModeUpdateEvent, c);
            done = [task](const gem::TransactionResult& result) { cd::EnqueueOnMainIfStored(task, result); };
        });
}

void CalendarModule::deleteInstance(const std::shared_ptr<Calendar>& calendar,
                                    const std::shared_ptr<CalendarEvent>& event,
                                    const std::shared_ptr<CalendarInstance>& instance,
                                    const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool,
                                    std::function<void()> success, CalendarFailure failure) {
    namespace cd = calendar_change_detail;
    const auto maker = CalendarTasks::Get().modifyCalendar;
    auto db = database(account);
    if (!calendar || !event || !instance || !db || !maker) {
        cd::AnswerMissing(failure);
        return;
    }
    const int64_t start = instance->startTime();
    auto copy = event->mutableCopy();
    auto dates = copy->exceptionDateList();
    if (std::find(dates.begin(), dates.end(), start) == dates.end()) {
        dates.push_back(start);
        copy->setExceptionDateList(dates);
    }
    // The series' attachments, all of them, as the file module lists them.
    std::vector<std::shared_ptr<MutableAttachment>> attachments;
    if (auto files = FileModule::GetInstance()) {
        for (const auto& attachment : files->queryAttachments(account, static_cast<int64_t>(copy->rid()),
                                                              cd::kEventAttachment, zorvel_gen::AttachmentType::All)) {
            attachments.push_back(attachment->mutableCopy());
        }
    }
    auto task = maker(folder ? folder->folderID() : std::string(), calendar->mutableCopy(), {copy}, attachments,
                      context_, account);
    task->SetContinuations(std::move(success), std::move(failure));
    auto calendarCopy = calendar->mutableCopy();
    db->executeReadWriteInTransaction2(
        [calendarCopy, copy, attachments, task](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                                               gem::TransactionCompletion& done) {
            rollback = !localModifyCalendars({calendarCopy}, {copy}, attachments, CalendarUpdateModeUpdateEvent, c);
            done = [task](const gem::TransactionResult& result) { cd::EnqueueOnMainIfStored(task, result); };
        });
}

void CalendarModule::responseCalendar(const std::shared_ptr<MutableCalendar>& calendar,
                                      const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                                      const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account,
                                      bool online, std::function<void()> success, CalendarFailure failure) {
    auto center = InvitationResponseCenter::GetInstance();
    if (!center) {
        calendar_change_detail::AnswerMissing(failure);
        return;
    }
    center->MakeResponse(calendar, event, status, folder, account, online, std::move(success), std::move(failure));
}

int32_t CalendarModule::attendeeStatusForCalendarEvent(const std::shared_ptr<CalendarEvent>& event,
                                                       const std::shared_ptr<Account>& account) {
    return InvitationResponseCenter::AttendeeStatusForCalendarEvent(event, account);
}

bool CalendarModule::isEqual(const std::shared_ptr<CalendarEvent>& event,
                             const std::shared_ptr<CalendarEvent>& originalEvent) {
    namespace cd = calendar_change_detail;
    if (!event || !originalEvent) return event == originalEvent;
    const auto& a = *event;
    const auto& b = *originalEvent;
    if (a.subject() != b.subject() || a.location() != b.location() || a.body() != b.body() ||
        a.startTime() != b.startTime() || a.endTime() != b.endTime() || a.isAllDayEvent() != b.isAllDayEvent() ||
        a.alarm() != b.alarm() || a.eventStatus() != b.eventStatus() || a.eventClass() != b.eventClass()) {
        return false;
    }
    const auto& mine = a.attendeeList();
    const auto& theirs = b.attendeeList();
    if (mine.size() != theirs.size()) return false;
    for (size_t i = 0; i < mine.size(); ++i) {
        if (cd::EmailOf(mine[i]) != cd::EmailOf(theirs[i])) return false;
    }
    return cd::SameRule(a.recurrenceRule(), b.recurrenceRule());
}

int32_t CalendarModule::calculateChanges(const std::shared_ptr<CalendarEvent>& event,
                                         const std::shared_ptr<CalendarInstance>& instance,
                                         const std::shared_ptr<CalendarEvent>& originalEvent) {
    namespace cd = calendar_change_detail;
    if (!event || !instance || !originalEvent) return 0;
    const auto& a = *event;
    const auto& b = *originalEvent;
    int32_t changes = 0;
    if (a.subject() != b.subject()) changes |= CalendarChangeSubject;
    if (a.location() != b.location()) changes |= CalendarChangeLocation;
    if (a.body() != b.body()) changes |= CalendarChangeBody;
    if (a.startTime() != instance->startTime() || a.endTime() != instance->endTime() ||
        a.isAllDayEvent() != b.isAllDayEvent() || a.eventStatus() != b.eventStatus() ||
        a.eventClass() != b.eventClass()) {
        changes |= CalendarChangeTimeOrStatus;
    }
    if (a.alarm() != b.alarm()) changes |= CalendarChangeAlarm;
    if (!cd::SameRule(a.recurrenceRule(), b.recurrenceRule())) changes |= CalendarChangeRecurrence;
    for (const auto& attendee : b.attendeeList()) {
        if (!cd::HasEmail(a.attendeeList(), cd::EmailOf(attendee))) changes |= CalendarChangeAttendeesRemoved;
    }
    for (const auto& attendee : a.attendeeList()) {
        if (!cd::HasEmail(b.attendeeList(), cd::EmailOf(attendee))) changes |= CalendarChangeAttendeesAdded;
    }
    return changes;
}

void CalendarModule::queryFolderCanModify(const std::shared_ptr<Folder>& folder,
                                          const std::shared_ptr<Account>& account, std::function<void(bool)> success,
                                          CalendarFailure failure) {
    const auto maker = CalendarTasks::Get().queryFolderCanModify;
    if (!maker) {
        calendar_change_detail::AnswerMissing(failure);
        return;
    }
    auto task = maker(folder ? folder->folderID() : std::string(), context_, account);
    std::weak_ptr<CalendarTask> weak = task;
    task->SetContinuations(
        [weak, success] {
            auto alive = weak.lock();
            if (alive && success) success(alive->canModify.load());
        },
        std::move(failure));
    calendar_change_detail::EnqueueOnMain(task);
}

std::shared_ptr<CancelItems> CalendarModule::downloadICSForItemID(const std::string& itemID,
                                                                  const std::string& localPath,
                                                                  const std::shared_ptr<Folder>& folder,
                                                                  const std::shared_ptr<Account>& account,
                                                                  std::function<void()> success,
                                                                  CalendarFailure failure) {
    auto handle = std::make_shared<CancelItems>();
    const auto maker = CalendarTasks::Get().loadCalendarICS;
    if (!maker) {
        calendar_change_detail::AnswerMissing(failure);
        return handle;
    }
    auto task = maker(itemID, localPath, folder ? folder->folderID() : std::string(), context_, account);
    task->SetContinuations(
        [handle, success] {
            if (!handle->isCancel() && success) success();
        },
        [handle, failure](const ErrorPtr& error) {
            if (!handle->isCancel() && failure) failure(error);
        });
    handle->Add(task);
    calendar_change_detail::EnqueueOnMain(task);
    return handle;
}

std::shared_ptr<CancelItems> CalendarModule::uploadICSForLocalPath(const std::string& localPath,
                                                                   const std::shared_ptr<Folder>& folder,
                                                                   const std::shared_ptr<Account>& account,
                                                                   std::function<void(const std::string&)> complete,
                                                                   CalendarFailure failure) {
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(localPath, &buffer);
    std::string ics;
    if (buffer && length > 0) ics.assign(buffer, static_cast<size_t>(length));
    delete[] buffer;
    return uploadICS(ics, folder, account, std::move(complete), std::move(failure));
}

std::shared_ptr<CancelItems> CalendarModule::uploadICS(const std::string& ics, const std::shared_ptr<Folder>& folder,
                                                       const std::shared_ptr<Account>& account,
                                                       std::function<void(const std::string&)> complete,
                                                       CalendarFailure failure) {
    auto handle = std::make_shared<CancelItems>();
    if (ics.empty()) {
        if (failure) failure(std::make_shared<Error>(1312, "ICS file is empty", false));
        return handle;
    }
    const auto maker = CalendarTasks::Get().updateCalendarICS;
    if (!maker) {
        calendar_change_detail::AnswerMissing(failure);
        return handle;
    }
    auto task = maker(ics, folder ? folder->folderID() : std::string(), context_, account);
    std::weak_ptr<CalendarTask> weak = task;
    task->SetContinuations(
        [weak, handle, complete] {
            auto alive = weak.lock();
            if (alive && !handle->isCancel() && complete) complete(alive->resultText);
        },
        [handle, failure](const ErrorPtr& error) {
            if (!handle->isCancel() && failure) failure(error);
        });
    handle->Add(task);
    calendar_change_detail::EnqueueOnMain(task);
    return handle;
}

}  // namespace wan
