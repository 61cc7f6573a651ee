// The contact endpoints: the contact item update, which the client sends by
// GET to "v1/items/update" (the other item updates are POSTs), over the
// per-account contact store (contact_store.h).
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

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
}

}  // namespace quenrak::testservice
