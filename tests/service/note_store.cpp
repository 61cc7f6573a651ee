/*
 * Keeps each account's notes as one append-only change log per notebook and works out the present
 * notes by replaying it. Updates pass from update through applyOnce, which answers repeated saves
 * from a record, to applyItem, which changes the logs through putNote and removeNote. sync reads
 * the same logs, in windows of changes for a notebook or as the present state for a single note.
 * Notebooks exist twice, as folders in the item store and as keys of the log map, and both must be
 * changed together. ensureSpace comes first for an account, as it sets up both sides.
 */
#include "tests/service/note_store.h"

#include <algorithm>

#include "tests/service/item_store.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// The "action" values written into the logs. Requests use 1 and 3 for saving and deleting too, but
// their 4, 50 and 52 never reach a log as such: a move, for one, is logged as a delete and a
// create.
constexpr int kNoteCreate = 1;
constexpr int kNoteModify = 2;
constexpr int kNoteDelete = 3;

// A missing member, a member of another type and an empty string all read as "", so callers need
// only test for empty.
std::string noteTextOf(const json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return "";
    return object[key].get<std::string>();
}

json itemResult(bool ok, int code, const std::string& message) {
    return {{"success", ok}, {"errorCode", code}, {"errorMessage", message}};
}

}  // namespace

std::string NoteStore::ensureSpace(ItemStore& items, const std::string& account) {
    const std::string space = spaceId(account);
    // An entry in logs_ is the mark that the account is set up. putNote, appendRaw and applyItem
    // also create that entry, so this has to run before them or the space and its system folders
    // are not made.
    if (logs_.count(account) == 0) {
        items.listSpace(account, space, "NOTE");
        items.addSpace(account, space);
        items.putSpaceFolder(account, space, kDefaultFolder, {{"name", "#default"}, {"isSystem", true}});
        items.putSpaceFolder(account, space, kRecycleFolder, {{"name", "#recycle"}, {"isSystem", true}});
        // Naming the key creates an empty log. Without it, sync would answer a notebook that has
        // no notes yet as unknown.
        logs_[account][kDefaultFolder];
        logs_[account][kRecycleFolder];
    }
    return space;
}

std::string NoteStore::addNotebook(ItemStore& items, const std::string& account, const std::string& name) {
    // Notebooks and notes draw on one counter per account: a first notebook is "nb1" and a note
    // made next is "note2".
    const std::string id = "nb" + std::to_string(++nextIds_[account]);
    items.putSpaceFolder(account, spaceId(account), id, {{"name", name}, {"isSystem", false}});
    logs_[account][id];
    return id;
}

// Replays a log into the notes that remain, ordered by when each was created. Create A, create B,
// change A, delete B leaves just A in its changed form. A changed note keeps its place, one
// created again after a delete goes to the end, and deleting an unknown id has no effect.
std::vector<json> NoteStore::current(const Log& log) {
    std::vector<json> out;
    for (const auto& change : log) {
        const std::string id = noteTextOf(change, "id");
        auto it = std::find_if(out.begin(), out.end(), [&](const json& n) { return noteTextOf(n, "id") == id; });
        const bool deleted = change.value("action", 0) == kNoteDelete;
        if (it != out.end()) {
            if (deleted) {
                out.erase(it);
            } else {
                *it = change;
            }
        } else if (!deleted) {
            out.push_back(change);
        }
    }
    return out;
}

json NoteStore::putNote(const std::string& account, const std::string& folderId, json note) {
    // A note that brings its id keeps it, which is how a save or a move carries on the same note.
    if (!note.contains("id")) note["id"] = "note" + std::to_string(++nextIds_[account]);
    if (!note.contains("linkId")) note["linkId"] = "L-" + note["id"].get<std::string>();
    note["folderId"] = folderId;
    Log& log = logs_[account][folderId];
    const auto now = current(log);
    // Looks at the replayed state and not at the raw log, so a note that was deleted here counts
    // as new again.
    const bool exists = std::any_of(now.begin(), now.end(), [&](const json& n) { return n["id"] == note["id"]; });
    note["action"] = exists ? kNoteModify : kNoteCreate;
    // The log takes the whole note, not a difference. Replay replaces the earlier entry outright,
    // so members missing from this one are gone.
    log.push_back(note);
    return note;
}

void NoteStore::removeNote(const std::string& account, const std::string& folderId, const std::string& id) {
    // Deleting adds an entry instead of taking one out: sync keys are positions in the log, and
    // removing entries would shift them.
    logs_[account][folderId].push_back({{"action", kNoteDelete}, {"id", id}, {"folderId", folderId}});
}

void NoteStore::appendRaw(const std::string& account, const std::string& folderId, json change) {
    logs_[account][folderId].push_back(std::move(change));
}

