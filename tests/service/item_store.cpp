/*
 * Keeps change logs of items per account, for folders, spaces and the folders of spaces, and
 * answers sync and update requests from them. Writers add a change to the end of a log; the
 * current items come from replaying the changes, and a sync key names a position together with the
 * log's epoch. Indexes beside the changes let pages be read without a replay for as long as
 * `placesKept` holds. A reset moves the epoch on and marks where it starts. Tests steer the
 * answers through queued shapes and per-folder paging settings.
 */
#include "tests/service/item_store.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <utility>

#include "tests/service/log_key.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// `find` on a value that is not an object gives `end()`, so a null or text entry in a request
// reads as having no such key.
std::string itemStoreTextOf(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int intOf(const json& object, const char* key, int fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

std::string itemIdOf(const json& item) {
    for (const char* key : {"itemID", "itemId", "id"}) {
        std::string id = itemStoreTextOf(item, key);
        if (!id.empty()) return id;
    }
    return std::string();
}

}  // namespace

// The subscript alone makes the empty log, which is what tells a known folder from an unknown one;
// a folder already there keeps its changes.
void ItemStore::addFolder(const std::string& account, const std::string& folderId) { folders_[account][folderId]; }

void ItemStore::addSpace(const std::string& account, const std::string& spaceId) { spaces_[account][spaceId]; }

// The log goes with all its changes, but what `pageEndlessly` and `startWithNewest` set for the
// folder stays and applies again if the same id is added later.
void ItemStore::removeFolder(const std::string& account, const std::string& folderId) {
    folders_[account].erase(folderId);
}

bool ItemStore::hasFolder(const std::string& account, const std::string& folderId) const {
    auto a = folders_.find(account);
    return a != folders_.end() && a->second.count(folderId) != 0;
}

// The "id" and "action" given here overwrite what the item brought along, and an item that is not
// an object is stored as an empty one. The answer is the index of the new change; the key that
// follows it names index + 1.
size_t ItemStore::append(Log& log, const std::string& id, int action, json item) {
    if (!item.is_object()) item = json::object();
    item["id"] = id;
    item["action"] = action;
    log.live[id] = action != kDelete;
    // Has to run before the push, as it takes `changes.size()` for the position of the change
    // about to be stored.
    notePlace(log, id, action);
    log.changes.push_back(std::move(item));
    return log.changes.size() - 1;
}

// Keeps the indexes in step with the log: where each live id arrived, those positions in order,
// and where its latest change is. Create a, create b, modify a gives places {0, 1} and a last
// change of 2 for a, which keeps its place. A create after a delete takes a new place at the end,
// as in the replay of `current`. Once `placesKept` is false the indexes are stale and must not be
// read.
void ItemStore::notePlace(Log& log, const std::string& id, int action) {
    if (!log.placesKept) return;
    const auto it = log.placeOfId.find(id);
    const size_t position = log.changes.size();
    if (action == kDelete) {
        if (it == log.placeOfId.end()) return;
        log.places.erase(it->second);
        log.placeOfId.erase(it);
        log.lastOfId.erase(id);
        return;
    }
    log.lastOfId[id] = position;
    if (it == log.placeOfId.end()) {
        log.placeOfId.emplace(id, position);
        log.places.insert(position);
    }
}

size_t ItemStore::put(const std::string& account, const std::string& folderId, const std::string& id, json item) {
    Log& log = folders_[account][folderId];
    // The item is current when its last change is not a delete (as the
    // replay of `current` has it).
    const auto last = log.live.find(id);
    const bool exists = last != log.live.end() && last->second;
    return append(log, id, exists ? kModify : kCreate, std::move(item));
}

size_t ItemStore::remove(const std::string& account, const std::string& folderId, const std::string& id) {
    return append(folders_[account][folderId], id, kDelete, json::object());
}

// The action is logged unchecked, unlike in `put`: a modify of an id the log has never seen still
// makes the item appear in the replay.
size_t ItemStore::change(const std::string& account, const std::string& folderId, const std::string& id, int action,
                         json item) {
    return append(folders_[account][folderId], id, action, std::move(item));
}

// A change without a text id, or with an action that is not an integer, cannot be indexed. It
// turns the places off for this log and readers fall back to the replay; nothing here turns them
// on again, `reset` included. A missing action counts as 0, as it does in the replay.
size_t ItemStore::appendRaw(const std::string& account, const std::string& folderId, json change) {
    Log& log = folders_[account][folderId];
    const auto id = change.is_object() ? change.find("id") : change.end();
    if (change.is_object() && id != change.end() && id->is_string()) {
        const auto action = change.find("action");
        log.live[id->get<std::string>()] = action == change.end() || *action != kDelete;
        if (action == change.end() || action->is_number_integer()) {
            notePlace(log, id->get<std::string>(), change.value("action", 0));
        } else {
            log.placesKept = false;
        }
    } else {
        log.placesKept = false;
    }
    log.changes.push_back(std::move(change));
    return log.changes.size() - 1;
}

size_t ItemStore::putInSpace(const std::string& account, const std::string& spaceId, const std::string& id,
                             json item) {
    Log& log = spaces_[account][spaceId];
    // The replay makes the cost of a put grow with the log, where `put` for folders asks the
    // `live` index.
    const auto now = current(log);
    const bool exists = std::any_of(now.begin(), now.end(), [&](const json& i) { return i["id"] == id; });
    return append(log, id, exists ? kModify : kCreate, std::move(item));
}

size_t ItemStore::removeFromSpace(const std::string& account, const std::string& spaceId, const std::string& id) {
    return append(spaces_[account][spaceId], id, kDelete, json::object());
}

void ItemStore::listSpace(const std::string& account, const json& id, const std::string& bizType) {
    spaceLists_[account].push_back({{"id", id}, {"bizType", bizType}});
}

size_t ItemStore::putSpaceFolder(const std::string& account, const std::string& spaceId,
                                 const std::string& folderId, json folder) {
    Log& log = spaceFolders_[account][spaceId];
    const auto now = current(log);
    const bool exists = std::any_of(now.begin(), now.end(), [&](const json& i) { return i["id"] == folderId; });
    return append(log, folderId, exists ? kModify : kCreate, std::move(folder));
}

size_t ItemStore::removeSpaceFolder(const std::string& account, const std::string& spaceId,
                                    const std::string& folderId) {
    return append(spaceFolders_[account][spaceId], folderId, kDelete, json::object());
}

// No change is dropped and no delete is logged. The replay starts at the first change whatever the
// epoch, so the folders are still there and come with the full list after the reset.
void ItemStore::resetSpaceFolders(const std::string& account, const std::string& spaceId) {
    Log& log = spaceFolders_[account][spaceId];
    log.epoch++;
    log.epochStart = log.changes.size();
}

std::vector<json> ItemStore::spaceFolders(const std::string& account, const std::string& spaceId) const {
    const Log* log = logOf(spaceFolders_, account, spaceId);
    return log ? current(*log) : std::vector<json>();
}

const ItemStore::Log* ItemStore::logOf(const Logs& logs, const std::string& account, const std::string& id) {
    auto a = logs.find(account);
    if (a == logs.end()) return nullptr;
    auto l = a->second.find(id);
    return l == a->second.end() ? nullptr : &l->second;
}

void ItemStore::reset(const std::string& account, const std::string& folderId, bool keepItems) {
    Log& log = folders_[account][folderId];
    // `current` hands back a copy, so the loop can append to the log it was built from. The
    // deletes are logged before the epoch start is taken and so lie in front of it: they empty the
    // list but are not sent as changes of the new epoch.
    if (!keepItems) {
        for (const auto& item : current(log)) append(log, item["id"].get<std::string>(), kDelete, json::object());
    }
    log.epoch++;
    log.epochStart = log.changes.size();
}

std::string ItemStore::oldestCurrentId(const Log& log) {
    // The replay of `current`, by ids only: a sync page of a log of
    // thousands of changes need not copy every item to name the first.
    if (log.placesKept) {
        return log.places.empty() ? std::string() : log.changes[*log.places.begin()]["id"].get<std::string>();
    }
    // Changes are only ever added, so epoch and length together tell whether the remembered answer
    // still holds; one more change makes it be worked out anew.
    const std::pair<uint64_t, size_t> at{log.epoch, log.changes.size()};
    if (log.oldest && log.oldest->first == at) return log.oldest->second;
    std::vector<std::optional<std::string>> slots;
    std::unordered_map<std::string, size_t> slotOfId;
    for (const json& change : log.changes) {
        // Dumped ids keep the text "5" apart from the number 5, and a change without an id goes
        // under "null".
        const std::string id = change.value("id", json()).dump();
        auto it = slotOfId.find(id);
        if (change.value("action", 0) == kDelete) {
            if (it != slotOfId.end()) {
                slots[it->second].reset();
                slotOfId.erase(it);
            }
        } else if (it == slotOfId.end()) {
            slotOfId.emplace(id, slots.size());
            slots.emplace_back(change.value("id", json()).is_string() ? change["id"].get<std::string>() : id);
        }
    }
    std::string first;
    for (const auto& slot : slots) {
        if (slot) {
            first = *slot;
            break;
        }
    }
    log.oldest.emplace(at, first);
    return first;
}

// Replays the first `end` changes into the list as it was then. Create a, create b, modify a,
// delete b, create b leaves the slots [a, empty, b], so the list is a, b. A modify replaces the
// whole item and is not merged into the old one, and an id first met in a modify is added like a
// create.
std::vector<json> ItemStore::current(const Log& log, size_t end) {
    // The replay finds each id through an index (a log of thousands of
    // changes is replayed for every page a sync asks for); a deleted item
    // leaves an empty slot, so that the order stays that of first arrival.
    std::vector<std::optional<json>> slots;
    std::unordered_map<std::string, size_t> slotOfId;
    end = std::min(end, log.changes.size());
    for (size_t i = 0; i < end; ++i) {
        const json& change = log.changes[i];
        // Raw changes may lack an "id" or an "action".
        const std::string id = change.value("id", json()).dump();
        auto it = slotOfId.find(id);
        if (change.value("action", 0) == kDelete) {
            if (it != slotOfId.end()) {
                slots[it->second].reset();
                slotOfId.erase(it);
            }
        } else if (it != slotOfId.end()) {
            slots[it->second] = change;
        } else {
            slotOfId.emplace(id, slots.size());
            slots.emplace_back(change);
        }
    }
    std::vector<json> items;
    items.reserve(slotOfId.size());
    for (auto& slot : slots) {
        // What is left is handed out as created, whatever its last change was, since the list
        // stands for itself and not for a step in the log.
        if (!slot) continue;
        (*slot)["action"] = kCreate;
        items.push_back(std::move(*slot));
    }
    return items;
}

std::vector<json> ItemStore::items(const std::string& account, const std::string& folderId) const {
    auto a = folders_.find(account);
    if (a == folders_.end()) return {};
    auto f = a->second.find(folderId);
    return f == a->second.end() ? std::vector<json>() : current(f->second);
}

std::vector<json> ItemStore::spaceItems(const std::string& account, const std::string& spaceId) const {
    auto a = spaces_.find(account);
    if (a == spaces_.end()) return {};
    auto s = a->second.find(spaceId);
    return s == a->second.end() ? std::vector<json>() : current(s->second);
}

// The replay stops in front of the key's position. The empty key of a log whose epoch starts at 0
// gives an empty list, which is not the same as no value, the answer for an unknown folder or key.
std::optional<std::vector<json>> ItemStore::itemsAtKey(const std::string& account, const std::string& folderId,
                                                       const std::string& key) const {
    auto a = folders_.find(account);
    if (a == folders_.end()) return std::nullopt;
    auto f = a->second.find(folderId);
    if (f == a->second.end()) return std::nullopt;
    const auto position = positionOf(f->second, key);
    if (!position) return std::nullopt;
    return current(f->second, *position);
}

std::string ItemStore::currentKey(const std::string& account, const std::string& folderId) const {
    auto a = folders_.find(account);
    if (a == folders_.end()) return std::string();
    auto f = a->second.find(folderId);
    return f == a->second.end() ? std::string() : keyOf(f->second, f->second.changes.size());
}

std::string ItemStore::keyOf(const Log& log, size_t position) { return logKey(log.epoch, position); }

std::optional<size_t> ItemStore::positionOf(const Log& log, const std::string& key) {
    // An empty key can read the log from its first change only while the epoch starts there. After
    // a reset of a log with changes it has no position, which makes `window` send the full list.
    if (key.empty()) {
        if (log.epochStart == 0) return size_t{0};
        return std::nullopt;
    }
    return logPosition(key, log.epoch, log.epochStart, log.changes.size());
}

// Answers one page of changes, or the whole list when the key has no position. With 45 changes and
// a size of 20, a key at 20 gives changes 20 to 39, a new key at 40 and `more`; the next page
// gives the last 5 without `more`. The whole list ignores the window size, and its key is the
// log's end, so that the changes already in it are not sent again.
json ItemStore::window(const Log& log, const std::string& key, int windowSize, bool& forceFullSync,
                       std::string& newKey, bool& more) {
    const size_t size = windowSize > 0 ? static_cast<size_t>(windowSize) : 20;
    const auto position = positionOf(log, key);
    json items = json::array();
    if (!position) {
        forceFullSync = true;
        for (auto& item : current(log)) items.push_back(std::move(item));
        newKey = keyOf(log, log.changes.size());
        more = false;
        return items;
    }
    forceFullSync = false;
    const size_t end = std::min(log.changes.size(), *position + size);
    for (size_t i = *position; i < end; ++i) items.push_back(log.changes[i]);
    newKey = keyOf(log, end);
    more = end < log.changes.size();
    return items;
}

void ItemStore::shapeNext(const std::string& route, AnswerShape shape) { shapes_[route].push_back(shape); }

// Shapes are used up in the order they were set, one for each answer of the route.
std::optional<AnswerShape> ItemStore::takeShape(const std::string& route) {
    auto& queue = shapes_[route];
    if (queue.empty()) return std::nullopt;
    AnswerShape shape = queue.front();
    queue.pop_front();
    return shape;
}

void ItemStore::applyShape(json& data, const std::string& list, std::optional<AnswerShape> shape) {
    if (!shape) return;
    switch (*shape) {
        case AnswerShape::DataNotObject:
            data = "not an object";
            break;
        case AnswerShape::ShortList:
            if (!data[list].empty()) data[list].erase(data[list].size() - 1);
            break;
        case AnswerShape::EmptyList:
            data[list] = json::array();
            break;
        case AnswerShape::NoAction:
            for (auto& result : data[list]) {
                for (auto& item : result["items"]) item.erase("action");
            }
            break;
    }
}

// Reads a key as a place in a newest-first listing. The empty key opens one at the log's end, its
// count unbounded until `listNewest` caps it. A key without two slashes gives none, so the plain
// key that ends a listing is served by `window` as changes.
std::optional<ItemStore::Listing> ItemStore::listingOf(const Log& log, const std::string& key) {
    const size_t end = log.changes.size();
    if (key.empty()) {
        if (log.epochStart != 0) return std::nullopt;
        return Listing{end, end, SIZE_MAX};
    }
    // "<epoch>:<start>/<cursor>/<left>"
    const auto slash = key.find('/');
    const auto second = slash == std::string::npos ? std::string::npos : key.find('/', slash + 1);
    if (second == std::string::npos) return std::nullopt;
    const auto start = logPosition(key.substr(0, slash), log.epoch, log.epochStart, end);
    if (!start) return std::nullopt;
    try {
        size_t used = 0;
        const std::string cursorText = key.substr(slash + 1, second - slash - 1);
        const size_t cursor = std::stoull(cursorText, &used);
        // The cursor moves back from the start, so one beyond it cannot continue a listing; nor
        // can a count of 0, as the last page gets a plain key. Text that is no number makes
        // `stoull` throw, which ends in the same refusal.
        if (used != cursorText.size() || cursor > *start) return std::nullopt;
        const std::string leftText = key.substr(second + 1);
        const size_t left = std::stoull(leftText, &used);
        if (used != leftText.size() || left == 0) return std::nullopt;
        return Listing{*start, cursor, left};
    } catch (...) {
        return std::nullopt;
    }
}

// With 50 creates, an `initTotal` of 30 and a window of 20, the first page gives places 49 to 30
// and the key "<epoch>:50/30/10"; the second gives 29 to 20 and the plain key "<epoch>:50". The
// start stays 50 throughout, so `window` later picks up what was logged meanwhile. Needs
// `placesKept` and an `initTotal` above 0, which `syncV1` checks.
void ItemStore::listNewest(const Log& log, const Listing& listing, int initTotal, int windowSize, json& result) {
    const size_t left = std::min(listing.left, static_cast<size_t>(initTotal));
    const size_t page = std::min(left, static_cast<size_t>(windowSize > 0 ? windowSize : 20));
    // Items that took their place after the listing began come as changes
    // after its key, not in it.
    auto it = log.places.lower_bound(listing.cursor);
    json items = json::array();
    std::string oldest;
    while (it != log.places.begin() && items.size() < page) {
        --it;
        oldest = log.changes[*it]["id"].get<std::string>();
        // The place fixes the order and the last change the content: an item modified since it
        // arrived is shown as it is now.
        json item = log.changes[log.lastOfId.at(oldest)];
        item["action"] = kCreate;
        items.push_back(std::move(item));
    }
    const size_t stillLeft = left - items.size();
    const bool older = it != log.places.begin();
    // `it` can be read here: a page holds at least 1 item, so if older places remain the loop has
    // stepped back and `it` stands on the last item given.
    if (stillLeft > 0 && older) {
        result["syncKey"] = keyOf(log, listing.start) + "/" + std::to_string(*it) + "/" + std::to_string(stillLeft);
        result["more"] = true;
    } else {
        result["syncKey"] = keyOf(log, listing.start);
        result["more"] = listing.start < log.changes.size();
    }
    result["items"] = std::move(items);
    result["oldestItemId"] = oldest;
    result["forceFullSync"] = false;
}

// Each requested folder gets one result, in the request's order, from the first branch that fits.
// The branches for filterType 9 go back to older items and return the sync key unchanged, as they
// do not move the client along the log.
json ItemStore::syncV1(const std::string& account, const json& request) {
    json results = json::array();
    const json folders = request.is_object() && request.contains("folders") ? request["folders"] : json::array();
    for (const auto& entry : folders) {
        std::string folderId = itemStoreTextOf(entry, "folderId");
        // Every account has a tag log, empty until its first tag.
        if (folderId.empty() && intOf(entry, "folderType", 0) == kAccountFolderType) {
            folderId = kTagLog;
            // Made before the lookup below, so that the log is found even for an account without
            // folders. The result still carries the empty folder id of the request.
            folders_[account][kTagLog];
        }
        json result = json::object();
        result["folderId"] = itemStoreTextOf(entry, "folderId");
        result["folderType"] = intOf(entry, "folderType", 0);
        auto a = folders_.find(account);
        const Log* log = nullptr;
        if (a != folders_.end()) {
            auto f = a->second.find(folderId);
            if (f != a->second.end()) log = &f->second;
        }
        if (!log) {
            result["errorCode"] = kUnknownFolderError;
            results.push_back(std::move(result));
            continue;
        }
        const int windowSize = intOf(entry, "windowSize", 20);
        if (intOf(entry, "filterType", 0) == 9 && endless_.count({account, folderId}) != 0) {
            // Nothing older, yet more said to wait.
            result["syncKey"] = itemStoreTextOf(entry, "syncKey");
            result["items"] = json::array();
            result["oldestItemId"] = itemStoreTextOf(entry, "oldestItemId");
            result["more"] = true;
            result["forceFullSync"] = false;
        } else if (intOf(entry, "filterType", 0) == 9 && log->placesKept) {
            // The page the replay below gives, read from the log's places:
            // a replay copies every item of a folder of tens of thousands for
            // each page of 200, and the other requests wait behind it.
            const std::string oldest = itemStoreTextOf(entry, "oldestItemId");
            auto it = log->places.end();
            // An empty or unknown id leaves `it` at the end, so the page starts with the newest
            // item.
            if (auto at = log->placeOfId.find(oldest); at != log->placeOfId.end()) it = log->places.find(at->second);
            json items = json::array();
            size_t taken = 0;
            while (it != log->places.begin() && taken < static_cast<size_t>(windowSize > 0 ? windowSize : 20)) {
                --it;
                json item = log->changes[log->lastOfId.at(log->changes[*it]["id"].get<std::string>())];
                item["action"] = kCreate;
                items.push_back(std::move(item));
                taken++;
            }
            const bool older = it != log->places.begin();
            result["syncKey"] = itemStoreTextOf(entry, "syncKey");
            result["items"] = std::move(items);
            // With items a to e, an `oldestItemId` of e and a window of 2, the page is d, c and
            // names c, the id to ask with next; the following page is b, a and names none.
            result["oldestItemId"] = older ? log->changes[*it]["id"].get<std::string>() : std::string();
            result["more"] = older;
            result["forceFullSync"] = false;
        } else if (intOf(entry, "filterType", 0) == 9) {
            // Older than the given id, newest of those first.
            const std::vector<json> now = current(*log);
            const std::string oldest = itemStoreTextOf(entry, "oldestItemId");
            // Stays at the size if no item has the id, which starts the page at the newest item,
            // as in the branch above.
            size_t index = now.size();
            for (size_t i = 0; i < now.size(); ++i) {
                if (now[i]["id"] == oldest) index = i;
            }
            json items = json::array();
            size_t taken = 0;
            size_t i = index;
            while (i > 0 && taken < static_cast<size_t>(windowSize > 0 ? windowSize : 20)) {
                items.push_back(now[--i]);
                taken++;
            }
            result["syncKey"] = itemStoreTextOf(entry, "syncKey");
            result["items"] = std::move(items);
            result["oldestItemId"] = i > 0 ? now[i]["id"].get<std::string>() : std::string();
            // Older items than the page's last remain.
            result["more"] = i > 0;
            result["forceFullSync"] = false;
        } else if (auto newest = startWithNewest_.find({account, folderId});
                   newest != startWithNewest_.end() && itemStoreTextOf(entry, "syncKey").empty()) {
            std::vector<json> now = current(*log);
            // With 5 items and a count of 2 the list starts at index 3; a count of 5 or more gives
            // all.
            const size_t first = now.size() > newest->second ? now.size() - newest->second : 0;
            json items = json::array();
            for (size_t i = first; i < now.size(); ++i) items.push_back(std::move(now[i]));
            result["oldestItemId"] = items.empty() ? std::string() : items.front()["id"].get<std::string>();
            result["items"] = std::move(items);
            // The key is the log's end, so later syncs from it bring the items left out only if
            // they change; a filterType 9 request with `oldestItemId` fetches them.
            result["syncKey"] = keyOf(*log, log->changes.size());
            result["more"] = false;
            result["forceFullSync"] = false;
        } else if (const auto listing = newestFirst_ && intOf(entry, "initTotal", 0) > 0 && log->placesKept
                                            ? listingOf(*log, itemStoreTextOf(entry, "syncKey"))
                                            : std::nullopt) {
            listNewest(*log, *listing, intOf(entry, "initTotal", 0), windowSize, result);
        } else {
            bool force = false;
            bool more = false;
            std::string key;
            result["items"] = window(*log, itemStoreTextOf(entry, "syncKey"), windowSize, force, key, more);
            result["syncKey"] = key;
            result["more"] = more;
            result["forceFullSync"] = force;
            // A client that was given a folder's newest items holds the
            // oldest of those; naming the folder's oldest to it here would
            // leave nothing for its load more. A full resync gives it all.
            const bool listed = newestFirst_ && intOf(entry, "initTotal", 0) > 0 && log->placesKept && !force;
            result["oldestItemId"] = listed ? std::string() : oldestCurrentId(*log);
        }
        results.push_back(std::move(result));
    }
    json data = {{"folders", std::move(results)}};
    applyShape(data, "folders", takeShape("v1"));
    return data;
}

json ItemStore::serveSpaceLog(const Log* log, const json& entry) {
    json result = json::object();
    // A space without a log is answered with "success" alone, with neither items nor a key.
    if (!log) {
        result["success"] = false;
        return result;
    }
    bool force = false;
    bool more = false;
    std::string key;
    result["items"] = window(*log, itemStoreTextOf(entry, "syncKey"), intOf(entry, "windowSize", 20), force, key, more);
    result["syncKey"] = key;
    result["loadMoreId"] = "";
    result["more"] = more;
    result["forceFullSync"] = force;
    result["success"] = true;
    return result;
}

json ItemStore::syncV2(const std::string& account, const json& request) {
    json results = json::array();
    const json entries = request.is_object() && request.contains("sync") ? request["sync"] : json::array();
    for (const auto& entry : entries) {
        const std::string spaceId = itemStoreTextOf(entry, "spaceId");
        const int scope = intOf(entry, "dataScope", -1);
        // The space list has no log behind it: each request gets the whole list and an empty key,
        // whatever key it sent.
        if (scope == kSpaceListScope) {
            json items = json::array();
            auto list = spaceLists_.find(account);
            if (list != spaceLists_.end()) {
                // Taken by value, so that the action goes into the answer and not into the stored
                // list.
                for (json space : list->second) {
                    space["action"] = kCreate;
                    items.push_back(std::move(space));
                }
            }
            results.push_back({{"items", std::move(items)},
                               {"syncKey", ""},
                               {"loadMoreId", ""},
                               {"more", false},
                               {"forceFullSync", false},
                               {"success", true}});
            continue;
        }
        // A space with folders of its own serves them for the folder scope;
        // any other scope, or a space without any, its items.
        const Log* folders = scope == kSpaceFolderScope ? logOf(spaceFolders_, account, spaceId) : nullptr;
        results.push_back(serveSpaceLog(folders ? folders : logOf(spaces_, account, spaceId), entry));
    }
    json data = {{"sync", std::move(results)}};
    applyShape(data, "sync", takeShape("v2"));
    return data;
}

// Answers under the names of the request, one result per item in the order sent; a value that is
// not an array gets no entry. Deleting an id the folder does not hold is logged and answered "ok"
// as well.
json ItemStore::update(const std::string& account, const json& request) {
    json data = json::object();
    if (!request.is_object()) return data;
    for (const auto& [itemName, items] : request.items()) {
        if (!items.is_array()) continue;
        json results = json::array();
        for (const auto& item : items) {
            const std::string id = itemIdOf(item);
            const std::string folderId = itemStoreTextOf(item, "folderId");
            json result = {{"itemId", id}};
            auto a = folders_.find(account);
            // The folder is checked first because `put` and `remove` make a missing log through
            // their subscripts, which would turn an unknown folder into a known one.
            if (id.empty() || a == folders_.end() || !a->second.count(folderId)) {
                result["errorCode"] = kUnknownFolderError;
            } else if (intOf(item, "action", 0) == kDelete) {
                remove(account, folderId, id);
                result["result"] = "ok";
            } else {
                json stored = item;
                stored.erase("action");
                put(account, folderId, id, std::move(stored));
                result["result"] = "ok";
            }
            results.push_back(std::move(result));
        }
        data[itemName] = std::move(results);
    }
    return data;
}

void ItemStore::pageEndlessly(const std::string& account, const std::string& folderId) {
    endless_.insert({account, folderId});
}

// A later call replaces the count. It applies to each sync with an empty key, not just the first,
// except for filterType 9, and goes before the newest-first listing.
void ItemStore::startWithNewest(const std::string& account, const std::string& folderId, size_t count) {
    startWithNewest_[{account, folderId}] = count;
}

}  // namespace quenrak::testservice
