/*
 * Keeps calendar items, applied replies and attachment bytes in maps keyed by account. Readers of
 * items and events get copies, so changing a result does not touch the store, while update edits
 * the stored JSON through pointers from eventOf. keepAttachments saves the bytes but changes only
 * the item it is given, so that item has to go through put afterwards for its new ids to be
 * stored.
 */
#include "tests/service/calendar_store.h"

#include <utility>

#include "tests/service/auth_support.h"

namespace quenrak::testservice {

using nlohmann::json;

namespace {

// 0 doubles as "no occurrence": a missing "recurId", one that is not an object, or a "dateTime"
// that is not an integer all read as the series itself.
int64_t recurIdOf(const json& object) {
    if (!object.is_object() || !object.contains("recurId")) return 0;
    const json& recurId = object["recurId"];
    if (!recurId.is_object() || !recurId.contains("dateTime") || !recurId["dateTime"].is_number_integer()) return 0;
    return recurId["dateTime"].get<int64_t>();
}

}  // namespace

// The id is read before the item is moved away. Forcing "eventList" to be an array here is what
// lets event and eventOf loop over it, and eventOf append to it, without checking.
void CalendarStore::put(const std::string& account, json item) {
    const std::string id = auth_support::text(item, "itemId");
    if (!item.contains("eventList") || !item["eventList"].is_array()) item["eventList"] = json::array();
    items_[account][id] = std::move(item);
}

std::optional<json> CalendarStore::item(const std::string& account, const std::string& itemId) const {
    auto a = items_.find(account);
    if (a == items_.end()) return std::nullopt;
    auto found = a->second.find(itemId);
    if (found == a->second.end()) return std::nullopt;
    return found->second;
}

// Matches the time exactly and does not fall back to the series: asking for an occurrence that has
// no instance of its own gives nothing, even when the series exists.
std::optional<json> CalendarStore::event(const std::string& account, const std::string& itemId,
                                         int64_t recurIdMs) const {
    auto stored = item(account, itemId);
    if (!stored) return std::nullopt;
    for (const auto& e : (*stored)["eventList"]) {
        if (recurIdOf(e) == recurIdMs) return e;
    }
    return std::nullopt;
}

// An unknown item, an unknown occurrence, a missing attendee list and an absent attendee all give
// the same empty string.
std::string CalendarStore::attendeeStatus(const std::string& account, const std::string& itemId,
                                          const std::string& email, int64_t recurIdMs) const {
    auto e = event(account, itemId, recurIdMs);
    if (!e || !e->contains("attendeeList")) return {};
    for (const auto& attendee : (*e)["attendeeList"]) {
        if (auth_support::text(attendee, "address") == email) return auth_support::text(attendee, "status");
    }
    return {};
}

const std::vector<json>& CalendarStore::replies(const std::string& account) const {
    // The method returns a reference, so the empty answer for an account without replies needs an
    // object that outlives the call.
    static const std::vector<json> none;
    auto found = replies_.find(account);
    return found == replies_.end() ? none : found->second;
}

// Looks for an exact match first and remembers the first series event on the way. With only a
// series stored and a time of 5000, it returns null unless create is set; then it appends an
// instance for 5000 and returns that. The pointer leads into the item's event list and must not be
// used after the list grows again.
json* CalendarStore::eventOf(json& item, int64_t recurIdMs, bool create) {
    json& events = item["eventList"];
    json* series = nullptr;
    for (auto& e : events) {
        const int64_t id = recurIdOf(e);
        if (id == recurIdMs) return &e;
        if (id == 0 && !series) series = &e;
    }
    if (!create || !series) return nullptr;
    // The first reply to one occurrence makes its instance.
    json instance = {{"recurId", {{"dateTime", recurIdMs}}},
                     {"attendeeList", series->value("attendeeList", json::array())}};
    // The instance already holds its own copy of the series' attendees, which matters because this
    // push may move the events and leave series dangling.
    events.push_back(std::move(instance));
    return &events.back();
}

// Works in two passes: the first pairs each new entry with its upload's bytes and can refuse, the
// second stores and cannot refuse. Moving any storing into the first pass would leave attachments
// behind when a later entry is refused.
bool CalendarStore::keepAttachments(const std::string& account, json& item, const UploadLookup& uploads) {
    if (!item.contains("eventList") || !item["eventList"].is_array()) return true;
    // First check every entry, so that a refused item keeps nothing.
    std::vector<std::pair<json*, const std::string*>> fresh;
    for (auto& event : item["eventList"]) {
        if (!event.is_object()) continue;
        for (const char* list : {"attachList", "resourceList"}) {
            if (!event.contains(list)) continue;
            if (!event[list].is_array()) return false;
            for (auto& entry : event[list]) {
                // An entry with an id counts as kept already, so running the same item through
                // again stores nothing twice.
                if (!auth_support::text(entry, "id").empty()) continue;
                const std::string location = auth_support::text(entry, "tempLocation");
                const std::string* bytes = location.empty() || !uploads ? nullptr : uploads(location);
                if (!bytes) return false;
                fresh.emplace_back(&entry, bytes);
            }
        }
    }
    // The entry pointers are still valid because no list has grown or shrunk since they were
    // taken. The counter is shared by all accounts, so two new attachments get, say, catt-1 and
    // catt-2 even when their accounts differ.
    for (auto& [entry, bytes] : fresh) {
        const std::string id = "catt-" + std::to_string(nextAttachment_++);
        attachments_[account][id] = *bytes;
        (*entry)["id"] = id;
        entry->erase("tempLocation");
    }
    return true;
}

const std::string* CalendarStore::attachment(const std::string& account, const std::string& id) const {
    auto a = attachments_.find(account);
    if (a == attachments_.end()) return nullptr;
    auto found = a->second.find(id);
    return found == a->second.end() ? nullptr : &found->second;
}

// Nothing means the request is not for this store; an Outcome with an error code means it was but
// could not be carried out; code 200 comes with one result per entry, in request order.
std::optional<CalendarStore::Outcome> CalendarStore::update(const std::string& account, const json& request) {
    if (!request.is_object() || !request.contains("calendars")) return std::nullopt;
    Outcome outcome;
    const json& calendars = request["calendars"];
    if (!calendars.is_array()) return Outcome{kBadItem, "calendars is not a list", json::object()};
    json results = json::array();
    for (const auto& entry : calendars) {
        const std::string id = auth_support::text(entry, "itemID");
        auto a = items_.find(account);
        // This check has to come before the a->second[id] below, which would otherwise create an
        // empty item for an unknown id.
        if (a == items_.end() || !a->second.count(id)) return Outcome{kUnknownItem, "unknown calendar item", {}};
        if (!entry.contains("action") || entry["action"] != kReplyAction || !entry.contains("response") ||
            !entry["response"].is_object()) {
            return Outcome{kBadItem, "not a reply", {}};
        }
        json* target = eventOf(a->second[id], recurIdOf(entry), true);
        if (!target) return Outcome{kUnknownItem, "no such occurrence", {}};
        const json& response = entry["response"];
        json& attendees = (*target)["attendeeList"];
        if (!attendees.is_array()) attendees = json::array();
        json* mine = nullptr;
        for (auto& attendee : attendees) {
            if (auth_support::text(attendee, "address") == account) mine = &attendee;
        }
        // The account name itself is the address looked for. A caller who is not on the list yet
        // is added, and the pointer is taken after the push because growing the list may move its
        // entries.
        if (!mine) {
            attendees.push_back({{"address", account}});
            mine = &attendees.back();
        }
        (*mine)["status"] = response.value("status", "");
        (*mine)["shouldNotify"] = response.value("shouldNotify", false);
        replies_[account].push_back(entry);
        results.push_back({{"itemId", id}, {"result", "ok"}});
    }
    outcome.data["calendars"] = std::move(results);
    return outcome;
}

}  // namespace quenrak::testservice
