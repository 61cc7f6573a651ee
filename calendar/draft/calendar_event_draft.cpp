/*
 * Holds a calendar event while it is edited and hands it to the calendar module to be sent or
 * updated. `Init` follows construction: it connects the body and, for a new event, fills in
 * defaults and asks for a signature, which may arrive later. Simple fields go straight to `event_`
 * and `calendar_`, while the organizer, attendees, attachments and recurrence live in objects made
 * on first request. `ApplyToEvent` gathers those back into `event_` and `toSend_`, and both `Send`
 * and `Update` run it before anything else.
 */
#include "calendar/draft/calendar_event_draft.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "attachment.h"
#include "calendar.h"
#include "calendar/module/calendar_module.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_instance.h"
#include "calendar_recurrence.h"
#include "driver/event/listener_registry.h"
#include "driver/util/log_line.h"
#include "folder.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail/draft/draft_callbacks.h"
#include "src/mail/item/body.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/root/platform.h"
#include "src/mail_common/zorvel_gen/mail_root.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace event_draft_detail {

constexpr int32_t kRequest = 1;
constexpr int32_t kPublish = 0;
// Marks a recurrence row that has no frequency yet; `recurrence_rule` gives it to events without a
// rule.
constexpr int32_t kNoFreq = -4;

// The drafts waiting for one signature collection. The collection keeps a
// single ready callback, so one callback per collection answers every
// waiting draft in turn.
class SignatureWaiters {
public:
    using Waiter = std::function<void(const std::shared_ptr<zorvel_gen::Signatures>&)>;

    // One instance for the process, so drafts that share a collection meet in the same map. It
    // also outlives the drafts, which lets the ready callback capture `this`.
    static SignatureWaiters& Get() {
        static SignatureWaiters waiters;
        return waiters;
    }

    // Queues the waiter, and asks the collection for its ready callback just when the queue was
    // empty. With three drafts waiting, the first registers the callback, the other two only join
    // the list, and one answer serves all three.
    void Wait(const std::shared_ptr<zorvel_gen::Signatures>& signatures, Waiter waiter) {
        bool first = false;
        {
            std::lock_guard lock(mutex_);
            auto& list = waiting_[signatures.get()];
            first = list.empty();
            list.push_back(std::move(waiter));
        }
        // The lock is released by now, so a collection that answers from inside `Ready` can take
        // the mutex again without deadlock.
        if (!first) return;
        // The callback holds the collection weakly, because a strong pointer stored in the
        // collection's own callback could keep it alive for good. The raw pointer serves as a map
        // key and is not dereferenced.
        std::weak_ptr<zorvel_gen::Signatures> weak = signatures;
        const auto* key = signatures.get();
        signatures->Ready(std::make_shared<FunctionCallback>([this, weak, key] {
            std::vector<Waiter> ready;
            {
                std::lock_guard lock(mutex_);
                // Taking the list and erasing the entry under one lock means a draft that comes
                // later finds an empty queue and registers a new callback.
                ready.swap(waiting_[key]);
                waiting_.erase(key);
            }
            // Null when the collection has gone meanwhile; the waiters are still called and must
            // accept a null list.
            auto list = weak.lock();
            // Run outside the lock, so a waiter may itself call `Wait`.
            for (const auto& waiter : ready) waiter(list);
        }));
    }

private:
    std::mutex mutex_;
    std::map<const zorvel_gen::Signatures*, std::vector<Waiter>> waiting_;
};

std::shared_ptr<FolderCache> CacheOf(const std::shared_ptr<User>& user) { return FolderCache::GetInstance(user); }

// Success is reported through the error callback as code 0 with empty texts. A null callback is
// allowed and makes the result silent.
std::function<void()> SuccessTo(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    return [callback] {
        if (callback) callback->call(0, "", "");
    };
}

CalendarFailure FailureTo(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    return [callback](const ErrorPtr& error) {
        if (callback && error) callback->call(error->error_code(), error->error_msg(), error->domain());
    };
}

}  // namespace event_draft_detail

