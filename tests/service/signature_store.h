// The service's compose signatures: items of the signature folder "8" in the
// item store's change log, so that "v1/items/sync" serves them like any
// folder's items. An update ("v1/items/update", "mails" items of folder "8",
// or deletes of ids that folder holds) changes the log: action 2 without
// "itemId" creates the item under a new id, with one modifies it, 3
// deletes it; the answer names each item's id. Images of an item that the
// service has no id for (uploads, named by their location) get one.
//
// Not thread-safe on its own: it lives in the service state and is used
// under the state's lock.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/item_store.h"

namespace quenrak::testservice {

class SignatureStore final {
public:
    static constexpr const char* kFolderId = "8";

    // Puts a signature item (the client's keys: "signatureTitle", "tags",
    // "date", "bodyHTML", "resourceList") under `id`, or a new id when empty;
    // answers the id. The folder is made on first use.
    std::string put(ItemStore& items, const std::string& account, nlohmann::json item, std::string id = "");
    void remove(ItemStore& items, const std::string& account, const std::string& id);
    // The "data" answer when `request` is a signature update, else none.
    std::optional<nlohmann::json> update(ItemStore& items, const std::string& account,
                                         const nlohmann::json& request);
    // Every update item received, in order.
    const std::vector<nlohmann::json>& received() const { return received_; }

private:
    std::map<std::string, uint64_t> nextId_;
    std::map<std::string, uint64_t> nextResourceId_;
    std::vector<nlohmann::json> received_;
};

}  // namespace quenrak::testservice
