/*
 * Records the user's answer to an invitation locally first, then sends it, and restores the
 * earlier attendee list if sending fails. MakeResponse saves the old list and writes the new one
 * in a database write, and queues the network task only after the commit; the task's callbacks
 * lead to End or TakeBack. Replies to the same occurrence by the same account form a chain in
 * replies_, which lets Refuse decide whether a failed reply is still the one showing. The chains
 * and the listener list are shared between threads and guarded by mutex_.
 */
#include "src/calendar_min/invitation/invitation_response_center.h"

#include <algorithm>
#include <string>
#include <utility>

#include "account.h"
#include "calendar.h"
#include "calendar_attendee.h"
#include "calendar_event.h"
#include "calendar_recurrence.h"
#include "driver/task/am_task_center.h"
#include "folder.h"
#include "gem/context.h"
#include "src/calendar_min/invitation/response_calendar_task.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

// The code of a reply refused before anything was written or sent.
constexpr int32_t kReplyNotMade = -999;

void answerFailure(const std::function<void(const ErrorPtr&)>& failure, ErrorPtr error) {
    // Without a callback nothing is posted. Otherwise the error travels through postToMain,
    // whichever thread reports the failure.
    if (!failure) return;
    postToMain([failure, error = std::move(error)] { failure(error); });
}

// The attendee list with the account's reply: its first entry changed in
// place, or a new entry at the end.
std::vector<std::shared_ptr<CalendarAttendee>> withReply(const std::shared_ptr<MutableCalendarEvent>& event,
                                                         const std::shared_ptr<Account>& account, int32_t status) {
    // A copy of the list, so the event keeps its own until the caller sets the result.
    auto attendees = event->attendeeList();
    const std::string email = account->email();
    for (auto& attendee : attendees) {
        if (attendee && InvitationResponseCenter::SameAddress(attendee->email(), email)) {
            // The entry object is copied before its status changes because the list saved for
            // undoing shares the same attendee objects. Changing the object itself would alter the
            // saved list too, and a refused reply could not be taken back.
            auto changed = attendee->mutableCopy();
            changed->setStatus(status);
            attendee = std::move(changed);
            return attendees;
        }
    }
    // The account was not on the list, for instance when the invitation reached it through another
    // address.
    auto added = std::make_shared<MutableCalendarAttendee>();
    added->setEmail(email);
    added->setStatus(status);
    added->setName(account->username());
    attendees.push_back(std::move(added));
    return attendees;
}

}  // namespace

// The instance has to be owned by a shared_ptr, since weak_from_this in MakeResponse and TakeBack
// would otherwise give an empty pointer and the callbacks would skip their work.
std::shared_ptr<InvitationResponseCenter> InvitationResponseCenter::GetInstance() {
    // Made once, kept for the process's life (reply jobs hold it weakly).
    static auto* instance = new std::shared_ptr<InvitationResponseCenter>(new InvitationResponseCenter());
    return *instance;
}

// Listeners are held weakly, so the caller must keep its listener alive. One added twice is called
// twice.
void InvitationResponseCenter::AddListener(const std::shared_ptr<ResponseUpdateTrigger>& listener) {
    if (!listener) return;
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.push_back(listener);
}

// Counting also drops listeners that have died, as a side effect of TakeLiveListeners.
size_t InvitationResponseCenter::ListenerCount() { return TakeLiveListeners().size(); }

// Returns strong pointers to the living listeners and removes only the dead ones; the living stay
// registered. Callers notify from the returned list after mutex_ is released, so a listener may
// call AddListener without a deadlock.
std::vector<std::shared_ptr<ResponseUpdateTrigger>> InvitationResponseCenter::TakeLiveListeners() {
    std::vector<std::shared_ptr<ResponseUpdateTrigger>> live;
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::weak_ptr<ResponseUpdateTrigger>> kept;
    for (const auto& weak : listeners_) {
        if (auto listener = weak.lock()) {
            kept.push_back(weak);
            live.push_back(std::move(listener));
        }
    }
    listeners_ = std::move(kept);
    return live;
}

