#include "src/mail_common/push/device_token.h"

#include <utility>

#include "gem/context.h"
#include "src/mail_common/push/push_setting_requests.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

[[maybe_unused]] const ApiDefinition& kBindRegistered = ApiBindDeviceTokenRequest::Definition();
[[maybe_unused]] const ApiDefinition& kUnbindRegistered = ApiUnBindDeviceTokenRequest::Definition();

void setIfNotEmpty(const std::shared_ptr<ISerializer>& serializer, const std::string& key, const std::string& value) {
    if (!value.empty()) serializer->setString(key, value);
}

void completeOnMain(const std::weak_ptr<BindDeviceTokenTask>& weak, ErrorPtr error) {
    postToMain([weak, error] {
        if (auto self = weak.lock()) self->complete(error);
    });
}

}  // namespace

const ApiDefinition& ApiBindDeviceTokenRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/devicetoken", "POST", "api", {}, {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiBindDeviceTokenRequest::ApiBindDeviceTokenRequest(std::string deviceCode, std::string pelgrid,
                                                     std::string rqDeviceId, std::string previousDeviceCode)
    : deviceCode(std::move(deviceCode)),
      pelgrid(std::move(pelgrid)),
      rqDeviceId(std::move(rqDeviceId)),
      previousDeviceCode(std::move(previousDeviceCode)) {
    Definition();
}

void ApiBindDeviceTokenRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("os", SDKContext::sharedInstance()->GetConfigValue(kConfigOsVersion));
    serializer->setString("deviceCode", deviceCode);
    setIfNotEmpty(serializer, "preDeviceCode", previousDeviceCode);
    setIfNotEmpty(serializer, "pelgrid", pelgrid);
    setIfNotEmpty(serializer, "rqDeviceID", rqDeviceId);
    setIfNotEmpty(serializer, "deviceID", KeyChainDeviceId());
}

const ApiDefinition& ApiUnBindDeviceTokenRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/unbind", "POST", "auth", {}, {"data", "appname", "appkey", "appver"},
                          "data", "", false, false, "");
    return *definition;
}

ApiUnBindDeviceTokenRequest::ApiUnBindDeviceTokenRequest(std::string deviceToken, std::string pelgrid,
                                                         std::string rqDeviceId)
    : deviceToken(std::move(deviceToken)), pelgrid(std::move(pelgrid)), rqDeviceId(std::move(rqDeviceId)) {
    Definition();
}

void ApiUnBindDeviceTokenRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("deviceToken", deviceToken);
    setIfNotEmpty(serializer, "pelgrid", pelgrid);
    setIfNotEmpty(serializer, "rqDeviceID", rqDeviceId);
    setIfNotEmpty(serializer, "deviceID", KeyChainDeviceId());
    auto context = SDKContext::sharedInstance();
    serializer->setString("appname", context->GetConfigValue(kConfigAppName));
    serializer->setString("appkey", context->GetConfigValue(kConfigAppKey));
    serializer->setString("appver", context->GetConfigValue(kConfigAppVersion));
}

BindDeviceTokenTask::BindDeviceTokenTask(const std::string& accountKey, std::string deviceToken, std::string pelgrid,
                                         std::string rqDeviceId)
    : BizBaseTask(SDKContext::sharedInstance(), accountKey),
      deviceToken(std::move(deviceToken)),
      pelgrid(std::move(pelgrid)),
      rqDeviceId(std::move(rqDeviceId)) {}

void BindDeviceTokenTask::process() {
    auto accounts = context ? context->rootContext() : nullptr;
    if (!accounts) {
        complete(std::make_shared<Error>(kNoAccountCode, "the account database is not open", false));
        return;
    }
    std::weak_ptr<BindDeviceTokenTask> weak = weak_from_this();
    const std::string key = accountKey;
    const bool queued = accounts->executeRead([weak, key](const std::shared_ptr<gem::ReadConnection>& c) {
        std::shared_ptr<Account> found;
        if (auto query = Account::queryWithCondition("email = ?", c)) {
            query->bind(key);
            if (query->next()) found = Account::objectFromQuery(query, 0, false);
        }
        postToMain([weak, found] {
            auto self = weak.lock();
            if (!self) return;
            if (found) {
                self->BindForAccount(found);
            } else {
                self->complete(std::make_shared<Error>(kNoAccountCode, "no account row for the address", false));
            }
        });
    });
    if (!queued) complete(std::make_shared<Error>(kNoAccountCode, "the account database could not be read", false));
}

void BindDeviceTokenTask::BindForAccount(const std::shared_ptr<Account>& account) {
    auto request =
        std::make_shared<ApiBindDeviceTokenRequest>(deviceToken, pelgrid, rqDeviceId, account->oldDeviceToken());
    std::weak_ptr<BindDeviceTokenTask> weak = weak_from_this();
    request->onSuccess = [weak, account](const std::shared_ptr<ApiBaseResponse>&) {
        if (auto self = weak.lock()) self->storeBoundToken(account);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : "", true));
    };
    sendRequest(request);
}

void BindDeviceTokenTask::storeBoundToken(const std::shared_ptr<Account>& account) {
    auto accounts = context ? context->rootContext() : nullptr;
    std::weak_ptr<BindDeviceTokenTask> weak = weak_from_this();
    if (!accounts) {
        complete(std::make_shared<Error>(kNoAccountCode, "the account database is not open", false));
        return;
    }
    const std::string token = deviceToken;
    accounts->executeWrite(
        [account, token](const std::shared_ptr<gem::ReadWriteConnection>& c, bool& rollback,
                         gem::TransactionCompletion&) {
            auto row = account->mutableCopy();
            row->setOldDeviceToken(token);
            row->setTheNewDeviceToken("");
            if (!row->updateObject(c)) rollback = true;
        },
        [weak](const gem::TransactionResult& result) {
            completeOnMain(weak, result.committed()
                                     ? nullptr
                                     : std::make_shared<Error>(kNoAccountCode,
                                                               "the bound token could not be stored: " + result.message,
                                                               false));
        });
}

}  // namespace wan
