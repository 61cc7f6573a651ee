/*
 * Implements the calendar service operations that need more than plain forwarding: finding a
 * user's service, exchanging the system calendar source shared by the services, syncing folders,
 * and turning system calendar instances into row wrappers. Core calls run under a guard, so a
 * throw becomes a null result or a failure answer. The asynchronous operations build their answer
 * first and use it for both the core's reply and a throw, so the caller hears both the same way.
 */
#include "bridge/calendar/wan_calendar_service.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "bridge/calendar/wan_system_calendar_source.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/closure.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/reminder/calendar_remind_data_source.h"
#include "calendar/service/calendar_service.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar/system/ics_calendar_source.h"
#include "calendar/view/calendar_data_view.h"
#include "calendar/zorvel_gen/calendar_data_view.h"
#include "calendar/zorvel_gen/calendar_event_draft.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"

// The forwarders that follow the rules are generated (wan_calendar_service_ops.cpp,
// from wan_calendar_service.proxy.json); here are those with something of
// their own.

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

std::shared_ptr<WANCalendarService> WANCalendarService::GetInstance(const WANUser& user) {
    auto core = guarded("CalendarService.GetInstance", [&]() -> std::shared_ptr<wan::CalendarService> {
        auto row = std::dynamic_pointer_cast<wan::User>(user.toCore());
        // A null user and a row of another type both fail the cast, so the core lookup runs only
        // with a real user row.
        return row ? wan::CalendarService::GetInstance(row) : nullptr;
    });
    if (!core) return nullptr;
    return bridge::proxyOf<WANCalendarService>(core);
}

void WANCalendarService::AddSystemCalendarSource(const std::shared_ptr<WANSystemCalendarSource>& source) {
    bridge::guardedVoid("CalendarService.AddSystemCalendarSource", [&] {
        std::shared_ptr<zorvel_gen::SystemCalendarSource> core;
        // A null source still makes the call, with a null core, because that is how the current
        // source is removed.
        if (source) core = source->toCore();
        wan::CalendarService::AddSystemCalendarSource(std::move(core));
    });
}

void WANCalendarService::SyncAllCalendarFolders(QObject* receiver, StatusBlock done) {
    // One answer per folder sync: a closure that forwards every call.
    using SyncClosure = bridge::Closure<zorvel_gen::BaseErrorCallback, bridge::Shots::Many, int64_t,
                                        const std::string&, const std::string&>;
    // Stays null without a done block; the sync then runs all the same, and its answers go
    // nowhere.
    std::shared_ptr<SyncClosure> closure;
    if (done) {
        closure = SyncClosure::make(receiver, [done](int64_t code, const std::string& message,
                                                     const std::string& domain) {
            done(code, toQString(message), toQString(domain));
        });
    }
    bridge::guardedAsync("CalendarService.SyncAllCalendarFolders", [&] { core_->SyncAllCalendarFolders(closure); },
                         [&](const WANError& error) {
                             // The failure takes the same route as a sync answer, so done must
                             // expect it among the folder answers. The texts go back to
                             // std::string because the closure takes the core's types.
                             if (closure) closure->call(error.code(), toStd(error.message()), toStd(error.domain()));
                         });
}

std::shared_ptr<WANSystemCalendarSource> WANCalendarService::SystemCalendarSource() {
    auto core = guarded("CalendarService.SystemCalendarSource", [] {
        // A source of any other type comes out of the cast as null, just like having no source.
        return std::dynamic_pointer_cast<wan::IcsCalendarSource>(wan::CalendarService::SystemCalendarSource());
    });
    return bridge::proxyOf<WANSystemCalendarSource>(core);
}

void WANCalendarService::GetSystemInstanceInRange(qint64 start, qint64 end, const QSet<quint64>& hiddenFolderRids,
                                                  QObject* receiver,
                                                  std::function<void(const QList<WANSystemCalendarOccurrence>&)> found) {
    std::set<int64_t> hidden;
    for (quint64 rid : hiddenFolderRids) hidden.insert(static_cast<int64_t>(rid));
    const bridge::Receiver guard(receiver);
    // Held weakly, so a pending request does not keep the service alive. Once the service is gone,
    // each folder lookup below gives null and the answer is an empty list.
    std::weak_ptr<wan::CalendarService> weak = core_;
    auto answer = [guard, weak, found](const wan::SystemEventInstances& instances) {
        // Rows made here, on the source's thread; the list is handed over.
        auto service = weak.lock();
        QList<WANSystemCalendarOccurrence> out;
        quint64 next = 0;
        for (const auto& instance : instances) {
            const auto folder = service ? service->GetFolderForSystemCalendar(instance.calendarId) : nullptr;
            // Both rows need a folder id, so an instance whose calendar has no folder is left out.
            // It is skipped before the counter moves, which keeps the ids consecutive.
            if (!folder) continue;
            // The first instance kept gets 2^62 + 1, the second 2^62 + 2. Counting starts again
            // with each answer, so an id is unique within one list but may stand for another
            // occurrence in the next; do not keep it as a key across queries.
            const quint64 rid = WANSystemCalendarOccurrence::kRowBit | ++next;
            auto values = std::make_shared<wan::CalendarInstanceImp>();
            values->rid = rid;
            values->startTime = instance.startTime;
            values->endTime = instance.endTime;
            values->folderRID = folder->rid();
            values->eventRID = rid;
            auto event = std::make_shared<wan::CalendarEventImp>();
            event->rid = rid;
            event->startTime = instance.startTime;
            event->endTime = instance.endTime;
            event->isAllDayEvent = instance.isAllDay;
            event->folderRID = folder->rid();
            // Without a source event, the subject, location and body keep their defaults, while
            // the times and the folder are still shown.
            if (const auto& source = instance.source) {
                event->subject = source->subject();
                event->location = source->location();
                event->body = source->body();
            }
            out.push_back({WANCalendarInstance(wan::CalendarInstance::makeStored(values, nullptr)),
                           WANCalendarEvent(wan::CalendarEvent::makeStored(event, nullptr))});
        }
        // The stable sort keeps the source's order for equal starts: 900, 600, 900 becomes 600,
        // then the first 900, then the second.
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return a.instance.startTime() < b.instance.startTime();
        });
        // The list is complete and sorted before it is captured, and QList shares its data, so
        // handing it over copies no rows.
        bridge::deliver(guard, [found, out] {
            if (found) found(out);
        });
    };
    bridge::guardedAsync("CalendarService.GetSystemInstanceInRange",
                         [&] { core_->GetSystemInstanceInRange(start, end, hidden, answer); },
                         [&](const WANError&) { answer({}); });
}

