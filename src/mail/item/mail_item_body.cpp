// The mail item's body loading, recipient statuses, recall and calendar
// invitation.
#include <utility>

#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "driver/util/log_line.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/mail/item/body.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/item/revoke_executor.h"
#include "src/mail/tables/mail_receiver_queries.h"
#include "src/skeleton/user/user.h"

namespace wan {

namespace {

// A recipient that is a mailing list: its members' states are refreshed.
constexpr int32_t kMailingListRecipient = 1;

}  // namespace

// Calls the callback once the body is there; the first call starts the read. Callers wait in the
// two pending lists until OnBodyLoaded() takes them. body_ is set before the read ends, so a
// second call during it finds a body that is not loaded and merely joins the lists. After a failed
// load, reloadFromServer_ sends the next call straight to the server.
void MailItem::Loadbody(const std::shared_ptr<zorvel_gen::BodyCallback>& callback,
                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failback) {
    AssertViewObjectOnMain();
    const std::string id = item_id();
    LogInfo(kModule, "Loadbody", "", "itemId(%s)", id.c_str());
    if (callback) pendingCallbacks_.push_back(callback);
    if (failback) pendingFailbacks_.push_back(failback);
    if (!body_) {
        body_ = std::make_shared<Body>();
        body_->SetEventHandler(eventHandler_);
        LoadDetailFromLocal();
        return;
    }
    // Tested before IsLoaded(), so that a body filled with an error is fetched again rather than
    // handed out.
    if (reloadFromServer_) {
        LoadDetailFromRemote();
        return;
    }
    if (body_->IsLoaded()) {
        LogInfo(kModule, "Loadbody", "", "itemId(%s) body has load", id.c_str());
        // The callback was queued above and is answered directly here; left in the list, it would
        // be called a second time by a later OnBodyLoaded().
        pendingCallbacks_.clear();
        pendingFailbacks_.clear();
        if (callback) callback->call(body_);
        return;
    }
    LogInfo(kModule, "Loadbody", "", "itemId(%s) body is loading...", id.c_str());
}

// With fetched set, the server has already been asked, and a missing local body is an error.
// Without it the miss goes to LoadDetailFromRemote(), which comes back here with fetched true, so
// the two methods cannot call each other without end.
void MailItem::LoadDetailFromLocal(bool fetched) {
    auto mail = row();
    LogInfo(kModule, "LoadDetailFromLocal", "", "mail(%s) read body from local", mail ? mail->itemID().c_str() : "");
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        OnBodyLoaded(nullptr, MissingMailModuleError());
        return;
    }
    // The item is held weakly: if it is gone when the answer comes, the answer is dropped and no
    // waiting callback runs.
    std::weak_ptr<MailItem> weak = weak_from_this();
    module->loadLocalBody(mail, account(), [weak, fetched](const std::shared_ptr<MailBody>& body) {
        auto self = weak.lock();
        if (!self) return;
        if (body) {
            LogInfo(kModule, "LoadDetailFromLocal_Complete", "", "mail(%s) body has loaded", self->item_id().c_str());
            self->OnBodyLoaded(body, nullptr);
        } else if (fetched) {
            self->OnBodyLoaded(nullptr, std::make_shared<Error>(-1, "body not found", false));
        } else {
            self->LoadDetailFromRemote();
        }
    });
}

void MailItem::LoadDetailFromRemote() {
    LogInfo(kModule, "LoadDetailFromRemote", "", "mail(%s) load detail from remote", item_id().c_str());
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        OnBodyLoaded(nullptr, MissingMailModuleError());
        return;
    }
    std::weak_ptr<MailItem> weak = weak_from_this();
    module->loadMailDetail(
        row(), account(),
        [weak](const std::shared_ptr<Mail>& stored) {
            auto self = weak.lock();
            if (!self) return;
            // The row must be replaced before the local read, which takes row() afresh and so
            // looks for the body of the stored mail. A null keeps the present row.
            if (stored) self->replaceRow(stored);
            self->LoadDetailFromLocal(true);
        },
        [weak](const ErrorPtr& error) {
            auto self = weak.lock();
            if (!self) return;
            LogInfo(kModule, "LoadDetailFromRemote_Complete", "", "mail(%s) load detail fail", self->item_id().c_str());
            self->OnBodyLoaded(nullptr, error ? error : std::make_shared<Error>(-1, "load detail failed", false));
        });
}

// Ends a load for all waiting callers. An error or a null row counts as failure and runs the
// failbacks alone; a row runs the callbacks alone.
void MailItem::OnBodyLoaded(const std::shared_ptr<MailBody>& row, const ErrorPtr& error) {
    // The lists are taken first: a callback may ask for the body again.
    auto callbacks = std::move(pendingCallbacks_);
    auto failbacks = std::move(pendingFailbacks_);
    pendingCallbacks_.clear();
    pendingFailbacks_.clear();
    if (!body_) {
        body_ = std::make_shared<Body>();
        body_->SetEventHandler(eventHandler_);
    }
    if (error || !row) {
        const ErrorPtr failed = error ? error : std::make_shared<Error>(-1, "body not found", false);
        // Set before the failbacks run, so that one that calls Loadbody() again starts a server
        // load.
        reloadFromServer_ = true;
        body_->LoadFromMailBody(nullptr, failed);
        for (const auto& failback : failbacks) {
            failback->call(failed->error_code(), failed->error_msg(), failed->domain());
        }
        return;
    }
    reloadFromServer_ = false;
    auto mail = this->row();
    // A missing mail row counts as HTML.
    body_->set_is_html(!mail || mail->contentType() != kPlainTextContentType);
    body_->LoadFromMailBody(row, nullptr);
    for (const auto& callback : callbacks) callback->call(body_);
}

