/*
 * Turns one event from the web compose page into calendar rows, has the calendar module send or
 * update them, and answers the page. A request runs through `SaveCalendar`, `lookUp`, `save` and
 * `finish` in that order, hopping from the calling thread to a worker and back to main. One shared
 * `Request` carries everything between the steps, and a missing folder, calendar or event in it is
 * how the look-up reports failure. New items are built before the look-up; changed ones are built
 * during it, on a copy of the stored event. Once a save has started, its outcomes all go through
 * `finish`, which answers at most once.
 */
#include "calendar/web/calendar_save_handler.h"

#include <exception>
#include <utility>
#include <vector>

#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "folder.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "web_container/handler/ajax_handler_rows.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace wan {
namespace calendarweb {

namespace save_handler_detail {

constexpr const char* kWorkerName = "ajax.hanlder.CallCommonMethodHandler";
// The page's "freq" is read with the calendar codec's mapping (daily 0, weekly
// 1, monthly 2, yearly 5), not as weekly or else 0: 0 is the daily code, so a
// monthly or yearly series would be saved as a daily one, a plainly wrong
// result. A frequency the codec does not know (this code) sets no rule.
constexpr int32_t kNoFrequency = -4;

// json11 gives 0 for a missing or non-numeric value, so an absent "sec" simply counts as 0, while
// an absent month becomes month 0, which is no calendar date.
int32_t intOf(const json11::Json& value) { return static_cast<int32_t>(value.int_value()); }

// A wall-clock time of the page in the device's zone; throws for a date
// that is no calendar date.
int64_t localSeconds(const json11::Json& time) {
    const zorvel::DateTime local(intOf(time["y"]), intOf(time["m"]), intOf(time["d"]), intOf(time["hr"]),
                                 intOf(time["min"]), intOf(time["sec"]), zorvel::DateTime::localTimeZoneName());
    return local.secSince1970();
}

// Builds one list with the required people first and the optional ones after them. The pair of
// numbers passed to `add` is the role and type: 1 and 0 for required, 2 and 1 for optional. A
// missing list reads as an empty array and adds nobody.
std::vector<std::shared_ptr<CalendarAttendee>> attendeesOf(const json11::Json& item) {
    std::vector<std::shared_ptr<CalendarAttendee>> out;
    auto add = [&out](const json11::Json& list, int32_t role, int32_t type) {
        for (const auto& person : list.array_items()) {
            auto row = std::make_shared<MutableCalendarAttendee>();
            row->setName(person["name"].string_value());
            row->setEmail(person["email"].string_value());
            row->setRsvp(person["rsvp"].bool_value());
            row->setRole(role);
            row->setType(type);
            out.push_back(row);
        }
    };
    add(item["required"], 1, 0);
    add(item["optional"], 2, 1);
    return out;
}

// The page's fields written onto `event` (a new row, or a copy of the
// stored one for a change).
void applyPage(const json11::Json& item, MutableCalendarEvent& event) {
    // json11 reads a missing text as an empty string, so on a change a field the page leaves out
    // overwrites the stored text with an empty one.
    event.setSubject(item["summary"].string_value());
    event.setLocation(item["location"].string_value());
    event.setBody(item["body"].string_value());
    event.setOrganizerName(item["organizer"]["name"].string_value());
    event.setOrganizerEmail(item["organizer"]["email"].string_value());
    const json11::Json& time = item["time"];
    event.setStartTime(localSeconds(time["start"]));
    event.setEndTime(localSeconds(time["end"]));
    event.setIsAllDayEvent(time["allDay"].bool_value());
    // The copy of a stored event may still hold its old rule. Clearing it first lets a page
    // without a usable "recurrenceRule" turn a series into a single event.
    event.setRecurrenceRule(nullptr);
    const json11::Json& rule = time["recurrenceRule"];
    const int32_t freq = rule.is_object() ? RecurrenceFreqFromJson(rule["freq"]) : kNoFrequency;
    if (freq != kNoFrequency) {
        auto row = std::make_shared<MutableCalendarRecurrence>();
        row->setFreq(freq);
        row->setInterval(intOf(rule["interval"]));
        row->setCount(intOf(rule["count"]));
        // Relies on the start and end set above: an event from 10:00 to 11:30 gives 5400.
        row->setDurationInSecond(event.endTime() - event.startTime());
        event.setRecurrenceRule(row);
    }
    event.setAttendeeList(attendeesOf(item));
    const auto& alarms = item["alarmList"].array_items();
    // Only the first alarm of the list is used, with its sign turned: a duration of 15 is stored
    // as -15. The check for an empty list must stay, since `front()` on an empty array is
    // undefined.
    if (!alarms.empty()) event.setAlarm(-static_cast<int64_t>(intOf(alarms.front()["duration"])));
}

// The item's series event: the one that is no changed occurrence.
std::shared_ptr<CalendarEvent> seriesEvent(const EventRows& events) {
    for (const auto& event : events) {
        if (!event) continue;
        auto rule = event->recurrenceRule();
        // An event without a rule counts as well, so a single event is found the same way as a
        // series. The first match wins.
        if (!rule || rule->recurIDForException() == 0) return event;
    }
    return nullptr;
}

}  // namespace save_handler_detail

using namespace save_handler_detail;

// The state of one save, shared by its steps. It needs no lock because the steps follow one
// another: each hands the request on as its last act and does not touch it afterwards.
struct SaveMimeItemHandler::Request {
    json11::Json item;
    std::string folderId;
    std::string id;
    AjaxAnswer answer;
    std::vector<std::shared_ptr<MutableAttachment>> attachments;
    std::shared_ptr<zorvel_gen::WebComposeDelegate> delegate;
    // Filled on the worker thread.
    std::shared_ptr<Folder> folder;
    // For a new item this and `event` are already set in `SaveCalendar`; the look-up fills them
    // only when an id was given.
    std::shared_ptr<MutableCalendar> calendar;
    std::shared_ptr<MutableCalendarEvent> event;
    // Set by the first call of `finish`; later calls then do nothing.
    bool answered = false;
};

void SaveMimeItemHandler::InterpectAjax(const std::string&, const json11::Json& params, AjaxAnswer answer) {
    if (params["storageType"].string_value() != kStorageType) {
        // Nothing to save; the page still hears that nothing was.
        composeDelegate_ = nullptr;
        if (answer) answer(json11::Json());
        return;
    }
    SaveCalendar(params["itemData"], std::move(answer));
}

void SaveMimeItemHandler::SaveCalendar(const json11::Json& itemData, AjaxAnswer answer) {
    auto request = std::make_shared<Request>();
    request->item = itemData;
    request->folderId = itemData["folderId"].string_value();
    request->id = itemData["id"].string_value();
    request->answer = std::move(answer);
    // The delegate moves into the request, so this save reports to the window it was started from,
    // even if another delegate is handed over while it is running.
    request->delegate = std::move(composeDelegate_);
    composeDelegate_ = nullptr;
    for (const auto& row : attachments_) {
        if (!row) continue;
        // Rows that are already mutable are shared with the request; others are copied, because
        // the calendar module takes mutable attachments.
        auto writable = std::dynamic_pointer_cast<MutableAttachment>(row);
        request->attachments.push_back(writable ? writable : row->mutableCopy());
    }
    // A new item needs nothing from storage, so its rows are built here and a bad date is answered
    // at once, without a trip to the worker. A change has to wait for the stored event.
    if (request->id.empty()) {
        request->calendar = std::make_shared<MutableCalendar>();
        request->event = std::make_shared<MutableCalendarEvent>();
        try {
            applyPage(request->item, *request->event);
        } catch (const std::exception&) {
            finish(request, false);
            return;
        }
    }
    std::weak_ptr<SaveMimeItemHandler> weak = weakSelf<SaveMimeItemHandler>();
    const auto& worker = workerThread(kWorkerName);
    auto step = [weak, request] {
        if (auto self = weak.lock()) self->lookUp(request);
    };
    if (worker) {
        worker->DispatchAsync(step);
    } else {
        // Without a worker the look-up runs in place, so the page still gets its answer.
        step();
    }
}

// On the worker thread: the folder, and for a change the stored item.
void SaveMimeItemHandler::lookUp(const std::shared_ptr<Request>& request) {
    auto folders = FolderModule::GetInstance();
    auto found = folders && !request->folderId.empty()
                     ? folders->foldersWithFolderIds(account(), {request->folderId})
                     : FolderModule::FolderList();
    request->folder = found.empty() ? nullptr : found.front();
    // Without a folder the save fails anyway, so the item look-up is skipped.
    if (request->folder && !request->id.empty()) {
        auto module = CalendarModule::GetInstance();
        auto stored = module ? module->calendarForItemID(request->id, account()) : nullptr;
        auto event = stored ? seriesEvent(module->eventsForCalendarItemID(request->id, account())) : nullptr;
        if (stored && event) {
            request->calendar = stored->mutableCopy();
            request->event = event->mutableCopy();
            try {
                applyPage(request->item, *request->event);
            } catch (const std::exception&) {
                // `applyPage` may have written some fields before it threw, so the half-changed
                // copy is dropped. The null event then makes the step on main answer with a
                // failure.
                request->event = nullptr;
            }
        }
    }
    std::weak_ptr<SaveMimeItemHandler> weak = weakSelf<SaveMimeItemHandler>();
    postToMain([weak, request] {
        auto self = weak.lock();
        if (!self) return;
        // For a new item only the folder can be missing here. For a change, a null calendar or
        // event means the id matched no stored item or series event, or the page's date was
        // invalid.
        if (!request->folder || !request->calendar || !request->event) {
            self->finish(request, false);
            return;
        }
        self->save(request);
    });
}

// On "main".
void SaveMimeItemHandler::save(const std::shared_ptr<Request>& request) {
    auto module = CalendarModule::GetInstance();
    if (!module) {
        finish(request, false);
        return;
    }
    std::weak_ptr<SaveMimeItemHandler> weak = weakSelf<SaveMimeItemHandler>();
    auto success = [weak, request] {
        if (auto self = weak.lock()) self->finish(request, true);
    };
    auto failure = [weak, request](const ErrorPtr&) {
        if (auto self = weak.lock()) self->finish(request, false);
    };
    // The same empty-id test as in `SaveCalendar` picks the call, so freshly built rows are sent
    // and copies of stored rows are updated.
    if (request->id.empty()) {
        module->sendCalendar(request->calendar, request->event, request->attachments, request->folder, account(), false,
                             std::move(success), std::move(failure));
    } else {
        module->updateCalendar(request->calendar, request->event, request->attachments, request->folder, account(),
                               false, CalendarUpdateModeUpdateEvent, std::move(success), std::move(failure));
    }
}

void SaveMimeItemHandler::finish(const std::shared_ptr<Request>& request, bool saved) {
    if (request->answered) return;
    request->answered = true;
    // Taken out of the request so that the window is released when this call ends, whether or not
    // the save succeeded.
    auto delegate = std::move(request->delegate);
    if (!saved) {
        if (request->answer) request->answer(json11::Json());
        return;
    }
    if (delegate) delegate->composeDone();
    // A calendar without an item id falls back to the id the page sent: a change of "A7" still
    // answers "A7". The calendar cannot be null here, since `save` is reached only after the null
    // checks in `lookUp`.
    const std::string itemId = request->calendar->itemID().empty() ? request->id : request->calendar->itemID();
    if (request->answer) request->answer(SavedAnswer(request->folder, itemId, account() ? account()->email() : ""));
}

json11::Json SaveMimeItemHandler::SavedAnswer(const std::shared_ptr<Folder>& folder, const std::string& itemId,
                                              const std::string& ownerEmail) {
    using Object = json11::Json::object;
    // The offset is in milliseconds: 8 hours * 3600 * 1000 = 28800000.
    const Object zone{{"id", "Asia/Hong_Kong"}, {"offset", 28800000}, {"dstSavings", 0},   {"startDay", 0},
                      {"startDayOfWeek", 0},    {"startMonth", 0},    {"startTime", 0},    {"startTimeMode", 0},
                      {"endDay", 0},            {"endDayOfWeek", 0},  {"endMonth", 0},     {"endTime", 0},
                      {"endTimeMode", 0}};
    const Object time{{"allDay", false},   {"multiDay", false}, {"recurrence", false}, {"saveDuration", false},
                      {"uTC", false},      {"noTime", true},    {"duration", 0},       {"timeZone", zone}};
    const Object belonger{{"displayEmail", ownerEmail}, {"email", ownerEmail}, {"encDisplayEmail", ownerEmail},
                          {"displayName", ""},          {"encDisplayName", ""}};
    // Only the folder id, the item id and the owner's address vary between answers; the other
    // fields are the same for every save and do not reflect the event just written.
    const Object data{{"cjType", kStorageType},
                      {"folderId", folder ? folder->folderID() : std::string()},
                      {"id", itemId},
                      {"exception", false},
                      {"hasSent", false},
                      {"meeting", false},
                      {"private", false},
                      {"owner", ownerEmail},
                      {"priority", 0},
                      {"seq", 0},
                      {"statusFB", 0},
                      {"timestamp", 0},
                      {"belonger", belonger},
                      {"time", time}};
    return json11::Json(Object{{"data", data}});
}

void InstallCalendarWebHandlers() {
    ReplaceAjaxHandlerMaker("mms", "saveMimeItem", [](const std::shared_ptr<Account>& account) -> AjaxHandlerPtr {
        // The handler must have a shared owner, because the later steps reach it by locking the
        // weak pointer from `weakSelf`.
        return std::make_shared<SaveMimeItemHandler>(account);
    });
}

}  // namespace calendarweb
}  // namespace wan
