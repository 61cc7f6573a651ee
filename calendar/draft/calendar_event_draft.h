// `wan::CalendarEventDraft`: the event being written in the event editor, a
// new one or an editable copy of an event opened from one of its
// occurrences. It keeps writable copies of the event and calendar rows and
// builds the organiser, attendee, attachment and rule objects on first use;
// `Send` and `Update` write them back into the event row and hand the rows
// to the calendar module, answering the callback once.
//
// Attendees that stay in the list keep their stored answers. A draft whose
// account has no calendar folder in its folder cache answers `Send` and
// `Update` with 300 ("no calendar folder"). Every new draft waiting for the
// signatures gets them, however many wait.
//
// Threads: no lock; used on the caller's thread. The signature continuation
// and the module's continuations touch the draft only weakly.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "calendar/zorvel_gen/calendar_event_draft.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/root/recipients.h"

namespace zorvel_gen {
class Signatures;
}  // namespace zorvel_gen

namespace wan {

class AddressEntry;
class Attachment;
class Attachments;
class Body;
class Calendar;
class CalendarEvent;
class CalendarInstance;
class CalendarModule;
class MutableAttachment;
class MutableCalendar;
class MutableCalendarEvent;
class RecurrenceRule;
class User;

class CalendarEventDraft final : public zorvel_gen::CalendarEventDraft,
                                 public IChangeListener,
                                 public std::enable_shared_from_this<CalendarEventDraft> {
public:
    static constexpr const char* kModule = "CalendarEventDraft";
    static constexpr int32_t kCalendarFolderType = 200;
    static constexpr int32_t kNoFolderCode = 300;

    // A new event of the user.
    explicit CalendarEventDraft(std::shared_ptr<User> user);
    // An edit of the event opened from `instance`.
    CalendarEventDraft(std::shared_ptr<User> user, std::shared_ptr<CalendarInstance> instance,
                       const std::shared_ptr<CalendarEvent>& event, const std::shared_ptr<Calendar>& calendar,
                       std::vector<std::shared_ptr<Attachment>> attachments);
    ~CalendarEventDraft() override;

    // Once, right after construction, on the shared pointer.
    void Init(bool isNew);
    // The module the draft sends through and the signatures a new draft
    // takes its signature from (by default the process's module and the
    // mail root's signatures); before Init.
    void SetModule(std::shared_ptr<CalendarModule> module) { module_ = std::move(module); }
    void SetSignatures(std::shared_ptr<zorvel_gen::Signatures> signatures) { signatures_ = std::move(signatures); }

    // zorvel_gen::CalendarEventDraft
    std::shared_ptr<zorvel_gen::FolderItem> folder() override;
    void set_folder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) override;
    int64_t start_time() override;
    void set_start_time(int64_t time) override;
    int64_t end_time() override;
    void set_end_time(int64_t time) override;
    int32_t type() override;
    void set_type(int32_t type) override;
    int64_t alarm() override;
    void set_alarm(int64_t alarm) override;
    bool is_all_day() override;
    void set_is_all_day(bool allDay) override;
    std::shared_ptr<zorvel_gen::Body> body() override;
    std::string location() override;
    void set_location(const std::string& location) override;
    std::string subject() override;
    void set_subject(const std::string& subject) override;
    std::shared_ptr<zorvel_gen::AddressEntry> organizer() override;
    void set_organizer(const std::shared_ptr<zorvel_gen::AddressEntry>& organizer) override { organizer_ = organizer; }
    std::shared_ptr<zorvel_gen::Recipients> required_attendees() override;
    std::shared_ptr<zorvel_gen::Recipients> optional_attendess() override;
    std::shared_ptr<zorvel_gen::Attachments> attachments() override;
    std::shared_ptr<zorvel_gen::Attachments> resources() override;
    std::shared_ptr<zorvel_gen::RecurrenceRule> recurrence_rule() override;
    int32_t recurrence_state() override;
    bool is_dirty() override { return dirty_; }
    void Send(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void Update(bool wholeSeries, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;

    // The body as the core's own type.
    const std::shared_ptr<Body>& bodyObject() const { return body_; }

    void OnChanged(int32_t) override { dirty_ = true; }

    const std::shared_ptr<MutableCalendarEvent>& eventRow() const { return event_; }
    const std::shared_ptr<MutableCalendar>& calendarRow() const { return calendar_; }

private:
    void ApplyToEvent();
    void LoadSignature();
    std::shared_ptr<Recipients> attendeesOfType(int32_t type);
    std::shared_ptr<Attachments> collection(bool inlineRows);
    std::shared_ptr<CalendarModule> module() const;

    const std::shared_ptr<User> user_;
    std::shared_ptr<MutableCalendarEvent> event_;
    const std::shared_ptr<CalendarEvent> sourceEvent_;
    std::shared_ptr<MutableCalendar> calendar_;
    const std::shared_ptr<CalendarInstance> instance_;
    std::shared_ptr<Body> body_;
    std::shared_ptr<zorvel_gen::AddressEntry> organizer_;
    std::shared_ptr<Recipients> required_;
    std::shared_ptr<Recipients> optional_;
    std::shared_ptr<Attachments> attachments_;
    std::shared_ptr<Attachments> resources_;
    std::shared_ptr<RecurrenceRule> rule_;
    std::unordered_map<std::string, int32_t> statuses_;
    const std::vector<std::shared_ptr<Attachment>> initialAttachments_;
    std::vector<std::shared_ptr<MutableAttachment>> toSend_;
    std::shared_ptr<CalendarModule> module_;
    std::shared_ptr<zorvel_gen::Signatures> signatures_;
    bool dirty_ = false;
};

}  // namespace wan
