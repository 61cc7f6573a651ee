#include "assistant/face/face_auth.h"

#include <utility>

#include "driver/platform/platform_imp_holder.h"
#include "driver/rpc/rpc_client_factory.h"
#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/zorvel_gen/user.h"

namespace zorvel_gen {

std::shared_ptr<FaceAuth> FaceAuth::GetInstance() {
    static const std::shared_ptr<FaceAuth> instance = std::make_shared<wan::FaceAuth>();
    return instance;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

// Sends the request and answers the certify parameters once.
void sendFaceInit(const std::shared_ptr<ApiBaseRequest>& request, const std::string& clientKey,
                  const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) {
    request->onSuccess = [callback](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (!callback) return;
        auto init = std::dynamic_pointer_cast<ApiFaceCertInitResponse>(reply);
        callback->call(ParseSignedQuery(init ? init->certifyParam : std::string()), 0, "");
    };
    request->onFailure = [callback](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (callback) callback->call({}, reply ? reply->resultCode : -999, reply ? reply->resultMsg : "");
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(clientKey);
    if (client) {
        client->send(request, nullptr);
    } else if (callback) {
        callback->call({}, -999, "no rpc client");
    }
}

std::string userEmail(const std::shared_ptr<zorvel_gen::User>& user) { return user ? user->email() : std::string(); }

}  // namespace

const ApiDefinition& ApiFaceCertInitRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/facecertifyinitial", "POST", "api",
                                                               {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiFaceCertInitRequest::ApiFaceCertInitRequest() : enable_(false) { Definition(); }

ApiFaceCertInitRequest::ApiFaceCertInitRequest(std::string certNo, std::string name)
    : certNo_(std::move(certNo)), name_(std::move(name)), enable_(true) {
    Definition();
}

void ApiFaceCertInitRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setBool("enable", enable_);
    if (enable_) {
        serializer->setString("certNo", certNo_);
        serializer->setString("name", name_);
    }
}

std::shared_ptr<ApiBaseResponse> ApiFaceCertInitRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiFaceCertInitResponse>(answer);
}

const ApiDefinition& ApiFaceCertVerifyRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/facecertifyresult", "POST", "api",
                                                               {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiFaceCertVerifyRequest::ApiFaceCertVerifyRequest(zorvel_gen::FaceCertParams params) : params_(std::move(params)) {
    Definition();
}

void ApiFaceCertVerifyRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("param", params_.params);
    serializer->setString("sign", params_.sign);
}

const ApiDefinition& ApiUnAuthedFaceCertInitRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/facecertifyinitial", "GET", "auth", {""},
                          {"data", "appname", "appkey", "appver"}, "data", "", false, false, "");
    return *definition;
}

ApiUnAuthedFaceCertInitRequest::ApiUnAuthedFaceCertInitRequest(std::string email, std::string deviceId)
    : email_(std::move(email)), deviceId_(std::move(deviceId)) {
    Definition();
}

void ApiUnAuthedFaceCertInitRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    auto context = SDKContext::sharedInstance();
    serializer->setString("appname", context ? context->GetConfigValue(0) : std::string());
    serializer->setString("appkey", context ? context->GetConfigValue(1) : std::string());
    serializer->setString("appver", "1");
    serializer->setString("email", email_);
    serializer->setString("deviceId", deviceId_);
}

std::shared_ptr<ApiBaseResponse> ApiUnAuthedFaceCertInitRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiFaceCertInitResponse>(answer);
}

void FaceAuth::BindUser(const std::shared_ptr<zorvel_gen::User>& user, const std::string& certNo,
                        const std::string& name, const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) {
    sendFaceInit(std::make_shared<ApiFaceCertInitRequest>(certNo, name), userEmail(user), callback);
}

void FaceAuth::UnbindUser(const std::shared_ptr<zorvel_gen::User>& user,
                          const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) {
    sendFaceInit(std::make_shared<ApiFaceCertInitRequest>(), userEmail(user), callback);
}

void FaceAuth::Verify(const std::shared_ptr<zorvel_gen::User>& user, const std::string& result,
                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::string error;
    const json11::Json parsed = json11::Json::parse(result, error);
    zorvel_gen::FaceCertParams params;
    params.sign = parsed["sign"].string_value();
    params.params = parsed["params"].string_value();
    auto request = std::make_shared<ApiFaceCertVerifyRequest>(params);
    request->onSuccess = [callback](const std::shared_ptr<ApiBaseResponse>&) {
        if (callback) callback->call(0, "", "");
    };
    request->onFailure = [callback](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (callback) callback->call(reply ? reply->resultCode : -999, reply ? reply->resultMsg : "", "");
    };
    auto client = RPCClientFactory::sharedInstance()->get_client(userEmail(user));
    if (client) {
        client->send(request, nullptr);
    } else if (callback) {
        callback->call(-999, "no rpc client", "");
    }
}

void FaceAuth::InitFaceCert(const std::string& email, const std::string& deviceId,
                            const std::shared_ptr<zorvel_gen::FaceInitCallback>& callback) {
    std::string device = deviceId;
    if (device.empty()) {
        if (auto keyChain = PlatformImpHolder::sharedInstance()->key_chain.load()) device = keyChain->get("deviceId");
    }
    sendFaceInit(std::make_shared<ApiUnAuthedFaceCertInitRequest>(email, device), "root", callback);
}

}  // namespace wan
