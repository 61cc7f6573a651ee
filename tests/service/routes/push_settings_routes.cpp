// The service's push-settings endpoints: the settings a device asked for
// ("v1/system/userset", read with GET and written with POST), and the push
// token bound to an account ("v1/system/devicetoken", "v1/system/unbind").
//
// Settings are kept per device id ("deviceid" of the request's "data") and
// answered the way the service answers them: every boolean and number as
// text. The do-not-disturb start hour is kept as it was sent.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/push_state.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

constexpr int kPushSettingsBadRequest = 1001;

// Gives a null value when "data" is absent and a discarded one when it is not valid JSON, since
// the last argument turns parse exceptions off. Neither is an object, so is_object() is the one
// test a caller needs before reading keys.
nlohmann::json dataOf(const RecordedRequest& request) {
    const auto text = request.param("data");
    if (!text) return nlohmann::json();
    return nlohmann::json::parse(*text, nullptr, false);
}

// A key that is absent and one whose value is no string both read as an empty string; callers that
// need the value test for empty().
std::string text(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// No conversion is made: true passes, while 1 and "true" give nullopt. An upload has to carry real
// booleans, although answerOf sends them back as text.
std::optional<bool> boolean(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_boolean()) return std::nullopt;
    return found->get<bool>();
}

// Takes whole numbers alone: 480 passes, 480.0 and "480" give nullopt, which keeps a missing
// number apart from a zero.
std::optional<int64_t> integer(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_number_integer()) return std::nullopt;
    return found->get<int64_t>();
}

// Answered in the service's mixed spellings: "1"/"0" and "true"/"false".
nlohmann::json answerOf(const PushDeviceSettings& settings) {
    nlohmann::json deviceSet = {
        {"enablePush", settings.enablePush ? "1" : "0"},
        {"enablePushDnd", settings.enablePushDnd ? "true" : "false"},
        {"showBadge", settings.showBadge ? "1" : "0"},
    };
    // The three window fields are left out until an upload has switched do-not-disturb on. A later
    // upload that switches it off does not clear hasDnd, so the last window is still answered
    // then, beside "enablePushDnd" "false".
    if (settings.hasDnd) {
        deviceSet["dndStartTime"] = std::to_string(settings.dndStartTime);
        deviceSet["dndDuration"] = std::to_string(settings.dndDuration);
        deviceSet["timeZone"] = std::to_string(settings.timeZone);
    }
    nlohmann::json folders = nlohmann::json::array();
    for (const auto& folder : settings.folders) {
        folders.push_back({{"folderId", folder.folderId},
                           {"folderType", std::to_string(folder.folderType)},
                           {"folderSet", {{"shouldPush", folder.shouldPush ? "true" : "false"}}}});
    }
    return {{"deviceSet", deviceSet}, {"userFolderSet", folders}};
}

// Applies an upload; false when its shape is not the one the service takes.
bool apply(PushDeviceSettings& settings, const nlohmann::json& data) {
    // Fields are written as the checks go on, so a false result can leave settings half changed: a
    // bad second folder is found after the first was stored. The caller must hand in a copy and
    // drop it on false.
    const auto deviceSet = data.find("deviceSet");
    const auto folderSet = data.find("userFolderSet");
    if (deviceSet == data.end() || !deviceSet->is_object() || folderSet == data.end() || !folderSet->is_array()) {
        return false;
    }
    const auto push = boolean(*deviceSet, "enablePush");
    const auto dnd = boolean(*deviceSet, "enablePushDnd");
    const auto badge = boolean(*deviceSet, "showBadge");
    // The three switches are required in every upload. These are optionals: !push asks whether the
    // value is missing, not whether it is false.
    if (!push || !dnd || !badge) return false;
    settings.enablePush = *push;
    settings.enablePushDnd = *dnd;
    settings.showBadge = *badge;
    // The window is read just when do-not-disturb is on, and then start, duration and zone are
    // needed together. With it off they are ignored and the stored window stays.
    if (*dnd) {
        const auto start = integer(*deviceSet, "dndStartTime");
        const auto duration = integer(*deviceSet, "dndDuration");
        const auto zone = integer(*deviceSet, "timeZone");
        if (!start || !duration || !zone) return false;
        settings.dndStartTime = *start;
        settings.dndDuration = *duration;
        settings.timeZone = static_cast<int>(*zone);
        settings.hasDnd = true;
    }
    for (const auto& element : *folderSet) {
        if (!element.is_object()) return false;
        const auto type = integer(element, "folderType");
        const auto detail = element.find("folderSet");
        if (!type || detail == element.end() || !detail->is_object()) return false;
        const auto should = boolean(*detail, "shouldPush");
        if (!should) return false;
        // Folders are matched by id and merged: one the upload leaves out keeps its setting, and
        // an id named twice ends with the later values. With A on and B on stored, an upload of A
        // off gives A off, B on.
        const std::string id = text(element, "folderId");
        PushFolderSetting* target = nullptr;
        for (auto& folder : settings.folders) {
            if (folder.folderId == id) target = &folder;
        }
        // target points into the vector, which emplace_back may move, so it is looked up afresh
        // for each element.
        if (!target) target = &settings.folders.emplace_back();
        target->folderId = id;
        target->folderType = static_cast<int>(*type);
        target->shouldPush = *should;
    }
    return true;
}

}  // namespace

