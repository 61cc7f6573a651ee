// The assistant endpoints' state: the version record the service offers and
// the access token the version check must carry.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct AssistantStore {
    // The "data" of the version check's answer.
    nlohmann::json appVersion = nlohmann::json::object();
    std::string versionAccessToken = "vetrisk";
};

}  // namespace quenrak::testservice
