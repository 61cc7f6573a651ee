#include "assistant/microapp/micro_app_service.h"

#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/task/am_task_center.h"
#include "src/mail_common/push/push_setting.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

void MicroAppService::Install() {}

std::shared_ptr<MicroAppService> MicroAppService::GetInstance(const std::shared_ptr<User>& user) {
    if (!user) return nullptr;
    static std::mutex mutex;
    static auto* const services = new std::unordered_map<std::string, std::shared_ptr<MicroAppService>>;
    const std::string email = user->email();
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = (*services)[email];
    if (!slot) {
        auto owner = std::dynamic_pointer_cast<wan::User>(user);
        auto account = owner ? owner->account() : nullptr;
        slot = std::make_shared<wan::MicroAppService>(account, account ? account->email() : email);
    }
    return slot;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

std::string textOf(const json11::Json& app, const char* key) {
    const json11::Json& value = app[key];
    return value.is_string() ? value.string_value() : std::string();
}

bool flagOf(const json11::Json& app, const char* key) { return BoolFromString(textOf(app, key)); }

ErrorPtr replyError(const std::shared_ptr<ApiBaseResponse>& reply) {
    return std::make_shared<Error>(reply ? reply->resultCode : -999, reply ? reply->resultMsg : std::string(), true);
}

}  // namespace

MicroAppItemPtr MicroAppItem::FromJson(const json11::Json& app) {
    auto item = std::make_shared<MicroAppItem>();
    item->appId = textOf(app, "AppId");
    item->appOuterId = textOf(app, "AppOuterId");
    item->appName = textOf(app, "AppName");
    item->iconUrl = textOf(app, "IconUrl");
    item->appUrl = textOf(app, "AppUrl");
    item->appUrlName = textOf(app, "AppUrlName");
    item->appStatus = textOf(app, "AppStatus");
    item->productsRange = textOf(app, "ProductsRange");
    item->order = textOf(app, "Order");
    item->webUrl = textOf(app, "WebUrl");
    item->webIconUrl = textOf(app, "WebIconUrl");
    item->javascriptUrl = textOf(app, "JavascriptUrl");
    item->mobileTerminalUrl = textOf(app, "MobileTerminalUrl");
    item->iconUrlFirst = textOf(app, "IconUrlFirst");
    item->iconUrlSecond = textOf(app, "IconUrlSecond");
    item->durvixResourceId = textOf(app, "DurvixResourceId");
    item->hasAppEntry = flagOf(app, "HasAppEntry");
    item->hasWebEntry = flagOf(app, "HasWebEntry");
    item->isDeleted = flagOf(app, "IsDeleted");
    return item;
}

std::string MicroApp::appId() { return text(&MicroAppItem::appId); }
std::string MicroApp::appOuterId() { return text(&MicroAppItem::appOuterId); }
std::string MicroApp::iconUrl() { return text(&MicroAppItem::iconUrl); }
std::string MicroApp::appName() { return text(&MicroAppItem::appName); }
std::string MicroApp::appUrl() { return text(&MicroAppItem::appUrl); }
std::string MicroApp::appUrlName() { return text(&MicroAppItem::appUrlName); }
std::string MicroApp::appStatus() { return text(&MicroAppItem::appStatus); }
std::string MicroApp::productsRange() { return text(&MicroAppItem::productsRange); }
std::string MicroApp::order() { return text(&MicroAppItem::order); }
bool MicroApp::hasWebEntry() { return flag(&MicroAppItem::hasWebEntry); }
std::string MicroApp::webUrl() { return text(&MicroAppItem::webUrl); }
std::string MicroApp::webIconUrl() { return text(&MicroAppItem::webIconUrl); }
std::string MicroApp::javascriptUrl() { return text(&MicroAppItem::javascriptUrl); }
bool MicroApp::hasAppEntry() { return flag(&MicroAppItem::hasAppEntry); }
std::string MicroApp::mobileTerminalUrl() { return text(&MicroAppItem::mobileTerminalUrl); }
std::string MicroApp::iconUrlFirst() { return text(&MicroAppItem::iconUrlFirst); }
std::string MicroApp::iconUrlSecond() { return text(&MicroAppItem::iconUrlSecond); }
std::string MicroApp::durvixResourceId() { return text(&MicroAppItem::durvixResourceId); }
bool MicroApp::isDeleted() { return flag(&MicroAppItem::isDeleted); }

const ApiDefinition& ApiGetH5AppListRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/cj/MMS/GetAccountAppList", "GET", "api",
                                                               {""}, {"data"}, "data", "", false, false, "");
    return *definition;
}

std::shared_ptr<ApiBaseResponse> ApiGetH5AppListRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetH5AppListResponse>(answer);
}

ApiGetH5AppListResponse::ApiGetH5AppListResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const json11::Json& infos = answer["data"]["AppInfos"];
    if (!infos.is_array()) return;
    for (const auto& info : infos.array_items()) {
        std::map<std::string, json11::Json> members;
        for (const auto& pair : info["Item"].array_items()) {
            const json11::Json& key = pair["Key"];
            members.emplace(key.is_string() ? key.string_value() : std::string(), pair["Val"]);
        }
        apps.push_back(MicroAppItem::FromJson(json11::Json(members)));
    }
}

const ApiDefinition& ApiGetAppBadgeRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/appcenter/badgenum", "GET", "api", {""},
                                                               {"data"}, "data", "", false, false, "");
    return *definition;
}

ApiGetAppBadgeRequest::ApiGetAppBadgeRequest(std::vector<std::string> outerIds) : outerIds_(std::move(outerIds)) {
    Definition();
}

void ApiGetAppBadgeRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setStringList("appOuterIds", outerIds_);
}

std::shared_ptr<ApiBaseResponse> ApiGetAppBadgeRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetAppBadgeResponse>(answer);
}

int32_t ApiGetAppBadgeResponse::BadgeOf(const std::string& outerId) const {
    if (!data.is_object()) return 0;
    const json11::Json& badge = data[outerId];
    return badge.is_number() ? badge.int_value() : 0;
}

const ApiDefinition& ApiGetAppTokenRequest::Definition() {
    static const ApiDefinition* definition =
        new ApiDefinition(kName, "v1/system/authcode", "GET", "auth", {""}, {"data", "appver", "appkey", "appname"},
                          "data", "", false, false, "");
    return *definition;
}

ApiGetAppTokenRequest::ApiGetAppTokenRequest(std::string accessToken) : accessToken_(std::move(accessToken)) {
    Definition();
}

void ApiGetAppTokenRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    if (!accessToken_.empty()) serializer->setString("accessToken", accessToken_);
    auto context = SDKContext::sharedInstance();
    auto setting = [&context](int32_t slot) { return context ? context->GetConfigValue(slot) : std::string(); };
    serializer->setString("appver", setting(2));
    serializer->setString("appkey", setting(1));
    serializer->setString("appname", setting(0));
}

std::shared_ptr<ApiBaseResponse> ApiGetAppTokenRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetAppTokenResponse>(answer);
}

void GetH5AppTask::process() {
    std::weak_ptr<GetH5AppTask> weak = weak_from_this();
    auto request = std::make_shared<ApiGetH5AppListRequest>();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto list = std::dynamic_pointer_cast<ApiGetH5AppListResponse>(reply);
        self->GetBadges(list ? list : std::make_shared<ApiGetH5AppListResponse>(json11::Json()));
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) self->fail(reply);
    };
    sendRequest(request);
}

void GetH5AppTask::GetBadges(const std::shared_ptr<ApiGetH5AppListResponse>& list) {
    std::vector<std::string> outerIds;
    outerIds.reserve(list->apps.size());
    for (const auto& app : list->apps) outerIds.push_back(app->appOuterId);
    std::weak_ptr<GetH5AppTask> weak = weak_from_this();
    auto request = std::make_shared<ApiGetAppBadgeRequest>(std::move(outerIds));
    request->onSuccess = [weak, list](const std::shared_ptr<ApiBaseResponse>& reply) {
        auto self = weak.lock();
        if (!self) return;
        auto badges = std::dynamic_pointer_cast<ApiGetAppBadgeResponse>(reply);
        self->microApps.clear();
        for (const auto& app : list->apps) {
            self->microApps.push_back(std::make_shared<MicroApp>(app, badges ? badges->BadgeOf(app->appOuterId) : 0));
        }
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (auto self = weak.lock()) self->fail(reply);
    };
    sendRequest(request);
}

void GetH5AppTask::fail(const std::shared_ptr<ApiBaseResponse>& reply) { complete(replyError(reply)); }

void MicroAppService::GetAppToken(const std::shared_ptr<zorvel_gen::StringCallback>& callback,
                                  const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    if (!client) {
        if (failure) postToMain([failure] { failure->call(-999, "no rpc client", Error::kDomain); });
        return;
    }
    auto request = std::make_shared<ApiGetAppTokenRequest>(client->getToken());
    request->onSuccess = [callback](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (!callback) return;
        auto token = std::dynamic_pointer_cast<ApiGetAppTokenResponse>(reply);
        callback->call(token ? token->authCode : std::string());
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (!failure) return;
        failure->call(reply ? reply->resultCode : -999, reply ? reply->resultMsg : std::string(), Error::kDomain);
    };
    client->send(request, nullptr);
}

void MicroAppService::GetAppList(const std::shared_ptr<zorvel_gen::MicroAppsCallback>& callback,
                                 const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    auto center = SDKRoot::GetTaskCenter();
    if (!center) {
        if (failure) postToMain([failure] { failure->call(-999, "no task centre", Error::kDomain); });
        return;
    }
    auto task = std::make_shared<GetH5AppTask>(SDKContext::sharedInstance(), email_);
    std::weak_ptr<GetH5AppTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (!self || !callback) return;
        callback->call(std::vector<std::shared_ptr<zorvel_gen::MicroApp>>(self->microApps.begin(),
                                                                          self->microApps.end()));
    };
    task->failureCallback = [failure](const ErrorPtr& error) {
        if (!failure || !error) return;
        failure->call(error->error_code(), error->error_msg(), error->domain());
    };
    center->addTask(task, "normal_queue_id");
}

}  // namespace wan
