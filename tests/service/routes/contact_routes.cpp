// The contact endpoints: the contact item update, which the client sends by
// GET to "v1/items/update" (the other item updates are POSTs), over the
// per-account contact store (contact_store.h).
//
// GET api/_test/contact_refuse_updates?code=N[&msg=TEXT] (not a route of the
// real service; open, as the other "_test" routes): every contact update is
// answered with result code N and TEXT and changes nothing; 0 takes them
// again.
//
// GET api/_test/contact_folder_resync?account=A&folder=ID&type=T starts the
// contact folder's log afresh, its contacts kept (every sync key handed out
// is answered with a full resync), and pushes the account a change of that
// folder (server folder type T), so that the client syncs it at once.
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/push_state.h"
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
    router.add(Route{.name = "test_contact_folder_resync",
                     .service = "api",
                     .method = "GET",
                     .pattern = "_test/contact_folder_resync",
                     .policy = kOpenContactTestRoute,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const std::string account = request.request.param("account").value_or("");
                         const std::string folder = request.request.param("folder").value_or("");
                         if (account.empty() || folder.empty()) return Reply::result(400, "account or folder missing");
                         int type = 0;
                         try {
                             type = std::stoi(request.request.param("type").value_or(""));
                         } catch (...) {
                             return Reply::result(400, "type is not a number");
                         }
                         const bool known = state.with([&](StateData& d) {
                             if (!d.items.hasFolder(account, folder)) return false;
                             d.contacts.reset(d.items, account, folder);
                             return true;
                         });
                         if (!known) return Reply::result(404, "no such folder");
                         push::queueLine(state, account, dumpJson(push::folderChange(account, folder, type)));
                         return Reply::json(nlohmann::json{{"folder", folder}});
                     }});
}

}  // namespace quenrak::testservice
