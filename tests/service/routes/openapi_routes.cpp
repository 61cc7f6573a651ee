// The web mail's open API: POST "<prefix>/openapi/<module>/<method>.txt" on
// the web-mail service. Each (module, method) answers what a test set for it,
// or echoes the parameters it received; the directory summary, the common
// method and the recipient lists answer from web_directory_store.h; the
// folder reorder changes the account's folder list (folder_store.h), the
// contact list ("contact", "getList") answers from the contact store
// (demo_contacts.h), and the receipts, shortcut lists and tasks by type keep
// state of their own (openapi_state_routes.cpp).
#include <set>
#include <string>

#include "tests/service/demo_contacts.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

// Parameters the echo leaves out: the token and the signing set.
const std::set<std::string>& notEchoed() {
    static const std::set<std::string> names = {"accessToken", "accesstoken", "clientId", "appName", "appVer",
                                                "nonce",       "sdkVer",      "signVer",  "timestamp", "sign"};
    return names;
}

// Moves a folder in the account's folder list: before "nextFolderId" when
// given (else last), under "newParentId" when given.
Reply changeFolderOrder(const RouteRequest& request, ServiceState& state, const nlohmann::json& params) {
    const std::string account = request.request.token.account;
    const FolderAnswer result = state.with([&](StateData& d) { return d.folders.changeOrder(account, params); });
    const bool ok = result.resultCode == 200;
    return openApiReply({{"resultCode", ok ? std::string("success") : result.resultCode.dump()},
                          {"resultMsg", ok ? std::string() : result.resultMsg},
                          {"data", nlohmann::json::object()}});
}

}  // namespace

Reply openApiReply(const nlohmann::json& body) {
    // The web mail serves ".txt" paths as text, not as JSON.
    Reply reply = Reply::json(body);
    reply.contentType = "text/plain; charset=utf-8";
    return reply;
}

void addOpenApiRoutes(Router& router) {
    router.add(Route{
        .name = "openapi",
        .service = "webmail",
        .method = "POST",
        .pattern = "{prefix}/openapi/{module}/{method}.txt",
        // The web-mail proxy request always carries "accessToken".
        .policy = {.signature = SignaturePolicy::Required,
                   .checkTimestamp = true,
                   .tokenRequired = true,
                   .tokenPlace = TokenPlace::AccessTokenParam},
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const std::string& module = request.captures.at(1);
            const std::string& method = request.captures.at(2);
            const auto scripted = state.with([&](const StateData& data) -> std::optional<nlohmann::json> {
                auto it = data.openApiAnswers.find({module, method});
                if (it == data.openApiAnswers.end()) return std::nullopt;
                return it->second;
            });
            if (scripted) return openApiReply(*scripted);

            nlohmann::json params = nlohmann::json::object();
            for (const auto& [name, value] : request.request.allParams()) {
                if (!notEchoed().count(name) && !params.contains(name)) params[name] = value;
            }
            if (module == "navigate" && method == "changeFolderOrder") return changeFolderOrder(request, state, params);
            const std::string account = request.request.token.account;
            if (module == "navigate" && method == "getCompanyContactNavData") {
                return openApiReply(state.with([&](StateData& d) { return d.webDirectory.directoryAnswer(account); }));
            }
            if (module == "contact" && method == "getList") {
                const std::string folder =
                    params.contains("folderId") && params["folderId"].is_string() ? params["folderId"].get<std::string>()
                                                                                  : std::string();
                return openApiReply({{"resultCode", "success"},
                                      {"resultMsg", ""},
                                      {"data", state.with([&](const StateData& d) {
                                           return demoContactList(d, account, folder);
                                       })}});
            }
            if (module == "mms" && method == "callCommonMethod") {
                auto text = [&](const char* name) {
                    return params.contains(name) && params[name].is_string() ? params[name].get<std::string>()
                                                                             : std::string();
                };
                CommonMethodCall call{text("storageOwner"), text("storageType"), text("funcName")};
                return openApiReply(
                    state.with([&](StateData& d) { return d.webDirectory.commonAnswer(account, std::move(call)); }));
            }
            if (module == "recipient" &&
                (method == "getRecentRecipientList" || method == "getRecipientResolveData")) {
                return openApiReply(
                    state.with([&](StateData& d) { return d.webDirectory.recipientAnswer(account, params); }));
            }
            if (module == "mailGroup") {
                if (auto answer = openApiMailGroupAnswer(state, account, method, params)) return *answer;
            }
            if (auto answer = openApiStateAnswer(request, state, module, method, params)) return *answer;
            return openApiReply({{"resultCode", "success"},
                                  {"resultMsg", ""},
                                  {"data", {{"module", module}, {"method", method}, {"params", params}}}});
        },
    });
}

}  // namespace quenrak::testservice