// Folds only the letters A to Z, independent of the locale; other bytes must be equal. The sizes
// are compared first because std::equal reads as many characters from b as a has.
bool InvitationResponseCenter::SameAddress(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The organizer check comes first, so an organizer who is also on the attendee list still gets -1.
// 0 covers missing arguments and an account that is not listed.
int32_t InvitationResponseCenter::AttendeeStatusForCalendarEvent(const std::shared_ptr<CalendarEvent>& event,
                                                                 const std::shared_ptr<Account>& account) {
    if (!event || !account) return 0;
    const std::string email = account->email();
    if (!email.empty() && SameAddress(event->organizerEmail(), email)) return -1;
    for (const auto& attendee : event->attendeeList()) {
        if (attendee && SameAddress(attendee->email(), email)) return attendee->status();
    }
    return 0;
}

std::string InvitationResponseCenter::ReplyKey(const std::shared_ptr<MutableCalendar>& calendar,
                                              const std::shared_ptr<MutableCalendarEvent>& event,
                                              const std::shared_ptr<Account>& account) {
    // The address is lowercased in the same way as in SameAddress, so spellings that differ only
    // in case share one chain.
    std::string email = account->email();
    for (char& c : email) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    const auto rule = event->recurrenceRule();
    // 0 stands for the whole event; an exception gets its own occurrence number, so answers to
    // different occurrences of one series do not undo each other.
    const int64_t occurrence = rule ? rule->recurIDForException() : 0;
    // A zero byte cannot occur in an address or a server id.
    return email + '\0' + calendar->itemID() + '\0' + std::to_string(occurrence);
}

void InvitationResponseCenter::Record(const std::string& key, const std::shared_ptr<Reply>& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_[key].push_back(reply);
}

// A finished reply stays in the chain until all others have ended too. If it left at once, an
// earlier reply failing later would find nothing after it and put its old list over a newer
// answer.
void InvitationResponseCenter::End(const std::string& key, const std::shared_ptr<Reply>& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = replies_.find(key);
    if (found == replies_.end()) return;
    reply->ended = true;
    ReplyChain& chain = found->second;
    if (std::all_of(chain.begin(), chain.end(), [](const auto& r) { return r->ended; })) replies_.erase(found);
}

// Returns true when the caller must restore the saved list. Example: reply 1 saves list A and
// writes B, reply 2 saves B and writes C. If 1 fails first, 2 inherits A as its saved list and C
// stays visible; if 2 then fails as well, A comes back. If 2 fails first, B is restored, and a
// later failure of 1 skips the refused 2 and restores A.
bool InvitationResponseCenter::Refuse(const std::string& key, const std::shared_ptr<Reply>& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply->refused = true;
    auto found = replies_.find(key);
    if (found == replies_.end()) return true;
    ReplyChain& chain = found->second;
    auto at = std::find(chain.begin(), chain.end(), reply);
    if (at == chain.end()) return true;
    // A later reply that was taken back itself does not count: what shows
    // is again what this one wrote.
    auto later = std::find_if(at + 1, chain.end(), [](const auto& r) { return !r->refused; });
    if (later == chain.end()) return true;
    (*later)->attendees = reply->attendees;
    (*later)->status = reply->status;
    return false;
}

void InvitationResponseCenter::MakeResponse(const std::shared_ptr<MutableCalendar>& calendar,
                                            const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                                            const std::shared_ptr<Folder>& folder,
                                            const std::shared_ptr<Account>& account, bool /*online*/,
                                            std::function<void()> success,
                                            std::function<void(const ErrorPtr&)> failure) {
    // The database belongs to the account's address; without one the reply is turned down before
    // any local change.
    auto sdk = SDKContext::sharedInstance();
    auto database = account && sdk ? sdk->GetContext(account->email()) : nullptr;
    if (!calendar || !event || !account || !database) {
        answerFailure(failure, std::make_shared<Error>(kReplyNotMade, "no calendar, event, account or user database",
                                                       false));
        return;
    }
    const std::string folderId = folder ? folder->folderID() : std::string(kDefaultFolderId);
    auto task = std::make_shared<ResponseCalendarTask>(folderId, calendar, event, status, sdk, account);

    std::weak_ptr<InvitationResponseCenter> weakCenter = weak_from_this();
    const std::string key = ReplyKey(calendar, event, account);
    // What the reply replaced, to put back when the service refuses it.
    auto reply = std::make_shared<Reply>();
    // The callbacks hold the center weakly and the reply strongly, and do not capture the task
    // itself, which would keep it alive through its own members.
    task->successCallback = [weakCenter, key, reply, success] {
        if (auto center = weakCenter.lock()) center->End(key, reply);
        if (success) success();
    };
    task->failureCallback = [weakCenter, database, calendar, event, key, reply, failure](const ErrorPtr& error) {
        if (auto center = weakCenter.lock()) {
            center->TakeBack(database, calendar, event, key, reply, failure, error);
        } else {
            answerFailure(failure, error);
        }
    };
    database->executeWrite(
        [weakCenter, calendar, event, status, account, key, reply](
            const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&, gem::TransactionCompletion&) {
            // The old list is read inside the write and not when MakeResponse is called, so it
            // already contains replies that were queued earlier. It must be saved before
            // setAttendeeList replaces it.
            reply->attendees = event->attendeeList();
            // The lookup gives -1 for an organizer, which is raised to 0 here.
            reply->status = std::max(0, AttendeeStatusForCalendarEvent(event, account));
            event->setAttendeeList(withReply(event, account, status));
            // Only a stored row is written; an event that is a plain value
            // (an invitation read from a mail) lives in memory alone.
            if (event->context()) event->updateObject(connection);
            if (auto center = weakCenter.lock()) {
                // Recorded here, on the write queue, so that the order of
                // the chain is the order in which the replies were written.
                center->Record(key, reply);
                // Listeners run inside the write and get its connection, so what they change
                // through it belongs to the same transaction.
                for (const auto& listener : center->TakeLiveListeners()) {
                    listener->OnResponseUpdate(calendar, event, status, connection);
                }
            }
        },
        [weakCenter, task, key, reply, failure](const gem::TransactionResult& result) {
            if (!result.committed()) {
                // Nothing of the reply stands: it is not sent.
                if (auto center = weakCenter.lock()) {
                    // Refuse runs before End because End may erase the chain that Refuse searches
                    // for later replies.
                    center->Refuse(key, reply);
                    center->End(key, reply);
                }
                answerFailure(failure, std::make_shared<Error>(result.code, result.message, false));
                return;
            }
            // The task is queued only after a successful commit, so a reply whose local write
            // failed is not sent.
            postToMain([task] {
                if (auto root = SDKRoot::GetTaskCenter()) root->addTask(task, kQueueId);
            });
        });
}

void InvitationResponseCenter::TakeBack(const std::shared_ptr<gem::Context>& database,
                                        const std::shared_ptr<MutableCalendar>& calendar,
                                        const std::shared_ptr<MutableCalendarEvent>& event, const std::string& key,
                                        const std::shared_ptr<Reply>& reply,
                                        const std::function<void(const ErrorPtr&)>& failure, const ErrorPtr& error) {
    std::weak_ptr<InvitationResponseCenter> weakCenter = weak_from_this();
    // The decision is made inside a write as well, so a reply written between the failure and this
    // block is already in the chain and is not overwritten.
    database->executeWrite(
        [weakCenter, calendar, event, key, reply](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool&,
                                                  gem::TransactionCompletion&) {
            auto center = weakCenter.lock();
            // False means a later reply still stands: it has inherited the saved list, and neither
            // the event nor the listeners are touched.
            if (!center || !center->Refuse(key, reply)) return;
            event->setAttendeeList(reply->attendees);
            if (event->context()) event->updateObject(connection);
            for (const auto& listener : center->TakeLiveListeners()) {
                listener->OnResponseUpdate(calendar, event, reply->status, connection);
            }
        },
        [weakCenter, key, reply, failure, error](const gem::TransactionResult&) {
            // The reply ends only after the restoring write has finished, whatever its result. The
            // caller receives the error that made the reply fail, not the result of this write.
            if (auto center = weakCenter.lock()) center->End(key, reply);
            answerFailure(failure, error);
        });
}

}  // namespace wan
