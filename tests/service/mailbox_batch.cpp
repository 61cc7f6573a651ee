// Changes of stored mails through "v1/items/update".
#include <algorithm>
#include <set>

#include "tests/service/mailbox_store.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

// Codes 3, 4 and 5 delete, move and set the read state; 11 adds tags and 12 takes them away.
bool isMailChange(int action) { return action == 3 || action == 4 || action == 5 || action == 11 || action == 12; }

std::string idOf(const json& item) {
    auto it = item.find("itemID");
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// Answers nothing when "mails" is missing or empty, or when one of its items is not a mail change.
// The whole list is checked before the first change is made, so a refused batch leaves the mailbox
// as it was.
std::optional<json> MailboxStore::updateMails(ItemStore& items, const std::string& account, const json& data) {
    auto list = data.find("mails");
    if (list == data.end() || !list->is_array() || list->empty()) return std::nullopt;
    for (const auto& item : *list) {
        if (!item.is_object() || !item.contains("action") || !item["action"].is_number_integer() ||
            !isMailChange(item["action"].get<int>())) {
            return std::nullopt;
        }
    }
    json results = json::array();
    bool moved = false;
    for (const auto& item : *list) {
        const std::string id = idOf(item);
        const int action = item["action"].get<int>();
        json result = {{"itemId", id}};
        // Looked up afresh for each item, so an item sees what the earlier ones did. An unknown id
        // gets an error code in its own result and the batch goes on.
        const json* stored = mail(account, id);
        if (!stored) {
            result["errorCode"] = kUnknownMailCode;
        } else if (action == 3) {
            remove(items, account, id);
        } else if (action == 4) {
            moved = true;
            const std::string folderId = item.value("folderId", std::string());
            // `stored` points at the mail that `remove` is about to take away, so the copy has to
            // come first. Moving "m1" to "f2" passes "m1@f2" to `file`, and the result carries the
            // id that `file` answers.
            json copy = *stored;
            remove(items, account, id);
            result["itemId"] = file(items, account, folderId, std::move(copy), id + "@" + folderId);
        } else if (action == 5) {
            change(items, account, id, kChangeRead, {{"read", item.value("read", false)}});
        } else {
            // As a set, adding a tag twice or removing an absent one changes nothing. Stored
            // ["b","a"] with 11 and ["c","a"] gives ["a","b","c"]; `change` gets this full list,
            // not the difference.
            std::set<std::string> tags;
            if (stored->contains("tags") && (*stored)["tags"].is_array()) {
                for (const auto& tag : (*stored)["tags"]) {
                    if (tag.is_string()) tags.insert(tag.get<std::string>());
                }
            }
            for (const auto& tag : item.value("tags", json::array())) {
                if (!tag.is_string()) continue;
                if (action == 11) {
                    tags.insert(tag.get<std::string>());
                } else {
                    tags.erase(tag.get<std::string>());
                }
            }
            change(items, account, id, kChangeTags, {{"tags", json(std::vector<std::string>(tags.begin(), tags.end()))}});
        }
        results.push_back(std::move(result));
    }
    // Works once: the first batch that moves a known mail uses the flag up and loses its last
    // result.
    if (moved && shortenMoveAnswer_) {
        shortenMoveAnswer_ = false;
        if (!results.empty()) results.erase(results.end() - 1);
    }
    return json{{"mails", results}};
}

}  // namespace quenrak::testservice
