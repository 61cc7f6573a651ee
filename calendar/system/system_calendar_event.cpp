/*
 * Presents one delivered occurrence as a calendar item: body, organizer and folder are built once
 * in the constructor, the attendee lists on first request by filtering the participants on their
 * role, and the response status is read from the occurrence at each call.
 */
#include "calendar/system/system_calendar_event.h"

#include "folder.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/recipients.h"

namespace wan {

namespace system_event_detail {

std::shared_ptr<zorvel_gen::AddressEntry> organizerOf(const std::shared_ptr<zorvel_gen::SystemEventInstance>& event) {
    auto participant = event ? event->organizer() : nullptr;
    return std::make_shared<AddressEntry>(participant ? participant->email() : std::string(),
                                          participant ? participant->name() : std::string(), nullptr);
}

}  // namespace system_event_detail

// The occurrence must not be null, since its body is read here. The initializers read event_ and
// not the moved-from parameter, which works because the class declares event_ before body_ and
// organizer_.
SystemCalendarEvent::SystemCalendarEvent(std::shared_ptr<zorvel_gen::SystemEventInstance> event,
                                         const std::shared_ptr<Folder>& folder)
    : event_(std::move(event)),
      body_(std::make_shared<SimpleBody>(event_->body(), false)),
      organizer_(system_event_detail::organizerOf(event_)),
      folder_(folder ? std::make_shared<FolderItem>(nullptr, folder, false) : nullptr) {}

// kind labels the list and role picks its participants: list 0 takes role 1, list 1 takes role 2.
// Participants of other roles appear in neither.
std::shared_ptr<zorvel_gen::Recipients> SystemCalendarEvent::attendeesOfRole(int32_t kind, int32_t role) {
    auto list = std::make_shared<Recipients>(nullptr, kind, false);
    for (const auto& participant : event_->attendees()) {
        if (participant && participant->role() == role) list->CreateRecipient(participant->email(), participant->name());
    }
    return list;
}

std::shared_ptr<zorvel_gen::Recipients> SystemCalendarEvent::requiredAttendees() {
    if (!required_) required_ = attendeesOfRole(0, 1);
    return required_;
}

std::shared_ptr<zorvel_gen::Recipients> SystemCalendarEvent::optionalAttendess() {
    if (!optional_) optional_ = attendeesOfRole(1, 2);
    return optional_;
}

zorvel_gen::CalendarResponseStatus SystemCalendarEvent::currentResponse() {
    // A status outside 0 to 5, such as 7, is answered as no response instead of being cast to the
    // enum.
    const int32_t status = event_->status();
    return status >= 0 && status <= 5 ? static_cast<zorvel_gen::CalendarResponseStatus>(status)
                                      : zorvel_gen::CalendarResponseNone;
}

}  // namespace wan
