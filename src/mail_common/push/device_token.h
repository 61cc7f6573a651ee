// Binding this device's push token to an account on the service, and
// unbinding it.
//
// `BindDeviceTokenTask` looks the account up in the account database, sends
// the token with the device's identifiers ("bind_token",
// "v1/system/devicetoken") and, once the service took it, records the token
// as the account's bound one (`oldDeviceToken`), so that the next bind sends
// it as "preDeviceCode". Without an Account row for its address it fails at
// once (code 300) and sends nothing, so that it never holds its queue.
//
// `ApiUnBindDeviceTokenRequest` ("unbind_token", "v1/system/unbind") is sent
// by the push facade through the client of no account.
//
// Linux has no platform push service of its own: these keep the wire form
// for a shell that receives a token from elsewhere.
//
// Threads: the task runs on its queue's thread ("main"); the account
// look-up on a read queue and the row write on the write queue of the
// account database; the success function is called on "main" after the
// write committed.
#pragma once

#include <memory>
#include <string>

#include "account.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

// "data" = {"os", "deviceCode", "preDeviceCode", "pelgrid", "rqDeviceID",
// "deviceID"}; the last four only when not empty.
class ApiBindDeviceTokenRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "bind_token";
    static const ApiDefinition& Definition();

    ApiBindDeviceTokenRequest(std::string deviceCode, std::string pelgrid, std::string rqDeviceId,
                              std::string previousDeviceCode);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string deviceCode;
    const std::string pelgrid;
    const std::string rqDeviceId;
    const std::string previousDeviceCode;
};

// "appname", "appkey", "appver" as parameters of their own; "data" =
// {"deviceToken", "pelgrid", "rqDeviceID", "deviceID"}, the last three only
// when not empty.
class ApiUnBindDeviceTokenRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "unbind_token";
    static const ApiDefinition& Definition();

    ApiUnBindDeviceTokenRequest(std::string deviceToken, std::string pelgrid, std::string rqDeviceId);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string deviceToken;
    const std::string pelgrid;
    const std::string rqDeviceId;
};

class BindDeviceTokenTask final : public BizBaseTask, public std::enable_shared_from_this<BindDeviceTokenTask> {
public:
    static constexpr int32_t kNoAccountCode = 300;

    BindDeviceTokenTask(const std::string& accountKey, std::string deviceToken, std::string pelgrid,
                        std::string rqDeviceId);

    const char* className() override { return "BindDeviceTokenTask"; }
    void process() override;
    // Builds and sends the request for the account's row.
    void BindForAccount(const std::shared_ptr<Account>& account);

    const std::string deviceToken;
    const std::string pelgrid;
    const std::string rqDeviceId;

private:
    void storeBoundToken(const std::shared_ptr<Account>& account);
};

}  // namespace wan
