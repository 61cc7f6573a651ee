// Requests about the signed-in user: display names by address, the user's
// mail display name, document preview addresses (with the page they lead
// to) and the avatar upload.
#include <string>

#include "tests/service/auth_crypto.h"
#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

using auth_support::dataObject;
using auth_support::htmlEscape;
using auth_support::param;
using auth_support::text;
using nlohmann::json;

// Opening a preview link sends no signature or token, so nothing is demanded here. The ticket in
// the path is what previewPage goes by instead.
constexpr RoutePolicy kUserRoutesBrowser{.signature = SignaturePolicy::NotChecked,
                               .checkTimestamp = false,
                               .tokenRequired = false,
                               .tokenPlace = std::nullopt};

// 5 MiB, or 5242880 bytes. uploadAvatar compares with ">", so a file of exactly this size is still
// taken.
constexpr uint64_t kLargestAvatar = 5 * 1024 * 1024;

Reply invalidUserRequest(const std::string& why) { return Reply::result(auth_code::kInvalidRequest, why); }

Reply displayNames(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    // The order matters: `data` may be empty, and it is const, so reading a key that is not there
    // is undefined. Each test guards the one after it.
    if (!data || !data->contains("emails") || !(*data)["emails"].is_array()) return invalidUserRequest("emails is not a list");
    return state.with([&](const StateData& d) {
        json names = json::object();
        // Entries that are not text are skipped and unknown addresses get no key, so the answer
        // can be smaller than the list. An empty list gives an empty object.
        for (const json& email : (*data)["emails"]) {
            if (!email.is_string()) continue;
            const std::string address = email.get<std::string>();
            const std::string key = AuthState::lower(address);
            // An entry in the shared name table wins over whatever the account itself holds.
            if (auto it = d.auth.displayNames.find(key); it != d.auth.displayNames.end()) {
                names[address] = it->second;
            } else if (const AuthAccount* account = d.auth.find(address)) {
                // An empty mail display name means none was set, so the nickname of the seed
                // stands in. Sending "" to personalInfo therefore brings the nickname back.
                names[address] = account->mailDisplayName.empty() ? account->seed.nickname : account->mailDisplayName;
            }
        }
        return Reply::success(names);
    });
}

Reply personalInfo(const RouteRequest& request, ServiceState& state) {
    const auto data = dataObject(request.request);
    if (!data || !data->contains("mailDisplayName") || !(*data)["mailDisplayName"].is_string()) {
        return invalidUserRequest("no mailDisplayName");
    }
    const std::string name = (*data)["mailDisplayName"].get<std::string>();
    return state.with([&](StateData& d) {
        // The account is the one the token belongs to, not one named in the data, so a caller
        // renames only itself.
        d.auth.ensure(request.request.token.account).mailDisplayName = name;
        return Reply::success();
    });
}

// The preview service answers without "resultCode": "status" tells.
Reply previewRefused(const std::string& message) { return Reply::json({{"status", "200001"}, {"message", message}}); }

Reply previewAddress(const RouteRequest& request, ServiceState& state) {
    const RecordedRequest& req = request.request;
    std::map<std::string, std::string> item;
    // Only these six parameters are kept, and an empty one counts as absent: "bizid=" is refused
    // just like a missing bizid.
    for (const char* name : {"biztype", "bizid", "objectid", "attachid", "owner", "mt"}) {
        if (auto value = req.param(name); value && !value->empty()) item[name] = *value;
    }
    if (!item.count("biztype") || !item.count("bizid")) return previewRefused("biztype and bizid are needed");
    const std::string ticket = secretToken(16);
    const std::string address = state.with([&](StateData& d) {
        PreviewTicket entry;
        entry.account = req.token.account;
        entry.item = item;
        // The expiry is on the service's clock, in milliseconds, the same clock previewPage
        // compares with. A lifetime of five minutes would add 300000.
        entry.expiresMs = request.serviceNowMs + std::chrono::milliseconds(d.auth.settings.codeLifetime).count();
        d.auth.previewTickets[ticket] = std::move(entry);
        // The path has to match the "preview/view/{ticket}" pattern in addUserRoutes, or the
        // address handed out would lead nowhere.
        return d.auth.ownBaseUrl("preview") + "/preview/view/" + ticket;
    });
    return Reply::json({{"status", "000000"}, {"content", {{"src", address}}}});
}

Reply previewPage(const RouteRequest& request, ServiceState& state) {
    const std::string& ticket = request.captures.at(0);
    // The item is copied out of the state, so the page below is built without touching shared
    // data. The return type is spelled out because the two returns differ in type.
    const auto item = state.with([&](const StateData& d) -> std::optional<std::map<std::string, std::string>> {
        auto it = d.auth.previewTickets.find(ticket);
        // The limit is exclusive: a request at exactly expiresMs is too late. Unknown and expired
        // tickets get the same page. Viewing does not use a ticket up, so it opens again until it
        // expires.
        if (it == d.auth.previewTickets.end() || request.serviceNowMs >= it->second.expiresMs) return std::nullopt;
        return it->second.item;
    });
    if (!item) return auth_support::html(404, "Preview", "<p>This preview has expired.</p>\n");
    std::string body = "<h1>Preview</h1>\n<dl>\n";
    for (const auto& [name, value] : *item) {
        // The values came from the query string, so they are escaped before they go into the
        // markup.
        body += "<dt>" + htmlEscape(name) + "</dt><dd>" + htmlEscape(value) + "</dd>\n";
    }
    body += "</dl>\n";
    return auth_support::html(200, "Preview", body);
}

Reply uploadAvatar(const RouteRequest& request, ServiceState& state) {
    const RecordedRequest& req = request.request;
    const RecordedPart* file = req.part("avatar");
    // A part without a file name or without content counts as no upload at all.
    if (!file || file->filename.empty() || file->size == 0) return invalidUserRequest("no avatar file");
    if (file->size > kLargestAvatar) return invalidUserRequest("the avatar is too large");
    const auto data = dataObject(req);
    if (!data) return invalidUserRequest("data is not a JSON object");
    // The avatar is put together before the state is touched, after all the checks, so a refused
    // upload leaves the previous avatar in place.
    Avatar avatar;
    avatar.fileId = randomHex(16);
    avatar.filename = file->filename;
    avatar.contentType = file->contentType;
    avatar.size = file->size;
    avatar.sha256 = file->sha256;
    avatar.bytes = file->bytes;
    avatar.data = *data;
    return state.with([&](StateData& d) {
        AuthAccount& account = d.auth.ensure(req.token.account);
        // One avatar per account: a new upload replaces the old one and gets a fresh fileId.
        account.avatar = avatar;
        return Reply::success({{"fileId", avatar.fileId}});
    });
}

}  // namespace

void addUserRoutes(Router& router) {
    router.add({"display_name", "api", "GET", "v1/user/displaynamebyemail", kSignedWithAccountToken, displayNames});
    router.add({"update_self", "api", "POST", "v1/user/personalinfo", kSignedWithAccountToken, personalInfo});
    router.add({"get_preview_url", "preview", "GET", "preview/auth", kUnsignedWithToken, previewAddress});
    // The {ticket} segment is what previewPage reads as its first capture.
    router.add({"preview_page", "preview", "GET", "preview/view/{ticket}", kUserRoutesBrowser, previewPage});
    router.add({"upload_avatar", "content", "POST", "v1/avatar", kUnsignedWithToken, uploadAvatar});
}

}  // namespace quenrak::testservice
