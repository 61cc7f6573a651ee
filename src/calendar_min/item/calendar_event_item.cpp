/*
 * Presents one event, with its calendar and attachment rows, to the user interface. Plain getters
 * read the current event directly, while body, organizer, attendee lists, attachment collections
 * and rule are built on first use and then kept. Edits never touch the event in place: a changed
 * reminder goes into a copy that is handed to the update handler and then replaces the event, and
 * a reply goes into a copy given to the response center. The reply just chosen is remembered apart
 * from the event and takes precedence over its attendee list.
 */
#include "src/calendar_min/item/calendar_event_item.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "account.h"
#include "attachment.h"
#include "src/calendar_min/item/recurrence_occurrences.h"
#include "src/mail_common/attachment/attachments.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "folder.h"
#include "src/calendar_min/invitation/invitation_response_center.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/recipients.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

constexpr int32_t kRequiredList = 0;
constexpr int32_t kOptionalList = 1;
constexpr int32_t kDelegated = 4;
constexpr int32_t kNoRepeat = -4;

struct MakerSlot {
    std::mutex mutex;
    CalendarAttachmentsMaker maker;
};

// Allocated once and never destroyed, so the mutex stays usable even while static objects are
// being torn down.
MakerSlot& makerSlot() {
    static auto* slot = new MakerSlot();
    return *slot;
}

// Response values are attendee statuses plus one: accepted, status 1, is response 2, and the
// organizer's -1 becomes 0. The cast checks no range.
zorvel_gen::CalendarResponseStatus responseOf(int32_t value) {
    return static_cast<zorvel_gen::CalendarResponseStatus>(value);
}

}  // namespace

void SetCalendarAttachmentsMaker(CalendarAttachmentsMaker maker) {
    std::lock_guard<std::mutex> lock(makerSlot().mutex);
    makerSlot().maker = std::move(maker);
}

// A null event is replaced by an empty one, so the methods can use `event_` without a check. The
// user and the calendar may stay null and are tested where they are used.
CalendarEventItem::CalendarEventItem(const std::shared_ptr<User>& user, const std::shared_ptr<CalendarEvent>& event,
                                     const std::shared_ptr<Calendar>& calendar,
                                     const std::vector<std::shared_ptr<Attachment>>& attachmentRows)
    : user_(user),
      event_(event ? event : std::make_shared<MutableCalendarEvent>()),
      calendar_(calendar),
      attachmentRows_(attachmentRows) {}

std::shared_ptr<Account> CalendarEventItem::account() const { return user_ ? user_->account() : nullptr; }

std::shared_ptr<FolderItem> CalendarEventItem::folderItem() {
    auto cache = FolderCache::GetInstance(user_);
    return cache ? cache->folderWithRid(static_cast<int64_t>(event_->folderRID())) : nullptr;
}

std::shared_ptr<Folder> CalendarEventItem::folderRow() {
    auto item = folderItem();
    return item ? item->folder() : nullptr;
}

std::shared_ptr<zorvel_gen::FolderItem> CalendarEventItem::folder() { return folderItem(); }

int64_t CalendarEventItem::startTime() { return event_->startTime(); }

int64_t CalendarEventItem::endTime() { return event_->endTime(); }

int32_t CalendarEventItem::type() {
    // The method code shifted by one: 1 publish, 2 request, 3 reply, 4 cancel.
    const int32_t t = calendar_ ? calendar_->type() + 1 : 2;
    // A calendar type of 1 gives 2, a request. A type of 4 gives 5, which is out of range and also
    // reads as a request, as does an event without a calendar.
    return t >= 0 && t <= 4 ? t : 2;
}

int64_t CalendarEventItem::alarm() {
    const auto value = event_->alarm();
    return value ? *value : -1;
}

// The event is replaced by the edited copy even when no handler is set; the change then lives only
// in this item. The kept body, organizer, lists and rule stay valid because the copy differs only
// in its reminder.
void CalendarEventItem::setAlarm(int64_t value) {
    if (value == alarm()) return;
    auto edited = event_->mutableCopy();
    edited->setAlarm(value < 0 ? std::nullopt : std::optional<int64_t>(value));
    saveEvent(edited);
    event_ = edited;
}