CalendarEventDraft::CalendarEventDraft(std::shared_ptr<User> user)
    : user_(std::move(user)),
      event_(std::make_shared<MutableCalendarEvent>()),
      calendar_(std::make_shared<MutableCalendar>()),
      body_(std::make_shared<Body>()) {}

// Edits go to mutable copies, so the caller's event and calendar stay as they were. The original
// is kept as `sourceEvent_`, from which `Init` reads attendee statuses and `Update` the earlier
// recurrence.
CalendarEventDraft::CalendarEventDraft(std::shared_ptr<User> user, std::shared_ptr<CalendarInstance> instance,
                                       const std::shared_ptr<CalendarEvent>& event,
                                       const std::shared_ptr<Calendar>& calendar,
                                       std::vector<std::shared_ptr<Attachment>> attachments)
    : user_(std::move(user)),
      event_(event ? event->mutableCopy() : std::make_shared<MutableCalendarEvent>()),
      sourceEvent_(event),
      calendar_(calendar ? calendar->mutableCopy() : std::make_shared<MutableCalendar>()),
      instance_(std::move(instance)),
      body_(std::make_shared<Body>()),
      initialAttachments_(std::move(attachments)) {
    // Read from `event_`, not from `event`, which may be null. The stored text is taken as
    // complete plain text.
    body_->set_body(event_->body());
    body_->set_is_full_body(true);
    body_->set_is_html(false);
}

CalendarEventDraft::~CalendarEventDraft() = default;

// Cannot be part of the constructor: `weak_from_this` gives an empty pointer until a `shared_ptr`
// owns the draft, and the body would then have no listener.
void CalendarEventDraft::Init(bool isNew) {
    body_->SetEventHandler(std::make_shared<EventHandler>());
    body_->SetChangeListener(weak_from_this());
    if (sourceEvent_) {
        // Statuses are remembered by email because the attendee rows are rebuilt from recipients
        // on saving, and a recipient is read back as just an email and a name.
        for (const auto& attendee : sourceEvent_->attendeeList()) {
            if (attendee) statuses_.emplace(attendee->email(), attendee->status());
        }
    }
    // An existing event already has its text, so its body is complete at once and gets neither
    // defaults nor a signature.
    if (!isNew) {
        body_->MarkLoaded(Body::kComplete);
        return;
    }
    calendar_->setType(event_draft_detail::kRequest);
    calendar_->setSequence(0);
    auto cache = event_draft_detail::CacheOf(user_);
    auto folder = cache ? cache->folderWithType(kCalendarFolderType) : nullptr;
    // Needs the cache, a folder of the calendar type and that folder's row; if one is missing, the
    // folder is left unset here and the draft can still be edited.
    if (auto row = folder ? folder->folder() : nullptr) {
        LogInfo(kModule, "Init", "", "new event set folder(%s, %lld)", LogSafeText(row->name()).c_str(),
                static_cast<long long>(row->rid()));
        event_->setFolder(row);
        calendar_->setFolderRID(row->rid());
    }
    event_->setIsAllDayEvent(false);
    event_->setAlarm(std::nullopt);
    event_->setEventClass(0);
    event_->setStartTime(zorvel::date::now_time_interval());
    // The default length is 3600: a start of 1000 gives an end of 4600.
    event_->setEndTime(event_->startTime() + 3600);
    // Content and signature are marked apart, because the content is ready now while the signature
    // may have to be waited for.
    body_->MarkLoaded(Body::kContentPart);
    LoadSignature();
}