std::vector<json> NoteStore::notes(const std::string& account, const std::string& folderId) const {
    // Searched with find, since operator[] would create the entry and is not available in a const
    // method.
    auto a = logs_.find(account);
    if (a == logs_.end()) return {};
    auto f = a->second.find(folderId);
    return f == a->second.end() ? std::vector<json>{} : current(f->second);
}

void NoteStore::refuseNext(int action, int errorCode, std::string errorMessage) {
    // Refusals queue up per action and are used in the order they were added, one for each item.
    refusals_[action].emplace_back(errorCode, std::move(errorMessage));
}

// One entry with a note scope is enough. Check a request with this before calling sync, which
// reads the "sync" array without testing for it.
bool NoteStore::isNoteSync(const json& request) {
    if (!request.is_object() || !request.contains("sync") || !request["sync"].is_array()) return false;
    for (const auto& entry : request["sync"]) {
        const int scope = entry.is_object() ? entry.value("dataScope", -1) : -1;
        if (scope == kNoteSyncScope || scope == kNoteDetailScope) return true;
    }
    return false;
}

json NoteStore::sync(const std::string& account, const json& request) const {
    json results = json::array();
    auto accountLogs = logs_.find(account);
    for (const auto& entry : request["sync"]) {
        const int scope = entry.value("dataScope", -1);
        const std::string scopeId = noteTextOf(entry, "scopeId");
        json result = {{"items", json::array()}, {"syncKey", ""}, {"loadMoreId", ""}, {"more", false},
                       {"forceFullSync", false}, {"success", true}};
        // A detail request carries no notebook, so all of the account's are searched. An unknown
        // id is still answered with success, only with no items.
        if (scope == kNoteDetailScope) {
            if (accountLogs != logs_.end()) {
                for (const auto& [folder, log] : accountLogs->second) {
                    for (const auto& note : current(log)) {
                        if (noteTextOf(note, "id") == scopeId) result["items"].push_back(note);
                    }
                }
            }
            results.push_back(std::move(result));
            continue;
        }
        const Log* log = nullptr;
        if (accountLogs != logs_.end()) {
            auto f = accountLogs->second.find(scopeId);
            if (f != accountLogs->second.end()) log = &f->second;
        }
        // A notebook that was deleted or never made is told apart from an empty one by "success"
        // being false.
        if (!log) {
            result["success"] = false;
            results.push_back(std::move(result));
            continue;
        }
        const std::string key = noteTextOf(entry, "syncKey");
        // The sync key is the number of log entries the client already has. With 45 entries and a
        // window of 20, the answers carry the keys "20", "40" and "45", and "more" is true, true
        // and false.
        size_t from = key.empty() ? 0 : static_cast<size_t>(std::strtoull(key.c_str(), nullptr, 10));
        // A key beyond the end cannot belong to this log, so the client gets it again from the
        // start.
        if (from > log->size()) from = 0;
        // At least one entry per answer: a window of 0 would repeat the same key with "more" set
        // and the client would never get on.
        const size_t window = static_cast<size_t>(std::max(1, entry.value("windowSize", 20)));
        const size_t end = std::min(log->size(), from + window);
        // The raw changes are sent, deletes among them, so that the client can replay them as
        // current does.
        for (size_t i = from; i < end; ++i) result["items"].push_back((*log)[i]);
        result["syncKey"] = std::to_string(end);
        result["more"] = end < log->size();
        results.push_back(std::move(result));
    }
    return {{"sync", std::move(results)}};
}

bool NoteStore::isNoteUpdate(const std::string& account, const json& request) const {
    if (!request.is_object() || !request.contains("update") || !request["update"].is_array()) return false;
    for (const auto& entry : request["update"]) {
        if (noteTextOf(entry, "spaceId") == spaceId(account)) return true;
    }
    return false;
}

std::optional<std::pair<std::string, json>> NoteStore::findByLinkId(const std::string& account,
                                                                     const std::string& linkId) const {
    auto a = logs_.find(account);
    // Notes without a link id read as "", so an empty search text would match one of them; it is
    // turned away here.
    if (a == logs_.end() || linkId.empty()) return std::nullopt;
    for (const auto& [folder, log] : a->second) {
        for (const auto& note : current(log)) {
            if (noteTextOf(note, "linkId") == linkId) return std::make_pair(folder, note);
        }
    }
    return std::nullopt;
}

