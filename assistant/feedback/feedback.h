// `wan::Feedback`: the process's feedback service (slot 7 of the SDK
// root's pool), made by its factory ("feedback") when the first account
// loads. It sends feedback and crash reports as mails from the user's
// account through the mail module. As a system instruction of the push service it answers a
// log-upload push (type 910): the push's "logFile" only triggers the upload;
// what goes to "v1/system/feedback" is the application's own fresh archive
// of its newest log files, and only for a signed-in account. No path from a
// push is ever opened.
//
// Threads: `ExecuteInstruction` runs on "main"; the request completes in
// the RPC client and nothing waits for it. The mail operations run on the
// caller's thread (never the account database's write queue, which they
// wait on) and answer where the mail module reports the end of the send.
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

    // Where the mails go: the help desk's address, name and subject, for
    // feedback and for crash reports; set by the application from its
    // settings file, where every such built-in value lives, rather than
    // read from a configuration record of the SDK. Any thread.
    struct Recipient {
        std::string address;
        std::string name;
        std::string subject;
    };
    static void SetRecipients(Recipient feedback, Recipient crashReport);

    std::shared_ptr<zorvel_gen::SystemInstruction> getFeedbackInstruction() override { return shared_from_this(); }
    std::shared_ptr<zorvel_gen::ICancel> uploadFile(const std::string& file, const std::shared_ptr<Account>& account,
                                                    Success success, Failure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> uploadFileAndContent(const std::string& file, const std::string& content,
                                                              const std::shared_ptr<Account>& account,
                                                              Success success, Failure failure) override;
    std::shared_ptr<zorvel_gen::ICancel> uploadCrashReport(const std::string& file,
                                                           const std::shared_ptr<Account>& account, Success success,
                                                           Failure failure) override;

    int32_t type() override { return 0; }
    // `address`: the account the push came for; `params`: {"logFile": ...}.
    void ExecuteInstruction(const std::string& address, const std::string& params) override;

    // The mail's HTML body: the text with its line breaks as "<br>", a rule
    // and the application's name, version, OS and model.
    static std::string MailBody(const std::string& content);

private:
    std::shared_ptr<zorvel_gen::ICancel> internalSendMail(const std::shared_ptr<Account>& account,
                                                          const std::string& content, const Recipient& recipient,
                                                          const std::string& file, Success success, Failure failure);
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
