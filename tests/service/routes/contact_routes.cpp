// The contact endpoints: the contact item update, which the client sends by
// GET to "v1/items/update" (the other item updates are POSTs), over the
// per-account contact store (contact_store.h).
//
// GET api/_test/contact_refuse_updates?code=N[&msg=TEXT] (not a route of the
// real service; open, as the other "_test" routes): every contact update is
// answered with result code N and TEXT and changes nothing; 0 takes them
// again.
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

constexpr RoutePolicy kOpenContactTestRoute{.signature = SignaturePolicy::NotChecked,
                                            .checkTimestamp = false,
                                            .tokenRequired = false,
                                            .tokenPlace = std::nullopt};

}  // namespace

void addContactRoutes(Router& router) {
    router.add(Route{.name = "items_update_contacts",
                     .service = "api",
                     .method = "GET",
                     .pattern = "v1/items/update",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const auto data = auth_support::dataObject(request.request);
                         if (!data || !data->contains("contacts")) return Reply::result(400, "no contacts");
                         const std::string account = request.request.token.account;
                         auto outcome =
                             state.with([&](StateData& d) { return d.contacts.update(d.items, account, *data); });
                         if (outcome.code != 200) return Reply::result(outcome.code, outcome.message);
                         return Reply::success(outcome.data);
                     }});
    router.add(Route{.name = "test_contact_refuse_updates",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/contact_refuse_updates",
                     .policy = kOpenContactTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         int code = 0;
                         try {
                             code = std::stoi(request.request.param("code").value_or("0"));
                         } catch (...) {
                             return Reply::result(400, "code is not a number");
                         }
                         const std::string message = request.request.param("msg").value_or("");
                         state.with([&](StateData& d) { d.contacts.refuseUpdates(code, message); });
                         return Reply::json(nlohmann::json{{"code", code}});
                     }});
}

}  // namespace quenrak::testservice
