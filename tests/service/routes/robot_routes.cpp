// The chat robot's webhook, "robot/send" on the "robot" base: records the
// JSON body and the query's "access_token" and answers {"errcode": 0}. It
// is not one of the mail service's own routes: nothing is signed and no
// account token is asked for.
#include <string>

#include <nlohmann/json.hpp>

#include "tests/service/router.h"

namespace quenrak::testservice {

void addRobotRoutes(Router& router) {
    router.add(Route{
        .name = "robot_send",
        .service = "robot",
        .method = "POST",
        .pattern = "send",
        .policy = {.signature = SignaturePolicy::NotChecked,
                   .checkTimestamp = false,
                   .tokenRequired = false,
                   .tokenPlace = std::nullopt},
        .handler = [](const RouteRequest& request, ServiceState& state) {
            RobotMessage message;
            for (const auto& [name, value] : request.request.query) {
                if (name == "access_token") message.accessToken = value;
            }
            message.body = nlohmann::json::parse(request.request.body.value_or(""), nullptr, false);
            state.with([&](StateData& d) { d.robot.messages.push_back(std::move(message)); });
            Reply reply;
            reply.contentType = "application/json";
            reply.body = R"({"errcode":0,"errmsg":"ok"})";
            return reply;
        }});
}

}  // namespace quenrak::testservice
