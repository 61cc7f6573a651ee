// "_test/state" under the api service: what a mailbox holds, for tests that
// drive the client from outside and check what reached the service rather
// than what the window says. Not a route of the real service, and it asks
// for no signature or token: the service listens on loopback only.
//
// GET api/_test/state?account=A[&folder=ID][&bodies=1] answers
// {"account", "tags": [{"id", "name", "color"}], "folders": [{"id", "name",
// "type", "parentId", "mails": [...]}]}: every folder of the folder list,
// and any folder that only the mails name; each mail as stored (id in
// "itemId", "subject", "from", "to", "date", "read", "tags", ...), its bodies
// only with "bodies=1"; a contact folder's contacts as stored under
// "contacts".
#include <map>
#include <string>

#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

constexpr RoutePolicy kOpenTestRoute{.signature = SignaturePolicy::NotChecked,
                                     .checkTimestamp = false,
                                     .tokenRequired = false,
                                     .tokenPlace = std::nullopt};

nlohmann::json mailboxState(const StateData& d, const std::string& account, const std::string& onlyFolder,
                            bool bodies) {
    std::map<std::string, nlohmann::json> folders;
    std::vector<std::string> order;
    const auto folderEntry = [&](const std::string& id) -> nlohmann::json& {
        auto [it, added] = folders.try_emplace(id, nlohmann::json{{"id", id}, {"name", ""}, {"mails", nlohmann::json::array()}});
        if (added) order.push_back(id);
        return it->second;
    };
    for (const nlohmann::json& folder : d.folders.folders(account)) {
        const std::string id = folder.value("folderId", "");
        if (id.empty()) continue;
        nlohmann::json& entry = folderEntry(id);
        entry["name"] = folder.value("name", "");
        entry["type"] = folder.value("type", 0);
        entry["parentId"] = folder.value("parentId", "0");
        const auto contacts = d.contacts.contacts(account, id);
        if (!contacts.empty()) {
            entry["contacts"] = nlohmann::json::array();
            for (const auto& [contactId, item] : contacts) entry["contacts"].push_back(item);
        }
    }
    for (nlohmann::json mail : d.mailbox.allMails(account)) {
        const std::string folderId = mail.value("folderId", "");
        if (!onlyFolder.empty() && folderId != onlyFolder) continue;
        if (!bodies) {
            mail.erase("bodyHTML");
            mail.erase("bodyPlain");
        }
        folderEntry(folderId)["mails"].push_back(std::move(mail));
    }
    nlohmann::json out = {{"account", account}, {"folders", nlohmann::json::array()}, {"tags", nlohmann::json::array()}};
    for (const std::string& id : order) {
        if (onlyFolder.empty() || id == onlyFolder) out["folders"].push_back(std::move(folders[id]));
    }
    if (auto tags = d.tags.find(account); tags != d.tags.end()) {
        for (const nlohmann::json& tag : tags->second) out["tags"].push_back(tag);
    }
    return out;
}

}  // namespace

void addTestStateRoutes(Router& router) {
    router.add(Route{.name = "test_state",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/state",
                     .policy = kOpenTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         if (account.empty()) return Reply::result(400, "account missing");
                         const std::string folder = request.request.param("folder").value_or("");
                         const bool bodies = request.request.param("bodies").value_or("") == "1";
                         nlohmann::json answer = state.with([&](const StateData& d) {
                             return mailboxState(d, account, folder, bodies);
                         });
                         return Reply::json(answer);
                     }});
}

}  // namespace quenrak::testservice
