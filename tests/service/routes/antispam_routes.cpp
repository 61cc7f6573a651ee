// The anti-spam lists ("v1/blacklist/..." and "v1/whitelist/...": add, del,
// load) over the per-account lists of anti_spam_store.h. A refused address
// answers the store's code.
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using nlohmann::json;

Reply answerOf(int code) { return code == 200 ? Reply::success(json::object()) : Reply::result(code, "refused"); }

void addListRoutes(Router& router, bool black) {
    const std::string list = black ? "blacklist" : "whitelist";
    const std::string addressKey = black ? "blackAddress" : "whiteAddress";
    const std::string removeKey = black ? "removeFromWhite" : "removeFromBlack";
    auto route = [&](const std::string& action, RouteHandler handler) {
        router.add(signedApiRoute(list + "_" + action, "POST", "v1/" + list + "/" + action, std::move(handler)));
    };
    route("add", [black, addressKey, removeKey](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return answerOf(state.with([&](StateData& d) {
            return d.antiSpam.add(account, black, auth_support::text(data, addressKey), data.value(removeKey, false));
        }));
    });
    route("del", [black, addressKey](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return answerOf(state.with(
            [&](StateData& d) { return d.antiSpam.del(account, black, auth_support::text(data, addressKey)); }));
    });
    route("load", [black](const RouteRequest& request, ServiceState& state) {
        const json data = dataObject(request.request).value_or(json::object());
        const std::string account = request.request.token.account;
        return Reply::success(state.with([&](StateData& d) {
            return d.antiSpam.load(account, black, data.value("offset", 0), data.value("length", 500));
        }));
    });
}

}  // namespace

void addAntiSpamRoutes(Router& router) {
    addListRoutes(router, true);
    addListRoutes(router, false);
}

}  // namespace quenrak::testservice
