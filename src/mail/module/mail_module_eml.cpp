// EML files through the EML convert service of the account's protocol, and
// the pass-through of web-mail open-API requests. Every operation answers
// exactly once: without a service (or a refused path) it fails at once.
#include <utility>

#include "account.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/open_api_path.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"
#include "src/mail/eml/eml_convert_service.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/module_answer.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

namespace {

// Turns stored mail into EML and EML into mail through the convert service that fits the account's
// protocol, and relays web-mail requests over the account's RPC client. The four EML operations
// share one path: wrap the caller's functions in a ModuleAnswer, find the service through
// emlServiceOrFail, then start the work and return the service's cancel handle, or null when no
// service was found. The relay differs: it has one text callback for both outcomes and returns no
// handle.
constexpr const char* kTaskByTypePath = "quenrak/openapi/task/getTaskByType.txt?";

// An open-API route of the web mail with its query, if any: nothing
// outside the open API may be reached in the account's name.
bool isOpenApiPath(const std::string& path) { return IsOpenApiRoute(std::string_view(path).substr(0, path.find('?'))); }

// The caller's mail function, answered once on "main".
EmlMailSuccess mailAnswer(const std::shared_ptr<ModuleAnswer>& answer,
                          std::function<void(const std::shared_ptr<Mail>&)> success) {
    // Succeed() marks the shared answer as used, so a later result or failure for the same
    // operation finds it taken. The mail itself travels in a separate post, because the answer was
    // made with an empty success function and could not carry an argument. The test must stay
    // ahead of Succeed(), or a second result would post the mail again.
    return [answer, success = std::move(success)](const std::shared_ptr<Mail>& mail) {
        if (answer->answered()) return;
        answer->Succeed();
        if (success) postToMain([success, mail] { success(mail); });
    };
}

}  // namespace

// Null comes back for a missing account, for a protocol without a factory, and when the factory
// itself yields nothing, so callers need one null test.
std::shared_ptr<EmlConvertService> MailModule::GetEmlConvertService(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    auto factory = emlConvertServiceFactory(account->emailProtocolType());
    return factory ? factory->CreateService(account) : nullptr;
}

// On null the answer has already been failed here, so a caller just returns and must not report
// again. The log line writes -1 as the protocol when there is no account.
std::shared_ptr<EmlConvertService> MailModule::emlServiceOrFail(const std::shared_ptr<Account>& account,
                                                                const char* point,
                                                                const std::shared_ptr<ModuleAnswer>& answer) {
    auto service = GetEmlConvertService(account);
    if (!service) {
        LogError(kModule, point, "", "eml convert service not found for protocol(%d)",
                 account ? account->emailProtocolType() : -1);
        answer->Fail(kUnsupportedCode, "eml convert service not found");
    }
    return service;
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::importAttachmentEML(
    const std::shared_ptr<Account>& account, const std::string& attachmentName, const std::string& attachmentId,
    const std::string& mailId, std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    info("importAttachmentEML called");
    // The success slot stays empty because the caller's function takes a Mail; mailAnswer delivers
    // it instead.
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto service = emlServiceOrFail(account, "importAttachmentEML", answer);
    if (!service) return nullptr;
    // The service takes the mail id first and the attachment name last, the reverse of this
    // method's parameters. All three are strings, so a mix-up would still compile.
    return service->ImportEmlFromAttachment(mailId, attachmentId, attachmentName, mailAnswer(answer, std::move(success)),
                                            answer->failureFunction());
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::importFileEML(
    const std::shared_ptr<Account>& account, const std::string& filePath,
    std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    info("importFileEML called filePath " + filePath);
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto service = emlServiceOrFail(account, "importFileEML", answer);
    if (!service) return nullptr;
    return service->ImportEmlFromFile(filePath, mailAnswer(answer, std::move(success)), answer->failureFunction());
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::saveEmlAsTempFile(
    const std::string& itemId, const std::shared_ptr<Account>& account,
    std::function<void(const std::shared_ptr<Mail>&)> success, MailFailure failure) {
    info("saveEmlAsTempFile called");
    auto answer = ModuleAnswer::Make(nullptr, std::move(failure));
    auto service = emlServiceOrFail(account, "saveEmlAsTempFile", answer);
    if (!service) return nullptr;
    return service->ForwardAsEml(itemId, mailAnswer(answer, std::move(success)), answer->failureFunction());
}

std::shared_ptr<zorvel_gen::ICancel> MailModule::exportMail(
    const std::string& directory, const std::string& fileName, const std::string& itemId,
    const std::shared_ptr<Account>& account, std::function<void()> success, MailFailure failure,
    const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    // Here success takes no argument, so the answer can hold it directly and mailAnswer is not
    // needed.
    auto answer = ModuleAnswer::Make(std::move(success), std::move(failure));
    auto service = emlServiceOrFail(account, "exportMail", answer);
    if (!service) return nullptr;
    return service->ExportMailAsEml(directory, fileName, itemId, answer->successFunction(), answer->failureFunction(),
                                    progress);
}

void MailModule::passThroughAjaxRequest(const std::string& path, const std::shared_ptr<Account>& account,
                                        const std::shared_ptr<zorvel_gen::MailModuleCallback>& callback) {
    auto answer = [callback](const std::string& text) {
        // Always by a post of its own, even from "main".
        postToMain([callback, text] {
            if (callback) callback->call(text);
        });
    };
    // The path comes from web pages: only the web mail's open API may be
    // reached in the account's name.
    auto client = account ? RPCClientFactory::sharedInstance()->get_client(account->email()) : nullptr;
    // A null account leads to a null client, so it ends here together with a refused path. The
    // caller's callback still hears of it, as the text kPathRefused.
    if (!isOpenApiPath(path) || !client) {
        LogWarning(kModule, "passThroughAjaxRequest", "", "request not sent");
        return answer(kPathRefused);
    }
    auto request = std::make_shared<RPCWebProxyRequest>("", path, "");
    request->onSuccess = [answer](const std::string& body) { answer(body); };
    // The error code is dropped and the message goes down the same callback as a reply body, so
    // the receiver has to tell them apart by the text.
    request->onFailure = [answer](int32_t, const std::string& message) { answer(message); };
    client->sendWebmail(request);
}

void MailModule::getTaskByType(const std::shared_ptr<Account>& account,
                               const std::shared_ptr<zorvel_gen::MailModuleCallback>& callback) {
    // The constant path takes the same route check as one from a page; its trailing question mark
    // is cut off before that check but is still sent.
    passThroughAjaxRequest(kTaskByTypePath, account, callback);
}

}  // namespace wan