void addPushSettingsRoutes(Router& router) {
    router.add(Route{
        .name = "push_get",
        .service = "api",
        .method = "GET",
        .pattern = "v1/system/userset",
        .policy = kSignedWithAccountToken,
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const auto data = dataOf(request.request);
            if (!data.is_object()) return Reply::result(kPushSettingsBadRequest, "no data");
            const std::string device = text(data, "deviceid");
            return Reply::success(state.with([&](StateData& s) {
                // find, not operator[], so that asking about an unknown device stores nothing; the
                // defaults answer for it.
                const auto found = s.push.devices.find(device);
                return found == s.push.devices.end() ? answerOf(PushDeviceSettings{}) : answerOf(found->second);
            }));
        },
    });
    router.add(Route{
        .name = "push_set",
        .service = "api",
        .method = "POST",
        .pattern = "v1/system/userset",
        .policy = kSignedWithAccountToken,
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const auto data = dataOf(request.request);
            if (!data.is_object()) return Reply::result(kPushSettingsBadRequest, "no data");
            const std::string device = text(data, "deviceid");
            const bool applied = state.with([&](StateData& s) {
                // Applied to a copy, so that a malformed upload changes nothing.
                const auto known = s.push.devices.find(device);
                auto settings = known == s.push.devices.end() ? PushDeviceSettings{} : known->second;
                if (!apply(settings, data)) return false;
                s.push.devices[device] = settings;
                return true;
            });
            return applied ? Reply::success() : Reply::result(kPushSettingsBadRequest, "malformed settings");
        },
    });
    router.add(Route{
        .name = "bind_token",
        .service = "api",
        .method = "POST",
        .pattern = "v1/system/devicetoken",
        .policy = kSignedWithAccountToken,
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const auto data = dataOf(request.request);
            if (!data.is_object() || text(data, "deviceCode").empty()) return Reply::result(kPushSettingsBadRequest, "no device code");
            state.with([&](StateData& s) {
                // Created on the account's first binding. previous is what the client names in
                // "preDeviceCode", not the bound value held here: binding B over a bound A without
                // "preDeviceCode" leaves previous empty.
                auto& binding = s.push.tokens[request.request.token.account];
                binding.previous = text(data, "preDeviceCode");
                binding.bound = text(data, "deviceCode");
            });
            return Reply::success();
        },
    });
    router.add(Route{
        .name = "unbind_token",
        .service = "auth",
        .method = "POST",
        .pattern = "v1/system/unbind",
        .policy = {.signature = SignaturePolicy::Required,
                   .checkTimestamp = true,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState& state) {
            const auto data = dataOf(request.request);
            const std::string token = data.is_object() ? text(data, "deviceToken") : std::string();
            // Bindings already undone have an empty bound, so an empty token would match them in
            // the loop below and wipe their previous.
            if (token.empty()) return Reply::result(kPushSettingsBadRequest, "no device token");
            state.with([&](StateData& s) {
                // No account token is required here, so the binding is found by its device token
                // across all accounts, and each account bound to it is undone. No match is
                // answered as success too.
                for (auto& [account, binding] : s.push.tokens) {
                    if (binding.bound != token) continue;
                    binding.previous = binding.bound;
                    binding.bound.clear();
                }
            });
            return Reply::success();
        },
    });
}

}  // namespace quenrak::testservice
