// The two requests of the service API client itself: the switch
// configuration read at start-up, and the time proof-read that corrects the
// clock of signed requests.
//
// Both go to the "auth" service with GET. The switch configuration sends
// "appname", "appkey" and "appver" as plain parameters; the proof-read's
// definition names one key holding the text "appname, appkey, appver", so
// its three fields travel inside the "data" JSON text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class ApiSwitchConfigResponse final : public ApiBaseResponse {
public:
    explicit ApiSwitchConfigResponse(const json11::Json& answer);

    // "data"."np": 1 turns on the alternative gateway of every client.
    int32_t np = 0;
};

class ApiSwitchConfigRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "switch_config";
    static const ApiDefinition& Definition();

    ApiSwitchConfigRequest(const std::string& appKey, const std::string& appName, const std::string& appVersion);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string appKey_;
    const std::string appName_;
    const std::string appVersion_;
};

class ApiTimeProofReadResponse final : public ApiBaseResponse {
public:
    explicit ApiTimeProofReadResponse(const json11::Json& answer);

    // "data"."timestamp": the service's time in milliseconds.
    int64_t timestamp = 0;
};

class ApiTimeProofReadRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "timeproofread";
    static const ApiDefinition& Definition();

    ApiTimeProofReadRequest(const std::string& appName, const std::string& appKey, const std::string& appVersion);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string appName_;
    const std::string appKey_;
    const std::string appVersion_;
};

}  // namespace wan
