// The service's side of the client's calendar item changes on
// "v1/items/update" ("calendars" entries with "action" 1 send, 2 modify, 3
// delete), applied to the calendar store and to the calendar folder's
// change log, so that the next item sync brings them back:
//   - a send stores a new item with an id of the service's ("cal-<n>") in
//     the folder "myFolderId"; a send whose "clientId" was seen before
//     answers the first send's id and stores nothing;
//   - a modify replaces the stored item's events; an unknown id is answered
//     with an item result of 404;
//   - a delete removes the item (the log records the removal by "itemId");
//   - the attachments of sent and modified events are kept by the calendar
//     store; an item whose attachment names no upload is answered with an
//     item result of 400 and stores nothing.
// Each entry's answer is an item result {"resultCode", "itemId"}.
//
// Invitations: a sent item is also filed, with the attendee's status
// "NEEDS-ACTION", in the calendar folder of every attendee that is an
// account with a calendar folder here; an attendee's reply (action 7, which
// the calendar store applies to the attendee's copy) also sets that
// attendee's status in the organiser's copy, filed again in the organiser's
// folder so that the organiser's next sync brings it.
//
// Invitation mails: each attendee's copy also comes as a mail from the
// organiser (the event's subject, a short body) carrying the item under
// "calendar" with "method" "REQUEST", and a reply as a "REPLY" mail with the
// replier's answer to the organiser; `takeMails` hands them to whoever
// files them in the inboxes.
//
// Folder rights: a folder marked read-only answers false, any other true.
//
// Scripted refusals (the driver's "_test/calendar_*" switches): while a send
// code is set, every send is answered with an item result of that code and
// stores nothing; the folder right may be made to answer false for every
// folder, or to fail; while an account's deletes are refused with a code,
// each of its delete entries is answered with an item result of that code
// (1201: the item is busy) and nothing is removed; while a calendar folder's
// sync fails, a "v1/items/sync" request naming it is answered as a server
// error, and nothing of the request is synced.
//
// Not thread-safe on its own: used under the service state's lock.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/calendar_store.h"

namespace quenrak::testservice {

class ItemStore;

class CalendarChanges final {
public:
    // None when the request holds no entry with action 1, 2 or 3.
    std::optional<nlohmann::json> apply(CalendarStore& calendars, ItemStore& items, const std::string& account,
                                        const nlohmann::json& request,
                                        const CalendarStore::UploadLookup& uploads = nullptr);
    void setReadOnly(const std::string& account, const std::string& folderId) { readOnly_.insert(account + "/" + folderId); }
    bool canModify(const std::string& account, const std::string& folderId) const {
        if (folderRights_ == FolderRights::Refused) return false;
        return readOnly_.count(account + "/" + folderId) == 0;
    }
    // 0: sends are stored again.
    void refuseSends(int itemResultCode) { refusedSendCode_ = itemResultCode; }
    enum class FolderRights { Stored, Refused, Failing };
    void setFolderRights(FolderRights rights) { folderRights_ = rights; }
    FolderRights folderRights() const { return folderRights_; }
    // The account's calendar folder that invitations to it are filed in.
    void setCalendarFolder(const std::string& account, const std::string& folderId) { calendarFolder_[account] = folderId; }
    // An item seeded in `organiser`'s folder, as if sent from there: the
    // attendees' replies reach that copy.
    void setOrganiser(const std::string& itemId, const std::string& organiser, const std::string& folderId) {
        organiserOfItem_[itemId] = organiser;
        folderOfItem_[organiser + "/" + itemId] = folderId;
    }
    // While set, every reply to an invitation is refused with
    // `kReplyRefused` and changes nothing.
    static constexpr int kReplyRefused = 1201;
    bool refuseReplies = false;
    // After a reply of `account` has been applied to its own copy.
    void propagateReply(CalendarStore& calendars, ItemStore& items, const std::string& account,
                        const nlohmann::json& request);
    // The attendee `account` answers the item with the status word on
    // another computer: its own copy (filed again in its calendar folder)
    // and the organiser's carry the answer, the organiser's inbox gets the
    // "REPLY" mail (`takeMails`), and the reply's sent copy is answered, for
    // the account's sent folder. None when the account holds no such item.
    std::optional<nlohmann::json> answerElsewhere(CalendarStore& calendars, ItemStore& items,
                                                  const std::string& account, const std::string& itemId,
                                                  const std::string& status);
    // 0 answers deletes again.
    void refuseDeletes(const std::string& account, int code) { refusedDeletes_[account] = code; }
    void setSyncFailing(const std::string& account, const std::string& folderId, bool failing) {
        if (failing) failingSyncs_.insert(account + "/" + folderId);
        else failingSyncs_.erase(account + "/" + folderId);
    }
    // Whether a "v1/items/sync" request of the account names a folder whose
    // sync fails.
    bool syncFails(const std::string& account, const nlohmann::json& request) const;
    // How many sends reached the service, clientId repeats included.
    int sends(const std::string& account) const;
    // The invitation and reply mails made since the last call: (the account
    // whose inbox receives it, the whole mail object).
    std::vector<std::pair<std::string, nlohmann::json>> takeMails();
    // An invitation or reply mail of an item (its "calendar" member the item
    // with `method`), from `from` to the item's attendees.
    static nlohmann::json invitationMail(const nlohmann::json& item, const std::string& method,
                                         const std::string& from, int64_t dateMs);

private:
    std::map<std::string, std::string> itemOfClient_;
    std::map<std::string, std::string> folderOfItem_;
    std::map<std::string, int> sends_;
    std::set<std::string> readOnly_;
    std::map<std::string, std::string> calendarFolder_;
    std::map<std::string, std::string> organiserOfItem_;
    std::vector<std::pair<std::string, nlohmann::json>> mails_;
    std::map<std::string, int> refusedDeletes_;
    std::set<std::string> failingSyncs_;
    int next_ = 1;
    int refusedSendCode_ = 0;
    FolderRights folderRights_ = FolderRights::Stored;
};

}  // namespace quenrak::testservice
