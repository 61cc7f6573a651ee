// Platform-style push payloads: the receiver interface through which a
// business module takes a payload the platform delivered, and the builder
// of one payload per new mail.
//
//   {"aps": {"alert": {"title", "body"}, "badge": 1}, "MsgType": n,
//    "MsgBody": "0|0|<item id>|<sender>", "Email": address}
//
// Linux has no platform push service: payloads are built and read in this
// form for a shell that delivers them from elsewhere.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class PushPayloadHandler {
public:
    virtual ~PushPayloadHandler() = default;
    // `fromSync`: the payload was made here from synced mail rather than
    // delivered by the platform.
    virtual void OnReceivePayload(const json11::Json& payload, int32_t action, bool fromSync) = 0;
};

class PushPayload {
public:
    PushPayload(std::string email, int32_t msgType) : email(std::move(email)), msgType(msgType) {}

    // Sets "aps", "MsgType", "MsgBody" and "Email" of `object`.
    void Build(const std::string& title, const std::string& body, const std::string& senderAddress,
               const std::string& itemId) {
        object["aps"] = json11::Json::object{
            {"alert", json11::Json::object{{"title", title}, {"body", body}}},
            {"badge", 1},
        };
        object["MsgType"] = msgType;
        object["MsgBody"] = "0|0|" + itemId + "|" + senderAddress;
        object["Email"] = email;
    }

    std::map<std::string, json11::Json> object;
    const std::string email;
    const int32_t msgType;
};

}  // namespace wan
