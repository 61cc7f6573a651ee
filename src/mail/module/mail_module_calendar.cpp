// The calendar information an invitation, reply or cancellation mail keeps
// as JSON text in its `bizExtension` (and its conversation in its own): read
// as calendar and event values for display, the user's answer read from it,
// and a new answer written into the mail and its conversation. Nothing is
// sent here; answering on the service is the calendar kit's.
//
// Text that is not a JSON object reads as an empty object, so a broken
// extension gives no events, a calendar with its defaults, answer 0, and
// is replaced by an object holding only the answer.
#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "calendar.h"
#include "calendar_event.h"
#include "gem/context.h"
#include "mail.h"
#include "session.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_util.h"
#include "src/mail/session/session_util.h"

namespace wan {

namespace {

constexpr const char* kResponseStatus = "response_status";

json11::Json parseObject(const std::string& text) {
    std::string error;
    json11::Json json = json11::Json::parse(text, error);
    return error.empty() && json.is_object() ? json : json11::Json(json11::Json::object{});
}

// The extension with the answer set; members stay in ascending key order.
std::string withResponse(const std::string& extension, zorvel_gen::CalendarMailResponseStatus status) {
    json11::Json::object members = parseObject(extension).object_items();
    members[kResponseStatus] = static_cast<int32_t>(status);
    return json11::Json(members).dump();
}

}  // namespace

std::vector<std::shared_ptr<CalendarEvent>> MailModule::parseMailCalendar(const std::shared_ptr<Account>&,
                                                                          const std::string& calendarInfo) {
    const json11::Json info = parseObject(calendarInfo);
    std::vector<std::shared_ptr<CalendarEvent>> events;
    for (const auto& element : info["eventList"].array_items()) {
        auto event = std::make_shared<MutableCalendarEvent>();
        CalendarEventFromJson(element, event);
        events.push_back(std::move(event));
    }
    return events;
}

std::shared_ptr<Calendar> MailModule::parseCalendar(const std::shared_ptr<Account>&, const std::string& calendarInfo) {
    auto calendar = std::make_shared<MutableCalendar>();
    CalendarFromJson(parseObject(calendarInfo), calendar);
    return calendar;
}

zorvel_gen::CalendarMailResponseStatus MailModule::parseResponseStatus(const std::shared_ptr<Account>&,
                                                                       const std::string& calendarInfo) {
    const json11::Json status = parseObject(calendarInfo)[kResponseStatus];
    // Values outside the known answers are handed on as they are.
    return status.is_number() ? static_cast<zorvel_gen::CalendarMailResponseStatus>(status.int_value())
                              : zorvel_gen::CalendarMailResponseStatus::NoResponse;
}

void MailModule::updateCalendarMail(const std::shared_ptr<Account>& account, const std::shared_ptr<Mail>& mail,
                                    zorvel_gen::CalendarMailResponseStatus status) {
    auto db = database(account);
    if (!db || !mail) return;
    const std::string extension = withResponse(mail->bizExtension(), status);
    auto copy = mail->mutableCopy();
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        copy->setBizExtension(extension);
        copy->updateObject(connection);
        // The conversation shows the same invitation only when it is keyed
        // by the same calendar item.
        auto session = SessionUtil::sessionWithSessionID(connection, mail->sessionID());
        if (!session || session->bizKey() != mail->bizKey()) return;
        auto sessionCopy = session->mutableCopy();
        sessionCopy->setBizExtension(extension);
        sessionCopy->updateObject(connection);
    });
}

void MailModule::updateCalendarSession(const std::shared_ptr<Account>& account,
                                       const std::shared_ptr<Session>& session,
                                       zorvel_gen::CalendarMailResponseStatus status) {
    auto db = database(account);
    if (!db || !session) return;
    const std::string extension = withResponse(session->bizExtension(), status);
    auto copy = session->mutableCopy();
    db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        copy->setBizExtension(extension);
        copy->updateObject(connection);
        // Only the newest mail of the conversation with the same key.
        auto mail = MailUtil::mailWithSessionAndBizKey(connection, session->sessionID(), session->bizKey());
        if (!mail) return;
        auto mailCopy = mail->mutableCopy();
        mailCopy->setBizExtension(extension);
        mailCopy->updateObject(connection);
    });
}

}  // namespace wan
