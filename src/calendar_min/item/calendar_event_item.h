// `wan::CalendarEventItem`: one calendar event as the user interface shows
// it, in the calendar (the event behind an occurrence) and in the mail
// reader (the invitation a mail carries). It answers the event's times,
// texts, organizer, attendee lists, attachments and recurrence rule, tells
// whether the event is over and whether the user may still reply, changes
// the reminder, and sends the user's reply through the invitation response
// center.
//
// `wan::SimpleBody` is the plain-text body it hands out;
// `wan::CalendarUpdateHandler` stores an event whose reminder changed (the
// calendar module is one). The item's attachment collections are the
// attachment kit's read-only `wan::Attachments`; a `wan::CalendarAttachmentsMaker`
// set for the process makes them instead.
//
// Threads: no lock. The user interface calls an item on its main thread;
// the reply's callback is called on "main". Caches fill on first use and
// are kept for the item's life.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "src/calendar_min/zorvel_gen/calendar_event_item.h"

namespace wan {

class Account;
class AddressEntry;
class Attachment;
class Calendar;
class CalendarEvent;
class Folder;
class FolderItem;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
class Recipients;
class RecurrenceRule;
class User;

class SimpleBody final : public zorvel_gen::Body {
public:
    // `html`: whether the text is HTML (a system calendar's notes are not).
    explicit SimpleBody(std::string body, bool html = true) : body_(std::move(body)), html_(html) {}

    std::string body() override { return body_; }
    void set_body(const std::string& body) override { body_ = body; }
    void set_content_fit(bool) override {}
    bool is_content_fit() override { return true; }
    std::string quoted() override { return {}; }
    std::string quoted_header() override { return {}; }
    bool is_quoted_loading() override { return false; }
    bool is_full_body() override { return true; }
    void set_is_full_body(bool) override {}
    bool is_html() override { return html_; }
    void set_is_html(bool) override {}
    std::string signature() override { return {}; }
    void AddEventListener(const std::string&, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

private:
    std::string body_;
    const bool html_;
};

class CalendarUpdateHandler {
public:
    virtual ~CalendarUpdateHandler() = default;
    // Stores an edited event (locally; nothing is reported back).
    virtual void OnCalendarUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::shared_ptr<MutableCalendarEvent>& event,
                                  const std::shared_ptr<Folder>& folder,
                                  const std::vector<std::shared_ptr<MutableAttachment>>& attachments,
                                  const std::shared_ptr<Account>& account) = 0;
};

// What an attachment collection of a calendar item is made of: the owner
// (account, the item's server id, the kind "calendar", the folder owner's
// address) and the rows it shows, in order.
struct CalendarAttachmentsRequest {
    std::shared_ptr<Account> account;
    std::string ownerId;
    std::string ownerKind;
    std::string ownerEmail;
    std::vector<std::shared_ptr<Attachment>> rows;
    bool inlineRows = false;
};
using CalendarAttachmentsMaker =
    std::function<std::shared_ptr<zorvel_gen::Attachments>(const CalendarAttachmentsRequest& request)>;
// The process-wide maker (locked); without one the collections are the
// attachment kit's read-only `wan::Attachments` of the request's rows.
void SetCalendarAttachmentsMaker(CalendarAttachmentsMaker maker);

class CalendarEventItem final : public zorvel_gen::CalendarEventItem,
                                public std::enable_shared_from_this<CalendarEventItem> {
public:
    CalendarEventItem(const std::shared_ptr<User>& user, const std::shared_ptr<CalendarEvent>& event,
                      const std::shared_ptr<Calendar>& calendar,
                      const std::vector<std::shared_ptr<Attachment>>& attachmentRows);

    void setUpdateHandler(const std::shared_ptr<CalendarUpdateHandler>& handler) { updateHandler_ = handler; }
    // Presets the reply from an attendee participation status (a mail that
    // states the user's reply).
    void setResponse(int32_t status) { response_ = status + 1; }

    std::shared_ptr<zorvel_gen::FolderItem> folder() override;
    int64_t startTime() override;
    int64_t endTime() override;
    int32_t type() override;
    // The reminder in seconds; -1 without one.
    int64_t alarm() override;
    // A negative value removes the reminder.
    void setAlarm(int64_t alarm) override;
    bool isAllDay() override;
    std::shared_ptr<zorvel_gen::Body> body() override;
    std::string location() override;
    std::string subject() override;
    std::shared_ptr<zorvel_gen::AddressEntry> organizer() override;
    std::shared_ptr<zorvel_gen::Recipients> requiredAttendees() override;
    std::shared_ptr<zorvel_gen::Recipients> optionalAttendess() override;
    std::shared_ptr<zorvel_gen::Attachments> attachments() override;
    std::shared_ptr<zorvel_gen::Attachments> resources() override;
    std::shared_ptr<zorvel_gen::RecurrenceRule> recurrenceRule() override;
    bool canRespond() override;
    bool isExpired() override;
    zorvel_gen::CalendarResponseStatus currentResponse() override;
    zorvel_gen::CalendarResponseStatus responseForEmail(const std::string& email) override;
    void Respond(zorvel_gen::CalendarResponseStatus response,
                 const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    const std::shared_ptr<CalendarEvent>& event() const { return event_; }

private:
    std::shared_ptr<FolderItem> folderItem();
    std::shared_ptr<Folder> folderRow();
    std::shared_ptr<Account> account() const;
    std::shared_ptr<Recipients> attendeesOfType(int32_t type);
    std::shared_ptr<zorvel_gen::Attachments> attachmentsOf(bool inlineRows);
    void saveEvent(const std::shared_ptr<MutableCalendarEvent>& event);

    const std::shared_ptr<User> user_;
    std::shared_ptr<CalendarEvent> event_;
    const std::shared_ptr<Calendar> calendar_;
    const std::vector<std::shared_ptr<Attachment>> attachmentRows_;
    std::shared_ptr<CalendarUpdateHandler> updateHandler_;
    int32_t response_ = 0;

    std::shared_ptr<SimpleBody> body_;
    std::shared_ptr<AddressEntry> organizer_;
    std::shared_ptr<Recipients> required_;
    std::shared_ptr<Recipients> optional_;
    std::shared_ptr<zorvel_gen::Attachments> attachments_;
    std::shared_ptr<zorvel_gen::Attachments> resources_;
    std::shared_ptr<RecurrenceRule> rule_;
};

}  // namespace wan
