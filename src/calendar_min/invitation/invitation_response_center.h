// `wan::InvitationResponseCenter`: the one place where the user's reply to a
// calendar invitation is recorded and sent. A reply (an attendee status:
// 1 accepted, 2 declined, 3 tentative...) is written into the event's
// attendee list at once, in one write job on the account's user database
// (and into the event row when the event is a stored row); every listener
// is told inside that job; once the job has committed, the reply task is
// queued on "normal_queue_id" and sends it to the service. A reply the
// service refuses is taken back the same way (the list as it was, the
// listeners told the status it held) before the caller hears of it, unless
// a later reply to the same event (the same account, calendar item and
// occurrence, whether the event is a stored row or read from a mail) was
// made after it and has not been refused: that one stands. Left in place, a
// refused reply would show an answer the organizer never received.
//
// The listener list is locked: listeners may be added while replies are in
// progress. Listeners are held weakly and leave the list when they are
// destroyed.
//
// Threads: `MakeResponse` may be called from any thread; the job and every
// listener call run on the database's write queue; the caller's success or
// failure function is called once, on "main".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "driver/error/error.h"

namespace gem {
class Context;
class ReadWriteConnection;
}

namespace wan {

class Account;
class CalendarAttendee;
class CalendarEvent;
class Folder;
class MutableCalendar;
class MutableCalendarEvent;

class ResponseUpdateTrigger {
public:
    virtual ~ResponseUpdateTrigger() = default;
    // After the reply is in the event's attendee list, on the write queue,
    // inside the reply's transaction: the listener may write on `connection`.
    virtual void OnResponseUpdate(const std::shared_ptr<MutableCalendar>& calendar,
                                  const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                                  const std::shared_ptr<gem::ReadWriteConnection>& connection) = 0;
};

class InvitationResponseCenter final : public std::enable_shared_from_this<InvitationResponseCenter> {
public:
    static constexpr const char* kQueueId = "normal_queue_id";
    // The folder id sent when the reply names no folder.
    static constexpr const char* kDefaultFolderId = "1";

    // The process's center, made on the first call.
    static std::shared_ptr<InvitationResponseCenter> GetInstance();

    void AddListener(const std::shared_ptr<ResponseUpdateTrigger>& listener);
    // Live listeners (tests).
    size_t ListenerCount();

    // Records and sends the reply `status` to `event` of `calendar` for
    // `account`. Without a calendar, event, account or user database of the
    // account it fails at once (on "main") and writes nothing. A reply whose
    // local write does not commit is not sent and fails. The online flag
    // changes nothing. Either function may be empty.
    void MakeResponse(const std::shared_ptr<MutableCalendar>& calendar,
                      const std::shared_ptr<MutableCalendarEvent>& event, int32_t status,
                      const std::shared_ptr<Folder>& folder, const std::shared_ptr<Account>& account, bool online,
                      std::function<void()> success, std::function<void(const ErrorPtr&)> failure);

    // -1 when the account organizes the event; else the status of the
    // account's first attendee entry; 0 when it is not listed. Addresses
    // compare as SameAddress does; the event's getters are used as they are.
    // Whether two addresses are the same, without regard to ASCII letter
    // case: the service may list the account as "Ana@Example.com" where the
    // account says "ana@example.com".
    static bool SameAddress(const std::string& a, const std::string& b);
    static int32_t AttendeeStatusForCalendarEvent(const std::shared_ptr<CalendarEvent>& event,
                                                  const std::shared_ptr<Account>& account);

private:
    // One reply whose local write has run, from that write until the
    // service has answered it: the attendee list and the account's status
    // it replaced, and whether the service refused it.
    struct Reply {
        std::vector<std::shared_ptr<CalendarAttendee>> attendees;
        int32_t status = 0;
        bool refused = false;
        bool ended = false;
    };
    using ReplyChain = std::vector<std::shared_ptr<Reply>>;
    InvitationResponseCenter() = default;
    // What a reply names on the wire: the account, the calendar item and
    // the occurrence.
    static std::string ReplyKey(const std::shared_ptr<MutableCalendar>& calendar,
                                const std::shared_ptr<MutableCalendarEvent>& event,
                                const std::shared_ptr<Account>& account);
    // On the write queue, in the reply's job: `reply` is now the latest
    // reply to `key`.
    void Record(const std::string& key, const std::shared_ptr<Reply>& reply);
    // `reply` has ended; the chain of `key` is forgotten once all of its
    // replies have ended.
    void End(const std::string& key, const std::shared_ptr<Reply>& reply);
    // On the write queue: the service refused `reply`. Answers true when
    // its list goes back, false when a later reply that was not refused
    // stands; that one then replaces what `reply` replaced, since the
    // refused reply never held on the service.
    bool Refuse(const std::string& key, const std::shared_ptr<Reply>& reply);
    // The service refused the reply `reply`: the event's list as it was
    // before goes back (unless a later reply stands, see Refuse), the
    // listeners are told the status it held, then `failure` gets `error`.
    void TakeBack(const std::shared_ptr<gem::Context>& database, const std::shared_ptr<MutableCalendar>& calendar,
                  const std::shared_ptr<MutableCalendarEvent>& event, const std::string& key,
                  const std::shared_ptr<Reply>& reply, const std::function<void(const ErrorPtr&)>& failure,
                  const ErrorPtr& error);
    // Drops dead listeners and answers the live ones, in order.
    std::vector<std::shared_ptr<ResponseUpdateTrigger>> TakeLiveListeners();

    std::mutex mutex_;
    std::vector<std::weak_ptr<ResponseUpdateTrigger>> listeners_;
    // The replies not yet all answered, by ReplyKey, in the order their
    // local writes ran.
    std::map<std::string, ReplyChain> replies_;
};

}  // namespace wan
