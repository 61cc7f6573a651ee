// The service's notes: per account one note space (bizType "NOTE") whose
// folders, the notebooks, live in the item store's space folder log (so the
// folder sync of the space brings them), and per notebook a change log of
// notes for the space item sync (data scope 21, the notebook's folder id as
// scope id). A note's detail is served for data scope 28 (its id as scope
// id).
//
// "v2/items/update" changes both: action 50 adds a notebook ("folderName")
// or, with "id", renames one; 52 deletes one (its id in "folderName"); 1
// saves a note (a new one when "linkId" is empty: it gets an id and a link
// id); 4 moves a note to "folderId"; 3 deletes a note. Every item is
// answered with "success", "errorCode" and "errorMessage"; a save's answer
// carries "value" {"id", "linkId"}. A save that names itself by
// "clientId" is filed once per client id for a day: a repeat (its answer
// was lost on the way) changes nothing and is answered as the first was.
//
// Scripted: the next item of an action refused with a code and a text;
// save answers without "linkId".
//
// Not thread-safe on its own: used under the service state's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

class ItemStore;

class NoteStore final {
public:
    static constexpr int kNoteSyncScope = 21;
    static constexpr int kNoteDetailScope = 28;
    static constexpr const char* kDefaultFolder = "nb-default";
    static constexpr const char* kRecycleFolder = "nb-recycle";

    // The account's note space with its "#default" and "#recycle" system
    // notebooks; answers the space id. Repeating it changes nothing.
    std::string ensureSpace(ItemStore& items, const std::string& account);
    std::string spaceId(const std::string& account) const { return "note-space-" + account; }
    // A user notebook; answers its folder id.
    std::string addNotebook(ItemStore& items, const std::string& account, const std::string& name);

    // A note (created, or changed when its "id" is known) in a notebook's
    // log; "id" and "linkId" are made when missing. Answers the note as
    // stored.
    nlohmann::json putNote(const std::string& account, const std::string& folderId, nlohmann::json note);
    void removeNote(const std::string& account, const std::string& folderId, const std::string& id);
    // A change exactly as given (no "linkId", no "id", ...).
    void appendRaw(const std::string& account, const std::string& folderId, nlohmann::json change);
    // The notebook's current notes, oldest first.
    std::vector<nlohmann::json> notes(const std::string& account, const std::string& folderId) const;

    // The next item of `action` is refused.
    void refuseNext(int action, int errorCode, std::string errorMessage);
    void omitLinkIdInAnswers(bool omit) { omitLinkId_ = omit; }
    // How many save items named that client id (repeats included).
    int savesWithClientId(const std::string& account, const std::string& clientId) const;

    // Whether a sync request is one of the note scopes.
    static bool isNoteSync(const nlohmann::json& request);
    nlohmann::json sync(const std::string& account, const nlohmann::json& request) const;
    // Whether an update request names the account's note space.
    bool isNoteUpdate(const std::string& account, const nlohmann::json& request) const;
    nlohmann::json update(ItemStore& items, const std::string& account, const nlohmann::json& request);

private:
    using Log = std::vector<nlohmann::json>;
    // Folder id -> log, per account.
    std::map<std::string, std::map<std::string, Log>> logs_;
    std::map<std::string, int> nextIds_;
    std::map<int, std::deque<std::pair<int, std::string>>> refusals_;
    bool omitLinkId_ = false;
    struct Filed {
        nlohmann::json result;
        std::chrono::system_clock::time_point at;
        int requests = 0;
    };
    // (account, client id) -> the answer of its first save.
    std::map<std::pair<std::string, std::string>, Filed> filedSaves_;

    static std::vector<nlohmann::json> current(const Log& log);
    std::optional<std::pair<std::string, nlohmann::json>> findByLinkId(const std::string& account,
                                                                         const std::string& linkId) const;
    nlohmann::json applyItem(ItemStore& items, const std::string& account, const nlohmann::json& item);
    nlohmann::json applyOnce(ItemStore& items, const std::string& account, const nlohmann::json& item);
};

}  // namespace quenrak::testservice
