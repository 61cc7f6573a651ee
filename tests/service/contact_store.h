// The service's personal contacts, per account, over the item store's
// folder logs: each contact is a "contact" item of one contact folder's log
// (its "itemId" is the log's id), so the item sync serves them, keys and
// full resyncs included. The store keeps each contact's current item and
// folder, so that a change can be merged and a move written as a delete in
// the old folder and a create in the new one.
//
// The item update ("v1/items/update" by GET, {"contacts": [item]}): action
// 1 creates the contact in the folder its "folderId" names and answers its
// "itemId" with the name's "nameInPinyin" and "nameInJianpin"; 2 merges the
// item's members into the contact (a new "folderId" moves it); 3 deletes it.
// An unknown id or folder is answered 404. Every item received is recorded.
// A create or change that names itself by "clientId" is filed once per
// client id for a day: a repeat (its answer was lost on the way) changes
// nothing and is answered with what was filed.
//
// The pinyin of names is the service's own: Latin letters lowered, the
// seeding's Chinese characters by a small table of their syllables.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/service/item_store.h"

namespace quenrak::testservice {

class ContactStore final {
public:
    // The update's outcome: "resultCode" and, for 200, the answer's "data".
    struct Outcome {
        int code = 200;
        std::string message;
        nlohmann::json data;
    };

    // The full pinyin and the initials of a name, as the service writes them.
    static std::string pinyinOf(const std::string& name);
    static std::string jianpinOf(const std::string& name);

    // Files `count` contacts in the folder (its log is made when missing):
    // names alternate between Chinese and Latin ones, every third has two
    // extension fields, every fifth aliases; the Chinese ones carry their
    // pinyin, the Latin ones leave it to the client. Answers their ids.
    std::vector<std::string> seed(ItemStore& items, const std::string& account, const std::string& folderId,
                                  int count);
    // Files one contact (its "itemId" given or made); answers the id.
    std::string put(ItemStore& items, const std::string& account, const std::string& folderId,
                    nlohmann::json item, std::string id = "");
    // Merges `members` into the contact; a "folderId" of another folder
    // moves it. False for an unknown id or folder.
    bool change(ItemStore& items, const std::string& account, const std::string& id, const nlohmann::json& members);
    bool remove(ItemStore& items, const std::string& account, const std::string& id);
    // A new epoch of the folder's log, its contacts kept: every sync key
    // handed out so far is answered with a full resync.
    void reset(ItemStore& items, const std::string& account, const std::string& folderId);

    // The contact's current item, or none.
    std::optional<nlohmann::json> find(const std::string& account, const std::string& id) const;
    // The current items of a folder, by id.
    std::map<std::string, nlohmann::json> contacts(const std::string& account, const std::string& folderId) const;
    // Every current item of the account, in id order.
    std::vector<nlohmann::json> all(const std::string& account) const;

    Outcome update(ItemStore& items, const std::string& account, const nlohmann::json& request);
    // The next create is stored under `id`, over a contact of that id: a
    // create the service applied once already, whose answer is still on its
    // way, while the sync has handed the contact out.
    void takeIdOfNextCreate(std::string id) { nextCreateId_ = std::move(id); }
    // While `code` is not 0, every update is answered with that result code
    // and `message` and changes nothing (the items are still recorded).
    void refuseUpdates(int code, std::string message) {
        refuseCode_ = code;
        refuseMessage_ = std::move(message);
    }
    // Every contact item the update received, in order.
    const std::vector<nlohmann::json>& received() const { return received_; }
    // How many items named that client id (repeats included).
    int requestsWithClientId(const std::string& account, const std::string& clientId) const;

private:
    struct Entry {
        std::string folderId;
        nlohmann::json item;
    };
    struct Filed {
        nlohmann::json answer;
        std::chrono::system_clock::time_point at;
        int requests = 0;
    };
    void file(ItemStore& items, const std::string& account, const std::string& id, int action);
    std::optional<Outcome> apply(ItemStore& items, const std::string& account, const nlohmann::json& item,
                                 nlohmann::json& answered);

    std::map<std::string, std::map<std::string, Entry>> contacts_;
    std::vector<nlohmann::json> received_;
    // (account, client id) -> what its first request was answered.
    std::map<std::pair<std::string, std::string>, Filed> filed_;
    uint64_t nextId_ = 1;
    std::string nextCreateId_;
    int refuseCode_ = 0;
    std::string refuseMessage_;
};

}  // namespace quenrak::testservice
