#include "assistant/system/system_module.h"

#include <utility>

#include "account.h"
#include "assistant/system/adverts.h"
#include "driver/error/error.h"
#include "driver/task/am_task_center.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

std::mutex& versionTokenMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& versionToken() {
    static std::string token;
    return token;
}

const std::string& systemTextOf(const json11::Json& value) {
    static const std::string empty;
    return value.is_string() ? value.string_value() : empty;
}

int32_t systemNumberOf(const json11::Json& value) { return value.is_number() ? value.int_value() : 0; }

using VersionAnswer = _cbwrapper<zorvel_gen::CheckAppVersionCallback, void, const zorvel_gen::AppVersionInfo&>;

}  // namespace

const ApiDefinition& ApiCheckAppVersionRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(
        kName, "v1/system/appver", "POST", "api", {}, {"data", "accessToken", "lang"}, "data", "", false, false, "");
    return *definition;
}

ApiCheckAppVersionRequest::ApiCheckAppVersionRequest(std::string appVersion_, std::string appName_,
                                                     std::string appKey_, std::string masterAccount_,
                                                     std::string accessToken_, std::string language_)
    : appVersion(std::move(appVersion_)),
      appName(std::move(appName_)),
      appKey(std::move(appKey_)),
      masterAccount(std::move(masterAccount_)),
      accessToken(std::move(accessToken_)),
      language(std::move(language_)) {
    Definition();
}

void ApiCheckAppVersionRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("appname", appName);
    serializer->setString("appkey", appKey);
    serializer->setString("appversion", appVersion);
    if (!masterAccount.empty()) serializer->setString("masterAccount", masterAccount);
    serializer->setString("accessToken", accessToken);
    serializer->setString("lang", language);
}

std::shared_ptr<ApiBaseResponse> ApiCheckAppVersionRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCheckAppVersionResponse>(answer);
}

ApiCheckAppVersionResponse::ApiCheckAppVersionResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), data(answer["data"].object_items()) {}

zorvel_gen::AppVersionInfo ApiCheckAppVersionResponse::Info() const {
    auto member = [this](const char* key) {
        auto it = data.find(key);
        return it == data.end() ? json11::Json() : it->second;
    };
    zorvel_gen::AppVersionInfo info;
    info.appName = systemTextOf(member("appName"));
    info.appVersion = systemTextOf(member("version"));
    info.filePath = systemTextOf(member("filePath"));
    info.fileSize = systemNumberOf(member("fileSize"));
    info.info = systemTextOf(member("info"));
    info.updateStatus = systemNumberOf(member("updateStatus"));
    info.originalName = systemTextOf(member("originalName"));
    info.isFullVersionForDesktop = member("fullVersion").is_bool() && member("fullVersion").bool_value();
    return info;
}

void SystemModule::SetVersionCheckAccessToken(const std::string& token) {
    std::lock_guard<std::mutex> lock(versionTokenMutex());
    versionToken() = token;
}

std::string SystemModule::VersionCheckAccessToken() {
    std::lock_guard<std::mutex> lock(versionTokenMutex());
    return versionToken();
}

void SystemModule::CheckAppVersion(const std::string& masterAccount,
                                   const std::shared_ptr<zorvel_gen::CheckAppVersionCallback>& callback,
                                   ErrorFunction failure) {
    auto setting = [this](int32_t slot) { return context_ ? context_->GetConfigValue(slot) : std::string(); };
    auto request = std::make_shared<ApiCheckAppVersionRequest>(setting(2), setting(0), setting(1), masterAccount,
                                                               VersionCheckAccessToken(), setting(9));
    request->onSuccess = [callback](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (!callback) return;
        auto version = std::dynamic_pointer_cast<ApiCheckAppVersionResponse>(reply);
        callback->call(version ? version->Info() : zorvel_gen::AppVersionInfo{});
    };
    request->onFailure = [failure](const std::shared_ptr<ApiBaseResponse>& reply) {
        if (!failure) return;
        failure(std::make_shared<Error>(reply ? reply->resultCode : -999, reply ? reply->resultMsg : "", true));
    };
    auto client = RPCClientFactory::sharedInstance()->get_client("common");
    if (!client) {
        if (failure) failure(std::make_shared<Error>(-999, "no rpc client", false));
        return;
    }
    client->send(request, nullptr);
}

void SystemModule::GetAdvertisementWithAnchors(zorvel_gen::ADPosition position, int32_t width, int32_t height,
                                               const std::string& accountEmail,
                                               const std::shared_ptr<zorvel_gen::ADDataCallback>& callback) {
    std::shared_ptr<Account> account;
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    if (auto module = entrance ? entrance->GetAccountModule() : nullptr) {
        for (const auto& candidate : module->getAllAccounts()) {
            if (candidate && candidate->email() == accountEmail && !candidate->accessToken().empty()) {
                account = candidate;
                break;
            }
        }
    }
    auto center = SDKRoot::GetTaskCenter();
    if (!account || !center) {
        // Without the account there is no cache key: the task fails at once.
        if (callback) postToMain([callback] { callback->call(nullptr); });
        return;
    }
    auto task = std::make_shared<GetAdvertisementTask>(context_, account, position, width, height);
    std::weak_ptr<GetAdvertisementTask> weak = task;
    task->successCallback = [weak, callback] {
        auto self = weak.lock();
        if (self && callback) callback->call(self->result);
    };
    task->failureCallback = [callback](const ErrorPtr&) {
        if (callback) callback->call(nullptr);
    };
    center->addTask(task, "normal_queue_id");
}

std::string VersionNoticeText(const zorvel_gen::AppVersionInfo& info, const std::set<std::string>& skipped) {
    if (info.updateStatus < 1 || info.updateStatus > 3) return {};
    if (info.appVersion.empty() || skipped.count(info.appVersion) > 0) return {};
    return "Version " + info.appVersion + " is available";
}

void RunVersionCheck(const std::string& masterAccount, const std::set<std::string>& skippedVersions,
                     std::function<void(const std::string& notice)> notify, std::function<void()> done) {
    auto module = zorvel_gen::SystemModule::GetInstance();
    module->CheckAppVersion(
        masterAccount,
        std::make_shared<VersionAnswer>([skippedVersions, notify, done](const zorvel_gen::AppVersionInfo& info) {
            const std::string notice = VersionNoticeText(info, skippedVersions);
            if (!notice.empty() && notify) notify(notice);
            if (done) done();
        }),
        [done](const std::shared_ptr<zorvel_gen::Error>&) {
            LogInfo("SystemModule", "RunVersionCheck", "", "the version check failed");
            if (done) done();
        });
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<SystemModule> SystemModule::GetInstance() {
    static const std::shared_ptr<SystemModule> instance =
        std::make_shared<wan::SystemModule>(wan::SDKContext::sharedInstance());
    return instance;
}

}  // namespace zorvel_gen
