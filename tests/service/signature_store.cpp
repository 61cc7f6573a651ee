/*
 * Turns signature updates into changes of one folder in the shared item store. An update is
 * checked as a whole before its first item is applied, so a request that belongs to another folder
 * changes nothing here and gets no answer. The id counters run per account and never go back, so a
 * deleted signature's generated id is not given out again.
 */
#include "tests/service/signature_store.h"

#include <utility>

namespace quenrak::testservice {

namespace {

// Answers an empty text when the key is absent or holds something other than text, so callers
// treat both as "not given".
std::string signatureTextOf(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool holds(const ItemStore& items, const std::string& account, const std::string& id) {
    for (const auto& item : items.items(account, SignatureStore::kFolderId)) {
        if (item.value("id", "") == id) return true;
    }
    return false;
}

}  // namespace

std::string SignatureStore::put(ItemStore& items, const std::string& account, nlohmann::json item, std::string id) {
    items.addFolder(account, kFolderId);
    // The first generated id of an account is "sig-1"; a given id leaves the counter alone.
    if (id.empty()) id = "sig-" + std::to_string(++nextId_[account]);
    item["itemId"] = id;
    // Uploaded images become attachments of the item, as the service files
    // them.
    if (item.contains("resourceList") && item["resourceList"].is_array()) {
        for (auto& resource : item["resourceList"]) {
            // A resource that has an id already was filed before and keeps it.
            if (!resource.is_object() || !signatureTextOf(resource, "id").empty()) continue;
            // The counter belongs to the account, not to the item: one image in "sig-1" and then
            // one in "sig-2" become "sig-1-res-1" and "sig-2-res-2".
            resource["id"] = id + "-res-" + std::to_string(++nextResourceId_[account]);
            resource.erase("tempLocation");
        }
    }
    // These two keys tell the service what to do with the item and are not part of what it stores.
    item.erase("action");
    item.erase("folderId");
    items.put(account, kFolderId, id, std::move(item));
    return id;
}

void SignatureStore::remove(ItemStore& items, const std::string& account, const std::string& id) {
    items.remove(account, kFolderId, id);
}

std::optional<nlohmann::json> SignatureStore::update(ItemStore& items, const std::string& account,
                                                     const nlohmann::json& request) {
    if (!request.is_object() || !request.contains("mails") || !request["mails"].is_array()) return std::nullopt;
    const nlohmann::json& mails = request["mails"];
    if (mails.empty()) return std::nullopt;
    for (const auto& item : mails) {
        const bool inFolder = signatureTextOf(item, "folderId") == kFolderId;
        // A delete may come without its folder, so it is recognised by an id this folder holds.
        // The look-up sees the store as it was before the whole request.
        const bool deletesOne = item.value("action", 0) == ItemStore::kDelete && holds(items, account, signatureTextOf(item, "itemId"));
        if (!inFolder && !deletesOne) return std::nullopt;
    }
    nlohmann::json results = nlohmann::json::array();
    for (const auto& item : mails) {
        received_.push_back(item);
        std::string id = signatureTextOf(item, "itemId");
        if (item.value("action", 0) == ItemStore::kDelete) {
            remove(items, account, id);
        } else {
            // An empty id makes put() choose one, and the answer below has to name that one.
            id = put(items, account, item, id);
        }
        results.push_back({{"itemId", id}, {"result", "ok"}});
    }
    return nlohmann::json{{"mails", std::move(results)}};
}

}  // namespace quenrak::testservice
