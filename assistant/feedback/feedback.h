// `wan::Feedback`: the process's feedback service (slot 7 of the SDK
// root's pool), made by its factory ("feedback") when the first account
// loads. As a system instruction of the push service it answers a
// log-upload push (type 910): the push's "logFile" only triggers the upload;
// what goes to "v1/system/feedback" is the application's own fresh archive
// of its newest log files, and only for a signed-in account. No path from a
// push is ever opened.
//
// Threads: `ExecuteInstruction` runs on "main"; the request completes in
// the RPC client and nothing waits for it. No state.
#pragma once

#include <memory>
#include <string>

#include "assistant/feedback/zorvel_gen/feedback.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/pool/object_pool.h"
#include "src/skeleton/registry/service_factory.h"

namespace wan {

class ApiFeedbackRequest final : public ApiBaseRequest {
public:
    static constexpr const char* kName = "feedback";
    static const ApiDefinition& Definition();

    ApiFeedbackRequest(std::string fileURL, std::string content, std::string appVersion, std::string appName,
                       std::string os, std::string deviceModel);
    std::string name() override { return kName; }
    const char* uploadFileUrl() override { return fileURL.c_str(); }
    // Only these fields, not the base request's common ones.
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string fileURL, content, appVersion, appName, os, deviceModel;
};

class Feedback final : public zorvel_gen::Feedback,
                       public BaseObject,
                       public zorvel_gen::SystemInstruction,
                       public std::enable_shared_from_this<Feedback> {
public:
    int32_t GetObjectID() override { return kRootSlotFeedback; }

    std::shared_ptr<zorvel_gen::SystemInstruction> getFeedbackInstruction() override { return shared_from_this(); }

    int32_t type() override { return 0; }
    // `address`: the account the push came for; `params`: {"logFile": ...}.
    void ExecuteInstruction(const std::string& address, const std::string& params) override;
};

class FeedbackServiceFactory final : public ServiceFactory {
public:
    static constexpr const char* kName = "feedback";

    std::string GetName() override { return kName; }
    PersistentService* GetPersistentService() override { return nullptr; }
    void LoadAccountIndependentService(SDKRoot*) override {}
    void CreateService(const std::shared_ptr<User>& user) override;
    void ReleaseService(User&) override {}
    void ResetService(const std::shared_ptr<User>&) override {}
};

}  // namespace wan
