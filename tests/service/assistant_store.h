// The assistant endpoints' state: the version record the service offers and
// the access token the version check must carry; the adverts on offer.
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
};

}  // namespace quenrak::testservice