// Finds the signature collection, the draft's own `signatures_` first and otherwise the one of the
// user's mail root, then waits for it. Each path ends by marking the signature part loaded, unless
// the draft is gone by then.
void CalendarEventDraft::LoadSignature() {
    std::shared_ptr<zorvel_gen::Signatures> signatures = signatures_;
    if (!signatures) {
        if (auto platform = Platform::GetInstance()) {
            if (auto root = platform->GetRoot(user_)) signatures = root->allSignatures();
        }
    }
    if (!signatures) {
        // With no collection nothing will arrive, so the part is marked now; otherwise the body
        // would stay incomplete.
        body_->MarkLoaded(Body::kSignaturePart);
        return;
    }
    // A weak pointer, so a draft closed while waiting is not kept alive by the queue.
    std::weak_ptr<CalendarEventDraft> weak = weak_from_this();
    event_draft_detail::SignatureWaiters::Get().Wait(signatures, [weak](const std::shared_ptr<zorvel_gen::Signatures>& list) {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<zorvel_gen::Signature> signature;
        if (list) {
            // The signature for new items is tried only under automatic selection; the default one
            // is used when that is off or finds nothing.
            if (list->autoSelect()) signature = list->GetSignatureForNew();
            if (!signature) signature = list->GetSignature(list->defaultSignatureId());
        }
        if (signature) {
            if (signature->hasResource()) {
                if (auto rows = std::dynamic_pointer_cast<Attachments>(signature->resources())) {
                    // Called for its side effect: it creates `resources_`, which the next line
                    // dereferences.
                    self->resources();
                    // A local signature passes an empty item id in place of its own.
                    self->resources_->CopyFromAttachments(signature->isLocal() ? std::string() : signature->itemId(),
                                                           rows->GetAttachmentEntities(), true, true, std::string());
                }
            }
            self->body_->SetSignature(signature->body());
        }
        // Comes last, after the resources and text are in place, and also runs when no signature
        // was found.
        self->body_->MarkLoaded(Body::kSignaturePart);
    });
}

std::shared_ptr<CalendarModule> CalendarEventDraft::module() const {
    return module_ ? module_ : CalendarModule::GetInstance();
}

// Looked up by the event's folder id on each call and not kept, so it follows `set_folder`.
std::shared_ptr<zorvel_gen::FolderItem> CalendarEventDraft::folder() {
    auto cache = event_draft_detail::CacheOf(user_);
    return cache ? cache->folderWithRid(static_cast<int64_t>(event_->folderRID())) : nullptr;
}

void CalendarEventDraft::set_folder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) {
    auto item = std::dynamic_pointer_cast<FolderItem>(folder);
    LogInfo(kModule, "set_folder", "", "folder(%s)", folder ? LogSafeText(folder->name()).c_str() : "");
    // A null folder, or one that is not a `FolderItem`, clears the event's folder.
    event_->setFolder(item ? item->folder() : nullptr);
}

int64_t CalendarEventDraft::start_time() { return event_->startTime(); }
void CalendarEventDraft::set_start_time(int64_t time) { event_->setStartTime(time); }
int64_t CalendarEventDraft::end_time() { return event_->endTime(); }
void CalendarEventDraft::set_end_time(int64_t time) { event_->setEndTime(time); }

// The draft's types are the calendar's shifted by one: publish 0 reads as 1, request 1 as 2, and
// -1 to 3 as 0 to 4. A value outside that range is rewritten as a request, so this getter can
// change `calendar_`.
int32_t CalendarEventDraft::type() {
    if (!calendar_) return 2;
    const int32_t t = calendar_->type();
    if (t >= -1 && t <= 3) return t + 1;
    calendar_->setType(event_draft_detail::kRequest);
    return 2;
}

// The reverse mapping for 1 and 2 alone; other values leave the type unchanged.
void CalendarEventDraft::set_type(int32_t type) {
    if (type == 2) calendar_->setType(event_draft_detail::kRequest);
    if (type == 1) calendar_->setType(event_draft_detail::kPublish);
}

// -1 stands for no alarm. 0 is a real alarm value, which `set_alarm` stores.
int64_t CalendarEventDraft::alarm() { return event_->alarm() ? *event_->alarm() : -1; }

void CalendarEventDraft::set_alarm(int64_t alarm) {
    if (alarm < 0) {
        event_->setAlarm(std::nullopt);
    } else {
        event_->setAlarm(alarm);
    }
}

// An event whose start equals its end reads as not all-day even when the flag is set.
bool CalendarEventDraft::is_all_day() { return event_->isAllDayEvent() && event_->endTime() != event_->startTime(); }
void CalendarEventDraft::set_is_all_day(bool allDay) { event_->setIsAllDayEvent(allDay); }
std::string CalendarEventDraft::location() { return event_->location(); }
void CalendarEventDraft::set_location(const std::string& location) { event_->setLocation(location); }
std::string CalendarEventDraft::subject() { return event_->subject(); }
void CalendarEventDraft::set_subject(const std::string& subject) { event_->setSubject(subject); }

