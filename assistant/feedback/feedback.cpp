#include "assistant/feedback/feedback.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/util/log_line.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/registry/service_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"

namespace zorvel_gen {

void Feedback::Install() { wan::ServiceManager::RegistServiceFactory(new wan::FeedbackServiceFactory()); }

std::shared_ptr<Feedback> Feedback::shared() {
    auto root = wan::SDKRoot::Process();
    return root ? std::dynamic_pointer_cast<Feedback>(root->Get(wan::kRootSlotFeedback)) : nullptr;
}

}  // namespace zorvel_gen

namespace wan {

namespace {

constexpr const char* kFeedbackModule = "Feedback";

bool isSignedInAccount(const std::string& address) {
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    auto module = entrance ? entrance->GetAccountModule() : nullptr;
    if (!module || address.empty()) return false;
    for (const auto& account : module->getAllAccounts()) {
        if (account && account->email() == address && !account->accessToken().empty()) return true;
    }
    return false;
}

}  // namespace

const ApiDefinition& ApiFeedbackRequest::Definition() {
    static const ApiDefinition* definition = new ApiDefinition(kName, "v1/system/feedback", "POST", "api", {}, {},
                                                               "data", "logFile", false, true, "logFile");
    return *definition;
}

ApiFeedbackRequest::ApiFeedbackRequest(std::string fileURL_, std::string content_, std::string appVersion_,
                                       std::string appName_, std::string os_, std::string deviceModel_)
    : fileURL(std::move(fileURL_)),
      content(std::move(content_)),
      appVersion(std::move(appVersion_)),
      appName(std::move(appName_)),
      os(std::move(os_)),
      deviceModel(std::move(deviceModel_)) {
    Definition();
}

void ApiFeedbackRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    serializer->setString("appVersion", appVersion);
    serializer->setString("appName", appName);
    serializer->setString("os", os);
    serializer->setString("deviceModel", deviceModel);
    serializer->setString("content", content);
    serializer->setString("logFile", "logFile");
}

void Feedback::ExecuteInstruction(const std::string& address, const std::string& params) {
    std::string error;
    const json11::Json parsed = json11::Json::parse(params, error);
    // The push's value only says that an upload is wanted: the file it names
    // is never opened, so a push cannot make the client send another file.
    if (parsed["logFile"].string_value().empty()) return;
    if (!isSignedInAccount(address)) {
        LogInfo(kFeedbackModule, "ExecuteInstruction", "", "log upload asked for an account not signed in");
        return;
    }
    const std::string archive = zorvel::Logger::get_log_archive();
    if (archive.empty()) {
        LogError(kFeedbackModule, "ExecuteInstruction", "", "no log archive to upload");
        return;
    }
    auto context = SDKContext::sharedInstance();
    auto setting = [&context](int32_t slot) { return context ? context->GetConfigValue(slot) : std::string(); };
    auto request = std::make_shared<ApiFeedbackRequest>(zorvel::StringUtils::URLFromFilePath(archive), address,
                                                        setting(2), setting(8), setting(6), setting(7));
    if (auto client = RPCClientFactory::sharedInstance()->get_client(address)) client->send(request, nullptr);
}

void FeedbackServiceFactory::CreateService(const std::shared_ptr<User>& user) {
    auto root = user ? user->root() : nullptr;
    if (!root || root->Get(kRootSlotFeedback)) return;
    root->Set(std::make_shared<Feedback>());
}

}  // namespace wan
