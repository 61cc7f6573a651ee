// Tag creation ("v1/tag/add"): each account's tags get the ids "t1", "t2", ...
// and a colour of a fixed round.
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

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
                             return Reply::success({{"id", tag["id"]}, {"color", tag["color"]}});
                         });
                     }});
}

}  // namespace quenrak::testservice
