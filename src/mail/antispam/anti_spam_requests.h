// The requests of the account's two anti-spam lists on the service, the
// black list and the white list ("v1/blacklist/..." and "v1/whitelist/...":
// add, del, load). Nothing of the lists is stored locally.
//
// Threads: a request is built on one thread and then only read; the RPC
// client may serialise it on its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"

namespace wan {

using AddressList = std::vector<std::string>;

class AddAntiSpamListResponse final : public ApiBaseResponse {
public:
    using ApiBaseResponse::ApiBaseResponse;
};

class DelAntiSpamListResponse final : public ApiBaseResponse {
public:
    using ApiBaseResponse::ApiBaseResponse;
};

class LoadAntiSpamListResponse final : public ApiBaseResponse {
public:
    // Filled only for code 200: the strings of "data"."blackListAddress",
    // else of "data"."whiteListAddress", whichever list was asked for.
    explicit LoadAntiSpamListResponse(const json11::Json& answer);

    const std::shared_ptr<AddressList>& addressList() const { return addressList_; }

private:
    std::shared_ptr<AddressList> addressList_ = std::make_shared<AddressList>();
};

class AddAntiSpamListRequest final : public ApiBaseRequest {
public:
    static const ApiDefinition& Definition(bool blackList);

    AddAntiSpamListRequest(bool blackList, std::string address, bool removeFromOther);

    std::string name() override;
    // "fp"; "blackAddress" or "whiteAddress"; "removeFromWhite" or "removeFromBlack".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const bool blackList;
    const std::string address;
    const bool removeFromOther;
};

class DelAntiSpamListRequest final : public ApiBaseRequest {
public:
    static const ApiDefinition& Definition(bool blackList);

    DelAntiSpamListRequest(bool blackList, std::string address);

    std::string name() override;
    // "fp"; "blackAddress" or "whiteAddress".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const bool blackList;
    const std::string address;
};

class LoadAntiSpamListRequest final : public ApiBaseRequest {
public:
    static const ApiDefinition& Definition(bool blackList);

    LoadAntiSpamListRequest(bool blackList, int32_t offset, int32_t length);

    std::string name() override;
    // "fp"; "offset"; "length".
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const bool blackList;
    const int32_t offset;
    const int32_t length;
};

}  // namespace wan
