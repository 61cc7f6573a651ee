// `wan::FaceAuth`: the talk with the service around a face certification,
// which itself happens outside the system. It binds an identity
// (identity-card number and name) to a user or removes the binding, asks
// for the parameters that start a certification (signed in or not) and
// hands a certification's result back for verification. Each operation
// sends one request and answers once, where the RPC client reports; a null
// callback is silent. The identity number and name go into the bind
// request only and are never logged.
//
// Threads: any; no state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/skeleton/zorvel_gen/open_sdk.h"

namespace zorvel_gen {

class User;

class FaceInitCallback {
public:
    virtual ~FaceInitCallback() = default;
    virtual void call(const FaceCertParams& params, int64_t code, const std::string& message) = 0;
};

class FaceAuth {
public:
    virtual ~FaceAuth() = default;
    static std::shared_ptr<FaceAuth> GetInstance();

    virtual void BindUser(const std::shared_ptr<User>& user, const std::string& certNo, const std::string& name,
                          const std::shared_ptr<FaceInitCallback>& callback) = 0;
    virtual void UnbindUser(const std::shared_ptr<User>& user, const std::shared_ptr<FaceInitCallback>& callback) = 0;
    virtual void Verify(const std::shared_ptr<User>& user, const std::string& result,
                        const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    // An empty device id reads the key chain's "deviceId".
    virtual void InitFaceCert(const std::string& email, const std::string& deviceId,
                              const std::shared_ptr<FaceInitCallback>& callback) = 0;
};

}  // namespace zorvel_gen

namespace wan {

class ApiFaceCertInitRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "face_init";
    static const ApiDefinition& Definition();
    ApiFaceCertInitRequest();  // unbinding
    ApiFaceCertInitRequest(std::string certNo, std::string name);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string certNo_, name_;
    const bool enable_;
};

class ApiFaceCertVerifyRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "face_verify";
    static const ApiDefinition& Definition();
    explicit ApiFaceCertVerifyRequest(zorvel_gen::FaceCertParams params);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const zorvel_gen::FaceCertParams params_;
};

class ApiUnAuthedFaceCertInitRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "face_init2";
    static const ApiDefinition& Definition();
    ApiUnAuthedFaceCertInitRequest(std::string email, std::string deviceId);
    std::string name() override { return kName; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string email_, deviceId_;
};

class ApiFaceCertInitResponse final : public ApiBaseResponse {
public:
    explicit ApiFaceCertInitResponse(const json11::Json& answer)
        : ApiBaseResponse(answer), certifyParam(answer["data"]["certifyParam"].string_value()) {}
    std::string certifyParam;
};

class FaceAuth final : public zorvel_gen::FaceAuth {
public:
    void BindUser(const std::shared_ptr<zorvel_gen::User>& user, const std::string& certNo, const std::string& name,
                  const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override;
    void UnbindUser(const std::shared_ptr<zorvel_gen::User>& user,
                    const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override;
    void Verify(const std::shared_ptr<zorvel_gen::User>& user, const std::string& result,
                const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    void InitFaceCert(const std::string& email, const std::string& deviceId,
                      const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) override;
};

}  // namespace wan
