// `wan::SystemCalendarEvent`: an occurrence of a system calendar shown as an
// event item, read-only. It answers from the source's occurrence as it was
// delivered: no alarm (-1), no attachments, resources or rule object, no
// reply (`canRespond` false, `responseForEmail` 0, `Respond` and `setAlarm`
// change nothing and answer nothing). The attendee lists hold the
// participants of role 1 (required) and 2 (optional) in the occurrence's
// order, made on first request; one item is used from one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "calendar/zorvel_gen/system_calendar.h"
#include "src/calendar_min/zorvel_gen/calendar_event_item.h"

namespace wan {

class Folder;

class SystemCalendarEvent final : public zorvel_gen::CalendarEventItem {
public:
    SystemCalendarEvent(std::shared_ptr<zorvel_gen::SystemEventInstance> event, const std::shared_ptr<Folder>& folder);

    std::shared_ptr<zorvel_gen::FolderItem> folder() override { return folder_; }
    int64_t startTime() override { return event_->startTime(); }
    int64_t endTime() override { return event_->endTime(); }
    int32_t type() override { return event_->type(); }
    int64_t alarm() override { return -1; }
    void setAlarm(int64_t) override {}
    bool isAllDay() override { return event_->isAllDayEvent(); }
    std::shared_ptr<zorvel_gen::Body> body() override { return body_; }
    std::string location() override { return event_->location(); }
    std::string subject() override { return event_->subject(); }
    std::shared_ptr<zorvel_gen::AddressEntry> organizer() override { return organizer_; }
    std::shared_ptr<zorvel_gen::Recipients> requiredAttendees() override;
    std::shared_ptr<zorvel_gen::Recipients> optionalAttendess() override;
    std::shared_ptr<zorvel_gen::Attachments> attachments() override { return nullptr; }
    std::shared_ptr<zorvel_gen::Attachments> resources() override { return nullptr; }
    std::shared_ptr<zorvel_gen::RecurrenceRule> recurrenceRule() override { return nullptr; }
    bool canRespond() override { return false; }
    bool isExpired() override { return false; }
    zorvel_gen::CalendarResponseStatus currentResponse() override;
    zorvel_gen::CalendarResponseStatus responseForEmail(const std::string&) override {
        return zorvel_gen::CalendarResponseNone;
    }
    void Respond(zorvel_gen::CalendarResponseStatus, const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}

private:
    std::shared_ptr<zorvel_gen::Recipients> attendeesOfRole(int32_t kind, int32_t role);

    const std::shared_ptr<zorvel_gen::SystemEventInstance> event_;
    std::shared_ptr<zorvel_gen::Recipients> required_;
    std::shared_ptr<zorvel_gen::Recipients> optional_;
    const std::shared_ptr<zorvel_gen::Body> body_;
    const std::shared_ptr<zorvel_gen::AddressEntry> organizer_;
    const std::shared_ptr<zorvel_gen::FolderItem> folder_;
};

}  // namespace wan
