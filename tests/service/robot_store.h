// What the chat robot's webhook was sent: each message body (parsed JSON)
// with the "access_token" of its query, in arrival order.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenrak::testservice {

struct RobotMessage {
    std::string accessToken;
    nlohmann::json body;
};

struct RobotStore {
    std::vector<RobotMessage> messages;
};

}  // namespace quenrak::testservice