json NoteStore::applyItem(ItemStore& items, const std::string& account, const json& item) {
    const int action = item.value("action", -1);
    auto refusal = refusals_.find(action);
    // A scripted refusal comes before the item is looked at, so it is given even for an item that
    // would have failed anyway, and nothing is changed.
    if (refusal != refusals_.end() && !refusal->second.empty()) {
        auto [code, message] = refusal->second.front();
        refusal->second.pop_front();
        return itemResult(false, code, message);
    }
    const std::string space = spaceId(account);
    auto& folders = logs_[account];
    switch (action) {
        case 50: {
            const std::string id = noteTextOf(item, "id");
            const std::string name = noteTextOf(item, "folderName");
            if (id.empty()) {
                addNotebook(items, account, name);
                return itemResult(true, 0, "");
            }
            if (folders.count(id) == 0) return itemResult(false, 404, "no such notebook");
            // A rename files the folder again under the same id; its log of notes is left alone.
            items.putSpaceFolder(account, space, id, {{"name", name}, {"isSystem", false}});
            return itemResult(true, 0, "");
        }
        case 52: {
            const std::string id = noteTextOf(item, "folderName");
            if (folders.count(id) == 0) return itemResult(false, 404, "no such notebook");
            // The notes go with the log. Both sides are removed, so the notebook is gone from the
            // folder sync and from sync here.
            folders.erase(id);
            items.removeSpaceFolder(account, space, id);
            return itemResult(true, 0, "");
        }
        case 1: {
            const std::string folderId = noteTextOf(item, "folderId");
            // The note is built from the request alone, so a save that leaves out a text member
            // empties it. The time is the same fixed value for every save.
            json note = {{"subject", noteTextOf(item, "subject")},
                         {"summary", noteTextOf(item, "summary")},
                         {"bodyHtml", noteTextOf(item, "bodyHtml")},
                         {"resources", item.contains("resources") ? item["resources"] : json::array()},
                         {"modifiedTime", 1700000000000LL}};
            std::string target = folderId;
            // A known link id changes that note in the notebook where it lies, whatever "folderId"
            // says. An unknown one is refused, and an empty one makes a new note, for which the
            // notebook must exist.
            if (auto found = findByLinkId(account, noteTextOf(item, "linkId"))) {
                target = found->first;
                note["id"] = found->second["id"];
                note["linkId"] = found->second["linkId"];
            } else if (!noteTextOf(item, "linkId").empty() || folders.count(folderId) == 0) {
                return itemResult(false, 404, "no such note or notebook");
            }
            json stored = putNote(account, target, note);
            json result = itemResult(true, 0, "");
            result["value"] = {{"id", stored["id"]}};
            if (!omitLinkId_) result["value"]["linkId"] = stored["linkId"];
            return result;
        }
        case 4: {
            auto found = findByLinkId(account, noteTextOf(item, "linkId"));
            const std::string target = noteTextOf(item, "folderId");
            if (!found || folders.count(target) == 0) return itemResult(false, 404, "no such note or notebook");
            // The delete is logged before the note is put in its new place. If both are the same
            // notebook, the reverse order would leave the note deleted.
            removeNote(account, found->first, found->second["id"]);
            json moved = found->second;
            moved.erase("action");
            putNote(account, target, moved);
            return itemResult(true, 0, "");
        }
        case 3: {
            auto found = findByLinkId(account, noteTextOf(item, "linkId"));
            if (!found) return itemResult(false, 404, "no such note");
            removeNote(account, found->first, found->second["id"]);
            return itemResult(true, 0, "");
        }
        default:
            return itemResult(false, 400, "unknown action");
    }
}

json NoteStore::applyOnce(ItemStore& items, const std::string& account, const json& item) {
    const bool named =
        item.value("action", -1) == kNoteCreate && item.contains("clientId") && item["clientId"].is_string();
    if (!named) return applyItem(items, account, item);
    const auto key = std::make_pair(account, item["clientId"].get<std::string>());
    const auto now = std::chrono::system_clock::now();
    auto filed = filedSaves_.find(key);
    // A repeat within 24 hours gets the stored answer and does not reach applyItem, so it uses up
    // no scripted refusal. After that the save is applied afresh and its count starts again at 1.
    if (filed != filedSaves_.end() && now - filed->second.at < std::chrono::hours(24)) {
        filed->second.requests++;
        return filed->second.result;
    }
    json result = applyItem(items, account, item);
    // A refused save may be made again under its id.
    if (result.value("success", false)) filedSaves_[key] = Filed{result, now, 1};
    return result;
}

int NoteStore::savesWithClientId(const std::string& account, const std::string& clientId) const {
    auto filed = filedSaves_.find({account, clientId});
    // Counts from the save that was filed: refused attempts before it are not included.
    return filed == filedSaves_.end() ? 0 : filed->second.requests;
}

json NoteStore::update(ItemStore& items, const std::string& account, const json& request) {
    json entries = json::array();
    for (const auto& entry : request["update"]) {
        json results = json::array();
        if (entry.contains("items") && entry["items"].is_array()) {
            // Results stand in the order of the items, and a refused item does not stop those
            // after it.
            for (const auto& item : entry["items"]) results.push_back(applyOnce(items, account, item));
        }
        entries.push_back({{"spaceId", noteTextOf(entry, "spaceId")}, {"items", std::move(results)}});
    }
    return {{"update", std::move(entries)}};
}

}  // namespace quenrak::testservice
