// The service requests of the account area that the business tasks of the
// SDK send: the preview address of an attachment, the personal information,
// the accounts attached to a master account and the avatar upload.
//
// Definitions are registered on first use (each request's constructor
// touches its definition) and by EnsureAccountRequestDefinitions, which
// start-up calls to check that every name resolves.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"

namespace wan {

class Account;

// Registers the definitions of this file and of the SDK's own requests and
// answers whether every one of them is found by name (each missing name is
// logged at error level).
bool EnsureAccountRequestDefinitions();

class ApiGetPreviewURLResponse final : public ApiBaseResponse {
public:
    explicit ApiGetPreviewURLResponse(const json11::Json& answer);
    // "content"."src" when "status" is "000000", else empty.
    std::string url;
};

class ApiGetPreviewURLRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "get_preview_url";
    static const ApiDefinition& Definition();

    ApiGetPreviewURLRequest(const std::string& bizType, const std::string& bizId, const std::string& attachId,
                            const std::string& objectId, const std::string& owner);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string bizType_, bizId_, attachId_, objectId_, owner_;
};

class ApiUpdatePersonalInfoRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "update_self";
    static const ApiDefinition& Definition();

    explicit ApiUpdatePersonalInfoRequest(const std::string& mailDisplayName);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::string mailDisplayName_;
};

class ApiAttachedAccountsResponse final : public ApiBaseResponse {
public:
    explicit ApiAttachedAccountsResponse(const json11::Json& answer);
    // The attached accounts of "data"."accounts", as account rows that
    // belong to no database.
    std::vector<std::shared_ptr<Account>> accounts;
};

class ApiAttachedAccountsRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "attachedaccounts";
    static const ApiDefinition& Definition();

    ApiAttachedAccountsRequest();

    std::string name() override { return kName; }
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiUploadAvatarResponse final : public ApiBaseResponse {
public:
    explicit ApiUploadAvatarResponse(const json11::Json& answer);
    // "data"."fileId".
    std::string fileId;
};

class ApiUploadAvatarRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "upload_avatar";
    static const ApiDefinition& Definition();

    ApiUploadAvatarRequest(const std::string& filePath, const std::string& fileName, float sideLength);

    std::string name() override { return kName; }
    const char* uploadFileUrl() override { return filePath_.c_str(); }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string filePath_;
    const std::string fileName_;
    const float sideLength_;
};

}  // namespace wan