std::shared_ptr<zorvel_gen::Body> CalendarEventDraft::body() { return body_; }

// Built once and then kept. An event without an organizer's email gets the user's address and
// name, and `ApplyToEvent` writes them into the event.
std::shared_ptr<zorvel_gen::AddressEntry> CalendarEventDraft::organizer() {
    if (!organizer_) {
        organizer_ = event_->organizerEmail().empty()
                         ? std::make_shared<AddressEntry>(user_ ? user_->email() : std::string(),
                                                          user_ ? user_->name() : std::string(), nullptr)
                         : std::make_shared<AddressEntry>(event_->organizerEmail(), event_->organizerName(), nullptr);
    }
    return organizer_;
}

// The listener is attached after the recipients are added, so filling the list from the event does
// not reach the draft as a change.
std::shared_ptr<Recipients> CalendarEventDraft::attendeesOfType(int32_t type) {
    auto list = std::make_shared<Recipients>(user_, type, true);
    for (const auto& attendee : event_->attendeeList()) {
        if (attendee && attendee->type() == type) list->CreateRecipient(attendee->email(), attendee->name());
    }
    list->SetChangeListener(weak_from_this());
    return list;
}

std::shared_ptr<zorvel_gen::Recipients> CalendarEventDraft::required_attendees() {
    if (!required_) required_ = attendeesOfType(0);
    return required_;
}

std::shared_ptr<zorvel_gen::Recipients> CalendarEventDraft::optional_attendess() {
    if (!optional_) optional_ = attendeesOfType(1);
    return optional_;
}

// Both collections load from the same `initialAttachments_`; the flag passed on tells inline rows
// from ordinary ones. As with recipients, loading comes before the listener is set.
std::shared_ptr<Attachments> CalendarEventDraft::collection(bool inlineRows) {
    auto list = std::make_shared<Attachments>(user_ ? user_->account() : nullptr,
                                              calendar_ ? calendar_->itemID() : std::string(), true, "calendar", "");
    list->LoadFromAttachments(initialAttachments_, false, inlineRows);
    list->SetChangeListener(weak_from_this());
    list->SetListenerRegistry(std::make_shared<EventHandler>());
    return list;
}

std::shared_ptr<zorvel_gen::Attachments> CalendarEventDraft::attachments() {
    if (!attachments_) attachments_ = collection(false);
    return attachments_;
}

std::shared_ptr<zorvel_gen::Attachments> CalendarEventDraft::resources() {
    if (!resources_) resources_ = collection(true);
    return resources_;
}

// Asking for the rule also writes a row into the event: a copy of the stored one, or a blank with
// interval 1 and no frequency. From then on `rule_` is the source that `ApplyToEvent` saves from.
std::shared_ptr<zorvel_gen::RecurrenceRule> CalendarEventDraft::recurrence_rule() {
    if (!rule_) {
        std::shared_ptr<MutableCalendarRecurrence> row;
        if (auto stored = event_->recurrenceRule()) {
            row = stored->mutableCopy();
        } else {
            row = std::make_shared<MutableCalendarRecurrence>();
            row->setInterval(1);
            row->setCount(0);
            row->setUntil(0);
            row->setFreq(event_draft_detail::kNoFreq);
        }
        event_->setRecurrenceRule(row);
        rule_ = std::make_shared<RecurrenceRule>(row);
    }
    return rule_;
}

// Gives 3 for an exception, 2 for a recurring event and 0 for the rest; 1 is not returned.
int32_t CalendarEventDraft::recurrence_state() {
    switch (GetEventRecurrenceType(event_)) {
        case kEventException: return 3;
        case kEventRecurring: return 2;
        default: return 0;
    }
}

