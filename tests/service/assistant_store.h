// The assistant endpoints' state: the version record the service offers and
// the access token the version check must carry; the adverts on offer; the
// app centre's list, badges and authorisation code.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct AssistantStore {
    // The "data" of the version check's answer.
    nlohmann::json appVersion = nlohmann::json::object();
    std::string versionAccessToken = "vetrisk";
    // The "anchors" of the adverts' answer; null: the answer has none.
    nlohmann::json advertAnchors = nlohmann::json::array();
    // The "AppInfos" of the app list's answer, each app as its "Item" pairs
    // ({"Item": [{"Key": ..., "Val": ...}, ...]}); null: the answer has none.
    nlohmann::json appInfos = nlohmann::json::array();
    // Outer id -> badge number; ids not here get no member in the answer.
    nlohmann::json appBadges = nlohmann::json::object();
    // The code the authorisation route issues for a valid access token.
    std::string authCode = "authcode-1";
};

}  // namespace quenrak::testservice