void CalendarEventItem::saveEvent(const std::shared_ptr<MutableCalendarEvent>& event) {
    if (!updateHandler_) return;
    std::vector<std::shared_ptr<MutableAttachment>> attachments;
    attachments.reserve(attachmentRows_.size());
    for (const auto& row : attachmentRows_) {
        if (row) attachments.push_back(row->mutableCopy());
    }
    updateHandler_->OnCalendarUpdate(calendar_ ? calendar_->mutableCopy() : nullptr, event, folderRow(), attachments,
                                     account());
}

// An event flagged as all-day whose start equals its end is not shown as all-day.
bool CalendarEventItem::isAllDay() { return event_->isAllDayEvent() && event_->endTime() != event_->startTime(); }

std::shared_ptr<zorvel_gen::Body> CalendarEventItem::body() {
    if (!body_) body_ = std::make_shared<SimpleBody>(event_->body());
    return body_;
}

std::string CalendarEventItem::location() { return event_->location(); }

std::string CalendarEventItem::subject() { return event_->subject(); }

std::shared_ptr<zorvel_gen::AddressEntry> CalendarEventItem::organizer() {
    if (!organizer_) organizer_ = std::make_shared<AddressEntry>(event_->organizerEmail(), event_->organizerName(), nullptr);
    return organizer_;
}

std::shared_ptr<Recipients> CalendarEventItem::attendeesOfType(int32_t type) {
    auto list = std::make_shared<Recipients>(user_, type, false);
    // The split follows the list an attendee was entered in, not its role.
    for (const auto& attendee : event_->attendeeList()) {
        if (attendee && attendee->type() == type) list->CreateRecipient(attendee->email(), attendee->name());
    }
    return list;
}

std::shared_ptr<zorvel_gen::Recipients> CalendarEventItem::requiredAttendees() {
    if (!required_) required_ = attendeesOfType(kRequiredList);
    return required_;
}

std::shared_ptr<zorvel_gen::Recipients> CalendarEventItem::optionalAttendess() {
    if (!optional_) optional_ = attendeesOfType(kOptionalList);
    return optional_;
}

// Serves both collections: `attachments` asks for the rows that are not inline, `resources` for
// the inline ones. Null rows are left out.
std::shared_ptr<zorvel_gen::Attachments> CalendarEventItem::attachmentsOf(bool inlineRows) {
    CalendarAttachmentsMaker maker;
    {
        std::lock_guard<std::mutex> lock(makerSlot().mutex);
        // Copied under the lock and called after its release, so a maker may itself call
        // `SetCalendarAttachmentsMaker` without a deadlock.
        maker = makerSlot().maker;
    }
    CalendarAttachmentsRequest request;
    request.account = account();
    request.ownerId = calendar_ ? calendar_->itemID() : std::string();
    request.ownerKind = "calendar";
    auto item = folderItem();
    request.ownerEmail = item ? item->owner_email() : std::string();
    request.inlineRows = inlineRows;
    for (const auto& row : attachmentRows_) {
        if (row && row->isInline() == inlineRows) request.rows.push_back(row);
    }
    if (maker) return maker(request);
    // The attachment kit's own collection, read-only: a received event's
    // files are downloaded, opened and saved, never edited here.
    auto collection =
        std::make_shared<Attachments>(request.account, request.ownerId, false, request.ownerKind, request.ownerEmail);
    collection->LoadFromAttachments(request.rows, true, inlineRows);
    return collection;
}

std::shared_ptr<zorvel_gen::Attachments> CalendarEventItem::attachments() {
    if (!attachments_) attachments_ = attachmentsOf(false);
    return attachments_;
}

std::shared_ptr<zorvel_gen::Attachments> CalendarEventItem::resources() {
    if (!resources_) resources_ = attachmentsOf(true);
    return resources_;
}

