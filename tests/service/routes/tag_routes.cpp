// Tag creation ("v1/tag/add"): each account's tags get the ids "t1", "t2", ...
// and a colour of a fixed round. "v1/tag/update" renames and recolours a tag
// ("name", "color"; an absent one stays), "v1/tag/remove" removes it; both
// answer "resultCode" "success", or 404 for an unknown "id". Each change is
// logged in the account's tag log (the sync point of folder type 20) as an
// item of the tag sync: {"id", "name", "color", "moxbin"}; a removal also
// takes the tag off the account's mails, each logged as a change of tags.
#include <string>
#include <vector>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

// Runs `change` on the account's tag with the data's "id".
template <class F>
Reply changeTag(const RouteRequest& request, ServiceState& state, F change) {
    const auto data = auth_support::dataObject(request.request);
    if (!data) return Reply::result(400, "data missing");
    const std::string id = auth_support::text(*data, "id");
    const std::string account = request.request.token.account;
    return state.with([&](StateData& d) {
        auto& tags = d.tags[account];
        for (auto it = tags.begin(); it != tags.end(); ++it) {
            if ((*it)["id"] != id) continue;
            change(d, tags, it, *data);
            return Reply::result("success", "");
        }
        return Reply::result(404, "tag not found");
    });
}

// The tag as the tag sync serves it.
nlohmann::json syncItem(const nlohmann::json& tag) {
    return {{"name", tag.value("name", "")}, {"color", tag.value("color", "")}, {"moxbin", false}};
}

}  // namespace

void addTagRoutes(Router& router) {
    router.add(Route{.name = "tag_add",
                     .service = "api",
                     .method = "POST",
                     .pattern = "v1/tag/add",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         static const char* const kColors[] = {"#e5484d", "#30a46c", "#0090ff", "#f76b15"};
                         const auto data = auth_support::dataObject(request.request);
                         if (!data || !data->contains("name") || !(*data)["name"].is_string()) {
                             return Reply::result(400, "name missing");
                         }
                         const std::string account = request.request.token.account;
                         return state.with([&](StateData& d) {
                             auto& tags = d.tags[account];
                             nlohmann::json tag = {{"id", "t" + std::to_string(tags.size() + 1)},
                                                   {"name", (*data)["name"]},
                                                   {"color", kColors[tags.size() % 4]}};
                             tags.push_back(tag);
                             d.items.put(account, ItemStore::kTagLog, tag["id"], syncItem(tag));
                             return Reply::success({{"id", tag["id"]}, {"color", tag["color"]}});
                         });
                     }});
    using Tags = std::vector<nlohmann::json>;
    router.add(signedApiRoute("tag_update", "POST", "v1/tag/update", [](const RouteRequest& request, ServiceState& state) {
        const std::string account = request.request.token.account;
        return changeTag(request, state, [&](StateData& d, Tags&, Tags::iterator tag, const nlohmann::json& data) {
            for (const char* key : {"name", "color"}) {
                if (data.contains(key) && data[key].is_string()) (*tag)[key] = data[key];
            }
            d.items.put(account, ItemStore::kTagLog, (*tag)["id"], syncItem(*tag));
        });
    }));
    router.add(signedApiRoute("tag_remove", "POST", "v1/tag/remove", [](const RouteRequest& request, ServiceState& state) {
        const std::string account = request.request.token.account;
        return changeTag(request, state, [&](StateData& d, Tags& tags, Tags::iterator tag, const nlohmann::json&) {
            const std::string id = (*tag)["id"];
            tags.erase(tag);
            d.items.remove(account, ItemStore::kTagLog, id);
            d.mailbox.removeTag(d.items, account, id);
        });
    }));
}

}  // namespace quenrak::testservice
