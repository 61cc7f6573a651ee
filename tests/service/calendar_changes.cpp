/*
 * Applies calendar sends, changes and deletes to the calendar store and to the item store's
 * folders together, with one result per entry in request order. A send records its organiser and
 * folder and gives each invited account a copy under the same item id. That shared id lets a later
 * reply find the organiser's copy through organiserOfItem_. Folder and client records are keyed by
 * "account/id", so accounts don't mix. Mails made on the way wait in mails_ until takeMails drains
 * them.
 */
#include "tests/service/calendar_changes.h"

#include <chrono>

#include "tests/service/auth_support.h"
#include "tests/service/calendar_store.h"
#include "tests/service/item_store.h"

namespace quenrak::testservice {

using nlohmann::json;

namespace {

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The answer an invitation mail's "response_status" holds for an attendee
// status of the item.
int responseNumber(const std::string& status) {
    // Any other word, "NEEDS-ACTION" included, gives 0.
    if (status == "ACCEPTED") return 1;
    if (status == "DECLINED") return 2;
    if (status == "TENTATIVE") return 3;
    return 0;
}

}  // namespace

void CalendarChanges::propagateReply(CalendarStore& calendars, ItemStore& items, const std::string& account,
                                     const json& request) {
    if (!request.is_object() || !request["calendars"].is_array()) return;
    for (const auto& entry : request["calendars"]) {
        // Replies name their item by "itemID", while the entries apply takes use "itemId".
        const std::string id = auth_support::text(entry, "itemID");
        auto organiser = organiserOfItem_.find(id);
        // Items that neither apply sent nor setOrganiser registered have no organiser to tell and
        // are skipped.
        if (organiser == organiserOfItem_.end() || !entry.contains("response")) continue;
        auto item = calendars.item(organiser->second, id);
        if (!item) continue;
        const std::string status = entry["response"].value("status", "");
        // The reply counts for every event of the item. Addresses are compared exactly, so a
        // difference in case leaves the status as it was.
        for (auto& event : (*item)["eventList"]) {
            for (auto& attendee : event["attendeeList"]) {
                if (auth_support::text(attendee, "address") == account) attendee["status"] = status;
            }
        }
        calendars.put(organiser->second, *item);
        const std::string key = organiser->second + "/" + id;
        // Without a recorded folder only the calendar store gets the new status, and nothing is
        // filed for the organiser's sync.
        if (folderOfItem_.count(key)) items.put(organiser->second, folderOfItem_[key], id, *item);
        // Built after the status change, so the item inside the mail already shows the answer. The
        // account queued with the mail, not its "to" list, decides which inbox gets it.
        json reply = invitationMail(*item, "REPLY", account, nowMs());
        reply["calendar"]["response_status"] = responseNumber(status);
        mails_.emplace_back(organiser->second, std::move(reply));
    }
}

std::optional<json> CalendarChanges::answerElsewhere(CalendarStore& calendars, ItemStore& items,
                                                    const std::string& account, const std::string& itemId,
                                                    const std::string& status) {
    // Shaped like a client's own reply, so that the calendar store can apply it and propagateReply
    // can read the same object afterwards.
    const json request = {{"calendars", json::array({{{"itemID", itemId},
                                                       {"action", CalendarStore::kReplyAction},
                                                       {"response", {{"status", status}}}}})}};
    const auto applied = calendars.update(account, request);
    // A reply the store did not apply ends here, before the organiser's copy or inbox is touched.
    if (!applied || applied->code != 200) return std::nullopt;
    const auto mine = calendars.item(account, itemId);
    if (!mine) return std::nullopt;
    if (auto folder = calendarFolder_.find(account); folder != calendarFolder_.end()) {
        items.put(account, folder->second, itemId, *mine);
    }
    propagateReply(calendars, items, account, request);
    json sent = invitationMail(*mine, "REPLY", account, nowMs());
    sent["read"] = true;
    sent["calendar"]["response_status"] = responseNumber(status);
    return sent;
}

std::vector<std::pair<std::string, json>> CalendarChanges::takeMails() {
    std::vector<std::pair<std::string, json>> taken;
    // Swapping leaves the queue empty, so each mail is handed out once.
    taken.swap(mails_);
    return taken;
}

json CalendarChanges::invitationMail(const json& item, const std::string& method, const std::string& from,
                                     int64_t dateMs) {
    const json events = item.value("eventList", json::array());
    // Subject, recipients and organiser name come from the first event alone. An item without
    // events gives an empty subject and no recipients.
    const json first = events.empty() ? json::object() : events.front();
    const std::string subject = first.value("subject", std::string());
    json to = json::array();
    for (const auto& attendee : first.value("attendeeList", json::array())) {
        const std::string address = auth_support::text(attendee, "address");
        if (!address.empty() && address != from) to.push_back({{"address", address}});
    }
    json calendar = item;
    calendar["method"] = method;
    const std::string name = method == "REPLY" ? from : first.value("organizerName", from);
    // The session id depends on item and method only: each reply to "cal-3" carries
    // "calendar-cal-3-REPLY", whoever sent it.
    return {{"subject", subject},
            {"from", {{"address", from}, {"alias", name}}},
            {"to", std::move(to)},
            {"date", dateMs},
            {"read", false},
            {"summary", subject},
            {"bodyHTML", "<p>" + subject + "</p>"},
            {"sessionId", "calendar-" + item.value("itemId", std::string()) + "-" + method},
            {"calendar", std::move(calendar)},
            {"priority", 3}};
}

int CalendarChanges::sends(const std::string& account) const {
    auto it = sends_.find(account);
    return it == sends_.end() ? 0 : it->second;
}

std::optional<json> CalendarChanges::apply(CalendarStore& calendars, ItemStore& items, const std::string& account,
                                           const json& request, const CalendarStore::UploadLookup& uploads) {
    if (!request.is_object() || !request.contains("calendars") || !request["calendars"].is_array()) return std::nullopt;
    const json& entries = request["calendars"];
    // All actions are checked before anything is stored: a single entry with action 7 among valid
    // ones makes the whole answer none. An empty list passes and gets an empty result list.
    for (const auto& entry : entries) {
        const int action = entry.is_object() ? entry.value("action", 0) : 0;
        if (action < 1 || action > 3) return std::nullopt;
    }
    json results = json::array();
    for (const auto& entry : entries) {
        const int action = entry.value("action", 0);
        std::string id = auth_support::text(entry, "itemId");
        const std::string folderId = auth_support::text(entry, "myFolderId");
        json events = entry.value("eventList", json::array());
        // Comes before the send is counted or numbered, so an item refused for its attachments
        // uses up no id and does not show in sends.
        if (action != 3) {
            json attached = {{"eventList", events}};
            if (!calendars.keepAttachments(account, attached, uploads)) {
                results.push_back({{"resultCode", CalendarStore::kBadItem}, {"itemId", id}});
                continue;
            }
            events = std::move(attached["eventList"]);
        }
        // A change names all of an event's attachments in one list; those
        // with a content id are the pictures its description shows.
        if (action == 2) {
            for (auto& event : events) {
                if (!event.is_object() || !event.contains("attachList") || !event["attachList"].is_array()) continue;
                json files = json::array();
                json pictures = json::array();
                // An entry without a content id stays in "attachList"; one with an id moves to
                // "resourceList". If there are no pictures, a "resourceList" the event brought is
                // left alone.
                for (auto& entry : event["attachList"]) {
                    (auth_support::text(entry, "contentId").empty() ? files : pictures).push_back(std::move(entry));
                }
                event["attachList"] = std::move(files);
                if (!pictures.empty()) event["resourceList"] = std::move(pictures);
            }
        }
        // A refused send is counted, but its clientId is not remembered, so the same send is
        // stored once the refusal is lifted.
        if (action == 1 && refusedSendCode_ != 0) {
            ++sends_[account];
            results.push_back({{"resultCode", refusedSendCode_}, {"itemId", id}});
            continue;
        }
        if (action == 1) {
            ++sends_[account];
            const std::string client = account + "/" + auth_support::text(entry, "clientId");
            auto seen = itemOfClient_.find(client);
            // Sends without a clientId all share the key "account/"; the second test keeps them
            // from being taken for repeats.
            if (seen != itemOfClient_.end() && !auth_support::text(entry, "clientId").empty()) {
                results.push_back({{"resultCode", 200}, {"itemId", seen->second}});
                continue;
            }
            // One counter serves all accounts, so "cal-1" and "cal-2" may belong to different
            // senders and organiserOfItem_ can go by id alone.
            id = "cal-" + std::to_string(next_++);
            itemOfClient_[client] = id;
        } else if (auto known = calendars.item(account, id); !known || known->value("deleted", false)) {
            results.push_back({{"resultCode", CalendarStore::kUnknownItem}, {"itemId", id}});
            continue;
        }
        const std::string key = account + "/" + id;
        // Reached only for a known item, so an unknown id gets kUnknownItem even while deletes are
        // refused. A stored code of 0 means no refusal.
        if (auto refused = refusedDeletes_.find(account); action == 3 && refused != refusedDeletes_.end() &&
                                                          refused->second != 0) {
            results.push_back({{"resultCode", refused->second}, {"itemId", id}});
            continue;
        }
        if (action == 3) {
            // The folder recorded at the send wins over the one the request names. An invited
            // account's copy has no record, so there the request's folder is used.
            const std::string folder = folderOfItem_.count(key) ? folderOfItem_[key] : folderId;
            items.change(account, folder, id, ItemStore::kDelete, {{"itemId", id}});
            // The item stays as a deleted marker, which makes a later change or second delete
            // answer kUnknownItem.
            calendars.put(account, {{"itemId", id}, {"deleted", true}, {"eventList", json::array()}});
            results.push_back({{"resultCode", 200}, {"itemId", id}});
            continue;
        }
        json stored = {{"itemId", id},
                       {"method", entry.value("method", "REQUEST")},
                       {"timeZoneList", entry.value("timeZoneList", json::array())},
                       {"eventList", std::move(events)}};
        if (action == 1) folderOfItem_[key] = folderId;
        const std::string folder = folderOfItem_.count(key) ? folderOfItem_[key] : folderId;
        calendars.put(account, stored);
        items.put(account, folder, id, stored);
        results.push_back({{"resultCode", 200}, {"itemId", id}});
        // Only a send goes on to the attendees; a change ends with the account's own copy.
        if (action != 1) continue;
        organiserOfItem_[id] = account;
        // A set, so that an attendee listed in two events of the item still gets one copy and one
        // mail.
        std::set<std::string> invited;
        for (const auto& event : stored["eventList"]) {
            for (const auto& attendee : event.value("attendeeList", json::array())) {
                const std::string address = auth_support::text(attendee, "address");
                // The sender and addresses without a calendar folder here get neither copy nor
                // mail.
                if (address != account && calendarFolder_.count(address)) invited.insert(address);
            }
        }
        for (const auto& address : invited) {
            json copy = stored;
            mails_.emplace_back(address, invitationMail(stored, "REQUEST", account, nowMs()));
            for (auto& event : copy["eventList"]) {
                for (auto& attendee : event["attendeeList"]) {
                    // Only this attendee's own status is reset; the others keep what the sender
                    // wrote, and the mail holds the item as sent.
                    if (auth_support::text(attendee, "address") == address) attendee["status"] = "NEEDS-ACTION";
                }
            }
            calendars.put(address, copy);
            items.put(address, calendarFolder_[address], id, copy);
        }
    }
    return json{{"calendars", std::move(results)}};
}

bool CalendarChanges::syncFails(const std::string& account, const json& request) const {
    if (failingSyncs_.empty() || !request.is_object() || !request.contains("folders") || !request["folders"].is_array()) {
        return false;
    }
    // One failing folder is enough to fail the request, whatever else it names. The key has to
    // match the one setSyncFailing builds.
    for (const auto& entry : request["folders"]) {
        if (failingSyncs_.count(account + "/" + auth_support::text(entry, "folderId"))) return true;
    }
    return false;
}

}  // namespace quenrak::testservice