// ---- recipient statuses

std::shared_ptr<zorvel_gen::MailRecipientReadStatus> MailItem::recipient_read_status() {
    // The counts are those of the row at the time the object is made; a row replaced later does
    // not change them here.
    if (!recipientReadStatus_) {
        auto r = row();
        recipientReadStatus_ = std::make_shared<MailRecipientReadStatusImpl>(
            r ? r->unReadReceiverCount() : 0, r ? r->totoalReceiverCount() : 0, r && r->shouldDetail());
    }
    return recipientReadStatus_;
}

void MailItem::RefreshRecipientStatuses(const std::shared_ptr<zorvel_gen::Recipient>& recipient,
                                        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    AssertViewObjectOnMain();
    // Both functions can be called even when the caller gave no callback, so the paths below do
    // not test them.
    auto [success, failure] = CallbackAdapters(callback);
    // Only a mailing list has member statuses to refresh; any other
    // recipient is answered rather than left waiting.
    if (recipient && recipient->type() != kMailingListRecipient) {
        failure(std::make_shared<Error>(300, "not a mailing list", false));
        return;
    }
    auto module = MailModuleApi::GetInstance();
    if (!module) {
        failure(MissingMailModuleError());
        return;
    }
    if (!recipient) {
        // The number the module passes on success is dropped. The init capture is needed because
        // C++17 does not let a lambda capture a structured binding by its name.
        module->refreshMailReceiverList(row(), account(), [success = success](double) { success(); }, failure);
    } else {
        module->refreshMailListReceiverStatus(recipient->email(), row(), account(), success, failure);
    }
}

// ---- recall

bool MailItem::revokable() {
    // Asked in every case, so that the answer is stored once a profile is.
    const bool self = is_send_by_self();
    const std::string id = item_id();
    // The empty test comes first because front() on an empty string is undefined.
    return !id.empty() && id.front() == '1' && self;
}

std::shared_ptr<zorvel_gen::RevokeExecutor> MailItem::revoke_executor() {
    if (!revokeExecutor_) revokeExecutor_ = std::make_shared<RevokeExecutorImpl>(row(), user_);
    return revokeExecutor_;
}

// ---- calendar invitation

std::shared_ptr<zorvel_gen::CalendarEventItem> MailItem::calendar_event() {
    // Only a finished item is kept: a null answer is worked out anew at the next call, so a row
    // that gains its invitation later still yields an event.
    if (calendarEvent_) return calendarEvent_;
    auto mail = row();
    if (!mail || mail->bizType() != kInvitationBizType) return nullptr;
    auto calendar = std::make_shared<MutableCalendar>();
    std::vector<std::shared_ptr<CalendarEvent>> events;
    const int32_t status = ParseCalendarInfo(calendar, events);
    if (events.empty()) return nullptr;
    auto item = std::make_shared<CalendarEventItem>(user_, events.front(), calendar,
                                                    std::vector<std::shared_ptr<Attachment>>{});
    // The event item's response counts from 1 (0: not answered).
    if (status != -1) item->setResponse(status);
    calendarEvent_ = item;
    return calendarEvent_;
}

// Fills calendar, appends the events of the mail's bizExtension and returns response_status, or -1
// when that is not a number; the events are there in both cases. The caller passes an empty list,
// as its front entry is taken to be the first one parsed here.
int32_t MailItem::ParseCalendarInfo(const std::shared_ptr<MutableCalendar>& calendar,
                                    std::vector<std::shared_ptr<CalendarEvent>>& events) {
    auto mail = row();
    std::string error;
    // Text that does not parse gives a null Json, whose lookups are null or empty in turn, so no
    // event is added and -1 is returned.
    const json11::Json json = json11::Json::parse(mail ? mail->bizExtension() : std::string(), error);
    if (calendar) CalendarFromJson(json, calendar);
    for (const auto& element : json["eventList"].array_items()) {
        auto event = std::make_shared<MutableCalendarEvent>();
        CalendarEventFromJson(element, event);
        events.push_back(event);
    }
    int32_t status = -1;
    if (!json["response_status"].is_number()) return status;
    status = json["response_status"].int_value();
    if (events.empty()) return status;
    // The user's own entry carries the stated response; the stored event
    // rows are not touched (the copy lives with the item).
    auto first = events.front()->mutableCopy();
    const std::string email = user_ ? user_->email() : std::string();
    std::vector<std::shared_ptr<CalendarAttendee>> attendees;
    // With response_status 2 and attendees a, user, b, the list becomes a, a copy of user with
    // status 2, b. The other entries are shared, not copied, and the order holds. The emails are
    // compared exactly, letter case included.
    for (const auto& attendee : first->attendeeList()) {
        if (attendee && attendee->email() == email) {
            auto changed = attendee->mutableCopy();
            changed->setStatus(status);
            attendees.push_back(std::move(changed));
        } else {
            attendees.push_back(attendee);
        }
    }
    first->setAttendeeList(std::move(attendees));
    events.front() = first;
    return status;
}

}  // namespace wan
