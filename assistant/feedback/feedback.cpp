#include "assistant/feedback/feedback.h"

#include <utility>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "attachment.h"
#include "attendee.h"
#include "mail.h"
#include "src/mail/module/mail_module.h"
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

constexpr int32_t kNoEntrance = 224;

std::mutex& recipientMutex() {
    static std::mutex mutex;
    return mutex;
}

std::pair<Feedback::Recipient, Feedback::Recipient>& recipients() {
    static std::pair<Feedback::Recipient, Feedback::Recipient> both;
    return both;
}

std::shared_ptr<SDKEntrance> feedbackEntrance() {
    auto root = SDKRoot::Process();
    return root ? root->entrance() : nullptr;
}

// The signed-in accounts' addresses as a JSON array, in the module's order.
std::string accountList(const std::shared_ptr<SDKEntrance>& entrance) {
    json11::Json::array addresses;
    auto module = entrance ? entrance->GetAccountModule() : nullptr;
    if (module) {
        for (const auto& account : module->getAllAccounts()) {
            if (account) addresses.push_back(account->email());
        }
    }
    return json11::Json(addresses).dump();
}

std::string replaceLineBreaks(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "<br>";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

void Feedback::SetRecipients(Recipient feedback, Recipient crashReport) {
    std::lock_guard<std::mutex> lock(recipientMutex());
    recipients() = {std::move(feedback), std::move(crashReport)};
}

std::string Feedback::MailBody(const std::string& content) {
    auto context = SDKContext::sharedInstance();
    auto setting = [&context](int32_t slot) { return context ? context->GetConfigValue(slot) : std::string(); };
    return replaceLineBreaks(content) + " <br>---------------------------<br>App Name       : " + setting(0) +
           "<br>App Version    : " + setting(2) + "<br>OS             : " + setting(6) +
           "<br>Model          : " + setting(7) + "<br>";
}

std::shared_ptr<zorvel_gen::ICancel> Feedback::uploadFile(const std::string& file,
                                                          const std::shared_ptr<Account>& account, Success success,
                                                          Failure failure) {
    auto entrance = feedbackEntrance();
    if (!entrance) {
        // Answered like the crash report, so that the caller is not left waiting.
        if (failure) failure(std::make_shared<Error>(kNoEntrance, "", false));
        return nullptr;
    }
    return uploadFileAndContent(file, accountList(entrance), account, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> Feedback::uploadFileAndContent(const std::string& file,
                                                                    const std::string& content,
                                                                    const std::shared_ptr<Account>& account,
                                                                    Success success, Failure failure) {
    Recipient recipient;
    {
        std::lock_guard<std::mutex> lock(recipientMutex());
        recipient = recipients().first;
    }
    return internalSendMail(account, content, recipient, file, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> Feedback::uploadCrashReport(const std::string& file,
                                                                 const std::shared_ptr<Account>& account,
                                                                 Success success, Failure failure) {
    auto entrance = feedbackEntrance();
    if (!entrance) {
        if (failure) failure(std::make_shared<Error>(kNoEntrance, "", false));
        return nullptr;
    }
    Recipient recipient;
    {
        std::lock_guard<std::mutex> lock(recipientMutex());
        recipient = recipients().second;
    }
    return internalSendMail(account, accountList(entrance), recipient, file, std::move(success), std::move(failure));
}

std::shared_ptr<zorvel_gen::ICancel> Feedback::internalSendMail(const std::shared_ptr<Account>& account,
                                                                const std::string& content,
                                                                const Recipient& recipient, const std::string& file,
                                                                Success success, Failure failure) {
    auto module = MailModule::GetInstance();
    auto mail = (module && account) ? module->createMail(account) : nullptr;
    if (!mail) {
        if (failure) failure(std::make_shared<Error>(300, "the mail could not be created", true));
        return nullptr;
    }
    mail->setContentType(0);
    mail->setSubject(recipient.subject);
    auto to = std::make_shared<MutableAttendee>();
    to->setEmail(recipient.address);
    to->setName(recipient.name);
    mail->setToRecipients({to});
    module->createOrUpdateMailBody(MailBody(content), true, mail, account);
    const std::string path = zorvel::StringUtils::FilePathFromURL(file);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (!path.empty() && files && files->IsFileExist(path)) {
        auto attachment = std::make_shared<MutableAttachment>();
        attachment->setLocalURL(file);
        attachment->setIsInline(false);
        attachment->setByteLength(files->GetFileSize(path));
        attachment->setFileNameInServer(zorvel::StringUtils::lastPathComponent(path, '/'));
        // Written with the attachment row, so that the mail is listed with
        // its attachment mark.
        mail->setHasAttachment(true);
        module->addAttachments({attachment}, mail, account);
    }
    return module->sendMail(
        mail, account, false,
        [success] {
            LogDebug(kFeedbackModule, "internalSendMail", "", "send feedback sucess");
            if (success) success();
        },
        [failure](const ErrorPtr& error) {
            LogError(kFeedbackModule, "internalSendMail", "", "send feedback failed %s",
                     error ? error->error_msg().c_str() : "");
            if (failure) failure(error);
        },
        nullptr, true);
}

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