std::shared_ptr<zorvel_gen::RecurrenceRule> CalendarEventItem::recurrenceRule() {
    if (rule_) return rule_;
    auto rule = event_->recurrenceRule();
    // A missing rule is not remembered, so the event is asked again on the next call.
    if (!rule) return nullptr;
    rule_ = std::make_shared<RecurrenceRule>(rule, false);
    return rule_;
}

// A nonzero event status ends the event whatever its times. Otherwise a single event is over once
// its end has passed, a counted series by its last occurrence or its until time, whichever comes
// first, and a series with neither limit never ends.
bool CalendarEventItem::isExpired() {
    if (event_->eventStatus() != 0) return true;
    const long long now = zorvel::DateTime::nowSecSince1970();
    auto rule = event_->recurrenceRule();
    if (!rule || rule->freq() == kNoRepeat) return event_->endTime() < now;
    if (rule->count() > 0) {
        // A series of COUNT occurrences is over when its last one has ended.
        const auto occurrences = RecurrenceOccurrences(*rule, OccurrenceStartOf(*event_), static_cast<size_t>(rule->count()));
        // The rule's duration wins over the event's own length, which is never taken as negative.
        // For three daily occurrences of 3600 seconds starting at 0, the last starts at 172800 and
        // the series is over after 176400.
        const long long length = rule->durationInSecond() > 0 ? rule->durationInSecond()
                                                              : std::max<long long>(0, event_->endTime() - event_->startTime());
        const long long lastEnd = occurrences.empty() ? event_->endTime() : occurrences.back().start + length;
        return lastEnd < now || (rule->until() > 0 && rule->until() < now);
    }
    if (rule->until() <= 0) return false;
    return rule->until() < now;
}

// The organizer cannot reply to their own event, nor can an attendee who delegated it. An account
// missing from the list has status 0 and may still reply until the event is over.
bool CalendarEventItem::canRespond() {
    const int32_t status = InvitationResponseCenter::AttendeeStatusForCalendarEvent(event_, account());
    if (status == -1) return false;
    return !isExpired() && status != kDelegated;
}

zorvel_gen::CalendarResponseStatus CalendarEventItem::currentResponse() {
    // Zero means that no reply was preset or made here, so the attendee list decides.
    if (response_ != 0) return responseOf(response_);
    return responseOf(InvitationResponseCenter::AttendeeStatusForCalendarEvent(event_, account()) + 1);
}

// The organizer is tested first, so an organizer who is also listed as an attendee still gets no
// response. With duplicate entries the first match counts.
zorvel_gen::CalendarResponseStatus CalendarEventItem::responseForEmail(const std::string& email) {
    if (InvitationResponseCenter::SameAddress(email, event_->organizerEmail())) return zorvel_gen::CalendarResponseNone;
    for (const auto& attendee : event_->attendeeList()) {
        if (attendee && InvitationResponseCenter::SameAddress(attendee->email(), email)) {
            return responseOf(attendee->status() + 1);
        }
    }
    return zorvel_gen::CalendarResponseNone;
}

// The center receives copies, so `event_` keeps its old attendee list; `response_` is what lets
// `currentResponse` show the new reply at once. An item without a calendar or account passes null,
// which the center answers through the failure function. The lambdas hold only the callback, so
// the item need not outlive the reply.
void CalendarEventItem::Respond(zorvel_gen::CalendarResponseStatus response,
                                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    auto calendar = calendar_ ? calendar_->mutableCopy() : nullptr;
    response_ = response;
    auto event = event_->mutableCopy();
    auto folder = folderRow();
    // The response is shifted back to an attendee status: response 2 is sent as 1, accepted.
    InvitationResponseCenter::GetInstance()->MakeResponse(
        calendar, event, static_cast<int32_t>(response) - 1, folder, account(), false,
        [callback] {
            if (callback) callback->call(0, "", "");
        },
        [callback](const ErrorPtr& error) {
            if (callback && error) callback->call(error->error_code(), error->error_msg(), error->domain());
        });
}

}  // namespace wan
