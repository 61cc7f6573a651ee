// Server requests about the signed-in user that the kits send: the display
// names of a list of addresses, the address of a document preview, an update
// of the user's mail display name and the upload of the user's avatar.
//
// Like the sign-in requests, each names its endpoint definition, writes its
// fields when the client serialises it and reads its own answer. A string
// written under a parameter key travels as a parameter of its own (the
// display-name and personal-info requests thereby replace the client's
// "lang"); the avatar's file name travels as the upload's file name.
//
// Threads: filled on the calling task's thread; answers are built on the
// thread the client delivers on ("main").
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"

namespace wan {

void EnsureUserRequestDefinitions();

// ---- display names

class ApiDisplayNameResponse final : public ApiBaseResponse {
public:
    explicit ApiDisplayNameResponse(const json11::Json& answer);

    // Address -> display name, for every member of "data" (a member that is
    // not a string gives an empty name).
    std::unordered_map<std::string, std::string> displayNames;
};

class ApiDisplayNameRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "display_name";
    static const ApiDefinition& Definition();

    ApiDisplayNameRequest(std::vector<std::string> emails, const std::string& lang);

    std::string name() override { return kName; }
    // No "fp": the addresses and the request's own language.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::vector<std::string> emails;
    const std::string lang;
};

// ---- preview address

class ApiGetPreviewURLResponse final : public ApiBaseResponse {
public:
    explicit ApiGetPreviewURLResponse(const json11::Json& answer);

    // "content"."src" when "status" is "000000" (the answer then counts as
    // 200); empty otherwise.
    std::string url;
};

class ApiGetPreviewURLRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "get_preview_url";
    static const ApiDefinition& Definition();

    // The attachment id comes before the object id here, while the fields
    // hold them the other way round.
    ApiGetPreviewURLRequest(const std::string& biztype, const std::string& bizid, const std::string& attachid,
                            const std::string& objectid, const std::string& owner);

    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string biztype;
    const std::string bizid;
    const std::string objectid;
    const std::string attachid;
    const std::string owner;
};

// ---- personal information

class ApiUpdatePersonalInfoRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "update_self";
    static const ApiDefinition& Definition();

    explicit ApiUpdatePersonalInfoRequest(const std::string& mailDisplayName);

    std::string name() override { return kName; }
    // "lang" is the configured application language when the request is
    // written, not when it was made.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string mailDisplayName;
};

// ---- avatar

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

    // `avatar` is the file name the upload carries.
    ApiUploadAvatarRequest(const std::string& filePath, const std::string& avatar, float sideLen);

    std::string name() override { return kName; }
    const char* uploadFileUrl() override { return filePath.c_str(); }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string filePath;
    const float sideLen;
    const std::string avatar;
};

}  // namespace wan