// Can run again for a later save, since the attendee list and `toSend_` are rebuilt from scratch
// each time.
void CalendarEventDraft::ApplyToEvent() {
    event_->setBody(body_->body());
    auto who = organizer();
    event_->setOrganizerName(who->name());
    event_->setOrganizerEmail(who->email());
    std::vector<std::shared_ptr<CalendarAttendee>> attendees;
    auto add = [&](const std::shared_ptr<Recipients>& list, int32_t type, int32_t role) {
        for (int32_t i = 0; i < list->count(); ++i) {
            auto recipient = list->item(i);
            if (!recipient) continue;
            auto row = std::make_shared<MutableCalendarAttendee>();
            row->setEmail(recipient->email());
            row->setName(recipient->name());
            row->setType(type);
            row->setRole(role);
            // Someone already invited keeps the earlier status, so editing the event does not
            // discard a reply; a new address starts at 0.
            auto known = statuses_.find(recipient->email());
            row->setStatus(known != statuses_.end() ? known->second : 0);
            attendees.push_back(row);
        }
    };
    // Called to create the lists: the event's attendees are replaced as a whole just below, and
    // `add` dereferences both pointers.
    required_attendees();
    optional_attendess();
    add(required_, 0, 1);
    add(optional_, 1, 2);
    event_->setAttendeeList(attendees);

    toSend_.clear();
    for (const auto& list : {attachments_, resources_}) {
        if (!list) continue;
        for (const auto& row : list->GetAttachmentEntities()) {
            // Copies go out, so the rows in the draft's collections are not the ones handed to the
            // module.
            if (row) toSend_.push_back(row->mutableCopy());
        }
    }

    // A draft whose rule was never asked for keeps the event's own rule:
    // writing none would save a recurring event as a single one.
    if (rule_) event_->setRecurrenceRule(RecurrenceRule::RowOf(*rule_));
}

// A missing folder or module is reported through the callback before this returns; with both
// missing, the folder is named. Otherwise the module reports the outcome through the two functions
// passed to it.
void CalendarEventDraft::Send(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    ApplyToEvent();
    auto item = std::dynamic_pointer_cast<FolderItem>(folder());
    auto row = item ? item->folder() : nullptr;
    auto target = module();
    if (!row || !target) {
        if (callback) callback->call(kNoFolderCode, row ? "no calendar module" : "no calendar folder", "");
        return;
    }
    LogInfo(kModule, "Send", "", "assign folder(%s, %lld)", LogSafeText(row->name()).c_str(),
            static_cast<long long>(row->rid()));
    target->sendCalendar(calendar_, event_, toSend_, row, user_ ? user_->account() : nullptr, false,
                         event_draft_detail::SuccessTo(callback), event_draft_detail::FailureTo(callback));
}

void CalendarEventDraft::Update(bool wholeSeries, const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    ApplyToEvent();
    auto item = std::dynamic_pointer_cast<FolderItem>(folder());
    auto row = item ? item->folder() : nullptr;
    auto target = module();
    if (!row || !target) {
        if (callback) callback->call(kNoFolderCode, row ? "no calendar module" : "no calendar folder", "");
        return;
    }
    const int32_t before = GetEventRecurrenceType(sourceEvent_);
    // Has to be read after `ApplyToEvent`, which puts the edited rule into the event.
    const int32_t after = GetEventRecurrenceType(event_);
    int32_t mode = CalendarUpdateModeUpdateEvent;
    // True when a single event became recurring or the reverse. Such a change concerns the whole
    // event, so it is updated in place even when `wholeSeries` is false.
    const bool recurrenceChanged =
        (before == kEventSingle && after == kEventRecurring) || (before == kEventRecurring && after == kEventSingle);
    // Just this occurrence was edited: it is appended as an exception and the series is left
    // alone.
    if (!recurrenceChanged && after == kEventRecurring && !wholeSeries) {
        auto only = std::make_shared<MutableCalendarRecurrence>();
        // The exception is identified by the occurrence's start before editing. One that began at
        // 1000 and was moved to 5000 is still recorded under 1000; the event's own start is used
        // only when there is no instance.
        only->setRecurIDForException(instance_ ? instance_->startTime() : event_->startTime());
        event_->setRecurrenceRule(only);
        mode = CalendarUpdateModeAppendEvent;
    }
    target->updateCalendar(calendar_, event_, toSend_, row, user_ ? user_->account() : nullptr, false, mode,
                           event_draft_detail::SuccessTo(callback), event_draft_detail::FailureTo(callback));
}

}  // namespace wan
