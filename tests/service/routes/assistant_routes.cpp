// The assistant endpoints: the application's version check answers the
// scripted version record to a request that carries the expected access
// token; the face routes answer fixed certify parameters and accept the
// result signed "s=1"; the adverts answer the scripted anchors; the log
// upload takes a signed request of a signed-in user (its "logFile" part
// stays in the request log, where tests read it); the app centre answers
// the scripted app list and the badges of the outer ids asked for, and the
// authorisation route issues its code for a live access token carried in
// "data".
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

// The version check is sent by the root client, signed, with or without a
// user token.
constexpr RoutePolicy kAssistantSignedAnyToken{.signature = SignaturePolicy::Required,
                                               .checkTimestamp = true,
                                               .tokenRequired = false,
                                               .tokenPlace = std::nullopt};

Reply appVersion(const RouteRequest& request, ServiceState& state) {
    const std::string token = auth_support::param(request.request, "accessToken");
    return state.with([&](const StateData& d) {
        if (token != d.assistant.versionAccessToken) {
            return Reply::result(auth_code::kInvalidRequest, "wrong access token");
        }
        return Reply::success(d.assistant.appVersion);
    });
}

Reply adverts(const RouteRequest&, ServiceState& state) {
    return state.with([](const StateData& d) {
        nlohmann::json data = nlohmann::json::object();
        if (!d.assistant.advertAnchors.is_null()) data["anchors"] = d.assistant.advertAnchors;
        return Reply::success(data);
    });
}

// The certify parameters answered to every face request, URL-encoded.
constexpr const char* kCertifyParam = "app_id=face%20app&sign=s%3D1&params=p%26q";

Reply faceInit(const RouteRequest&, ServiceState&) { return Reply::success({{"certifyParam", kCertifyParam}}); }

Reply faceResult(const RouteRequest& request, ServiceState&) {
    const auto data = auth_support::dataObject(request.request);
    if (!data || data->value("sign", "") != "s=1") return Reply::result(auth_code::kInvalidRequest, "bad signature");
    return Reply::success();
}

constexpr RoutePolicy kAssistantUnsignedNoToken{.signature = SignaturePolicy::IfPresent,
                                                .checkTimestamp = true,
                                                .tokenRequired = false,
                                                .tokenPlace = std::nullopt};

Reply logUpload(const RouteRequest& request, ServiceState&) {
    if (!request.request.part("logFile")) return Reply::result(auth_code::kInvalidRequest, "no logFile part");
    return Reply::success();
}

Reply appList(const RouteRequest&, ServiceState& state) {
    return state.with([](const StateData& d) {
        nlohmann::json data = nlohmann::json::object();
        if (!d.assistant.appInfos.is_null()) data["AppInfos"] = d.assistant.appInfos;
        return Reply::success(data);
    });
}

Reply appBadges(const RouteRequest& request, ServiceState& state) {
    const auto data = auth_support::dataObject(request.request);
    if (!data || !data->contains("appOuterIds") || !(*data)["appOuterIds"].is_array()) {
        return Reply::result(auth_code::kInvalidRequest, "no appOuterIds");
    }
    return state.with([&](const StateData& d) {
        nlohmann::json badges = nlohmann::json::object();
        for (const auto& id : (*data)["appOuterIds"]) {
            if (id.is_string() && d.assistant.appBadges.contains(id.get<std::string>())) {
                badges[id.get<std::string>()] = d.assistant.appBadges[id.get<std::string>()];
            }
        }
        return Reply::success(badges);
    });
}

Reply authCode(const RouteRequest& request, ServiceState& state) {
    const auto data = auth_support::dataObject(request.request);
    const std::string token = data ? auth_support::text(*data, "accessToken") : std::string();
    if (token.empty()) return Reply::result(auth_code::kInvalidRequest, "no accessToken");
    return state.with([&](const StateData& d) {
        const auto holder = d.tokens.find(token);
        const bool live = holder != d.tokens.end() && !holder->second.expired &&
                          (holder->second.expiresAtMs == 0 || request.serviceNowMs < holder->second.expiresAtMs);
        if (!live) return Reply::result(auth_code::kTokenInvalid, "token invalid");
        return Reply::success({{"authCode", d.assistant.authCode}});
    });
}

}  // namespace

void addAssistantRoutes(Router& router) {
    router.add({"checkAppVersion", "api", "POST", "v1/system/appver", kAssistantSignedAnyToken, appVersion});
    router.add({"getad", "api", "GET", "v1/system/getadvertisement", kSignedWithAccountToken, adverts});
    router.add({"face_init", "api", "POST", "v1/system/facecertifyinitial", kSignedWithAccountToken, faceInit});
    router.add({"face_init2", "auth", "GET", "v1/system/facecertifyinitial", kAssistantUnsignedNoToken, faceInit});
    router.add({"face_verify", "api", "POST", "v1/system/facecertifyresult", kSignedWithAccountToken, faceResult});
    router.add({"feedback", "api", "POST", "v1/system/feedback", kSignedWithAccountToken, logUpload});
    router.add({"h5applist", "api", "GET", "v1/cj/MMS/GetAccountAppList", kSignedWithAccountToken, appList});
    router.add({"appBadge", "api", "GET", "v1/appcenter/badgenum", kSignedWithAccountToken, appBadges});
    router.add({"app_token_get", "auth", "GET", "v1/system/authcode", kAssistantUnsignedNoToken, authCode});
}

}  // namespace quenrak::testservice
