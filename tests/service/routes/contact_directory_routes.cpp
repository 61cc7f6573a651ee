// The contact kit's searches and company directory: the item search
// ("v1/items/search") for contacts (type 3: "contactList" of the account's
// contacts and directory members that match "keyword", paged; other types
// go on to the mailbox's search), one page of a department's children
// ("v1/department/children") and a person's business card
// ("v1/contact/companyContact").
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using nlohmann::json;

json directorySuccess(json data) { return {{"resultCode", 200}, {"resultMsg", "success"}, {"data", std::move(data)}}; }

std::string directoryLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

json contactSearch(StateData& d, const std::string& account, const json& data) {
    const std::string keyword = directoryLower(data.value("keyword", ""));
    std::vector<json> found;
    for (const auto& item : d.contacts.all(account)) {
        const std::string text = directoryLower(item.value("name", "") + "\n" + item.value("email", "") + "\n" +
                                                item.value("nameInPinyin", ""));
        if (text.find(keyword) != std::string::npos) found.push_back(item);
    }
    for (auto& member : d.directory.membersMatching(account, keyword)) found.push_back(std::move(member));
    const int offset = std::max(0, data.value("offset", 0));
    const int length = data.value("length", 0);
    json page = json::array();
    for (int i = offset; i < static_cast<int>(found.size()) && (length <= 0 || i < offset + length); ++i) {
        page.push_back(found[static_cast<size_t>(i)]);
    }
    return directorySuccess({{"contactList", page}, {"total", static_cast<int>(found.size())}});
}

Route directoryRoute(std::string name, std::string path,
                     std::function<json(StateData&, const std::string& account, const json& data)> answer) {
    return Route{.name = std::move(name),
                 .service = "api",
                 .method = "GET",
                 .pattern = std::move(path),
                 .policy = kSignedWithAccountToken,
                 .handler = [answer](const RouteRequest& request, ServiceState& state) {
                     const json data = auth_support::dataObject(request.request).value_or(json::object());
                     const std::string account = request.request.token.account;
                     return state.with([&](StateData& d) {
                         Reply reply;
                         reply.body = answer(d, account, data).dump();
                         return reply;
                     });
                 }};
}

}  // namespace

void addContactDirectoryRoutes(Router& router) {
    router.add(Route{.name = "items_search_contacts",
                     .service = "api",
                     .method = "GET",
                     .pattern = "v1/items/search",
                     .policy = kSignedWithAccountToken,
                     .handler = [](const RouteRequest& request, ServiceState& state) {
                         const json data = auth_support::dataObject(request.request).value_or(json::object());
                         const std::string account = request.request.token.account;
                         return state.with([&](StateData& d) {
                             Reply reply;
                             if (data.value("type", -1) == 3) {
                                 reply.body = contactSearch(d, account, data).dump();
                             } else {
                                 reply.body = d.mailbox.dumpAnswer(directorySuccess(d.mailbox.search(account, data)));
                             }
                             return reply;
                         });
                     }});
    router.add(directoryRoute("department_children", "v1/department/children",
                              [](StateData& d, const std::string& account, const json& data) {
                                  return directorySuccess(d.directory.children(account, data));
                              }));
    router.add(directoryRoute("contact_company_contact", "v1/contact/companyContact",
                              [](StateData& d, const std::string& account, const json& data) {
                                  json card = d.directory.card(account, data.value("email", ""));
                                  return directorySuccess(card.is_null() ? json::object()
                                                                         : json{{"companyContact", card}});
                              }));
}

namespace {

// Each parameter arrives as text: a number as its digits, an object as its
// JSON text.
int mailGroupInt(const json& params, const char* key) {
    if (!params.contains(key)) return 0;
    const auto& value = params[key];
    if (value.is_number()) return value.get<int>();
    return value.is_string() ? std::atoi(value.get<std::string>().c_str()) : 0;
}

json mailGroupObject(const json& params, const char* key) {
    if (!params.contains(key)) return json::object();
    const auto& value = params[key];
    if (value.is_object()) return value;
    if (!value.is_string()) return json::object();
    return json::parse(value.get<std::string>(), nullptr, false);
}

}  // namespace

std::optional<Reply> openApiMailGroupAnswer(ServiceState& state, const std::string& account, const std::string& method,
                                            const json& params) {
    const int offset = mailGroupInt(params, "offset");
    const int length = mailGroupInt(params, "length");
    return state.with([&](StateData& d) -> std::optional<Reply> {
        std::optional<json> answer;
        if (method == "getMailGroupList") answer = d.directory.mailGroups(account, false, offset, length);
        if (method == "getMyMailGroupList") answer = d.directory.mailGroups(account, true, offset, length);
        if (method == "getMailGroupMembers") {
            const json query = mailGroupObject(params, "query");
            answer = d.directory.mailGroupMembers(account, query.is_object() ? query.value("email", "") : "", offset,
                                                  length);
        }
        if (method == "getAllMailGroupAdminsAndApprovers") {
            const std::string address =
                params.contains("address") && params["address"].is_string() ? params["address"].get<std::string>() : "";
            answer = d.directory.adminsAndApprovers(account, address);
        }
        if (!answer) return std::nullopt;
        Reply reply = openApiReply(*answer);
        reply.body = d.directory.mailGroupReplyBody(account, *answer);
        return reply;
    });
}

}  // namespace quenrak::testservice
