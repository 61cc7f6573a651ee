#include "web_container/compose/web_compose.h"

#include <utility>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "compose_signature.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/open_api_path.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "web_container/cache/company_contact_query_impl.h"
#include "web_container/handler/attachment_hand_over.h"
#include "web_container/handlers/signature_handlers.h"
#include "web_container/startup/web_startup_impl.h"

namespace wan {

namespace {

constexpr const char* kWebComposeModule = "WebCompose";
constexpr const char* kCommonMethod = "callCommonMethod";

std::shared_ptr<Account> signedInAccount(const std::string& email) {
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    auto accounts = entrance ? entrance->GetAccountModule() : nullptr;
    if (!accounts) return nullptr;
    for (const auto& account : accounts->getAllAccounts()) {
        if (account && account->email() == email) return account;
    }
    return nullptr;
}

// A list over the process's file module and a fresh preview service, with
// no owner and stale loads dropped.
std::shared_ptr<zorvel_gen::AttachmentsUI> makeList(const std::shared_ptr<Account>& account) {
    return zorvel_gen::AttachmentsUI::CreateInstance(account);
}

// Without a reachability service the network counts as reachable, as it
// does before the service's first report.
bool networkReachable() {
    auto reachability = zorvel_gen::NetworkTools::networkReachability();
    return !reachability || reachability->isReachable();
}

void answer(const std::shared_ptr<zorvel_gen::AjaxCallback>& callback, const std::string& text) {
    if (callback) callback->call(text);
}

}  // namespace

std::shared_ptr<WebCompose> WebCompose::Create(const std::string& email, int32_t type) {
    std::shared_ptr<WebCompose> compose(new WebCompose(email, type));
    compose->account_ = signedInAccount(email);
    if (!compose->account_) {
        LogWarning(kWebComposeModule, "GetWebCompose", "", "no signed-in account for the address");
        return compose;
    }
    compose->attachmentManager_ = makeList(compose->account_);
    compose->handlerFactory_ = std::make_shared<AjaxHandlerFactory>(compose->account_);
    compose->handlerFactory_->RegisterAllHandlers();
    auto startup = WebStartupImpl::ForEmail(email);
    compose->recipientResults_ = std::dynamic_pointer_cast<CompanyContactQueryImpl>(startup->companyContactQuery());
    return compose;
}

void WebCompose::AddDelegate(const std::shared_ptr<zorvel_gen::WebComposeDelegate>& delegate) {
    delegate_ = delegate;
}

void WebCompose::setSignatureEditing(bool editing) {
    if (editing && !signatureAttachmentManager_ && account_) signatureAttachmentManager_ = makeList(account_);
    signatureEditing_ = editing;
}

std::map<std::string, std::string> WebCompose::GetUserProfile() {
    if (!account_) return {};
    // The row as it is now: the nickname or sender may have changed since
    // the object was made.
    auto current = signedInAccount(email_);
    const Account& row = current ? *current : *account_;
    json11::Json::array aliases;
    for (const auto& alias : row.aliasList()) aliases.emplace_back(alias);
    return {{"email", row.masterAccount()},
            {"loginEmail", row.email()},
            {"displayName", row.nickname()},
            {"defaultSenderEmail", row.defaultSender()},
            {"avatarAddr", row.avatarID()},
            {"aliases", json11::Json(aliases).dump()}};
}

std::string WebCompose::failureText(int32_t code, const std::string& message) {
    return json11::Json(json11::Json::object{{"code", code}, {"msg", message}}).dump();
}

void WebCompose::AjaxRequest(const std::string& module, const std::string& method, const std::string& data,
                             const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    // The data carries bodies, signatures and recipients: it stays out of
    // the log.
    LogInfo(kWebComposeModule, "AjaxRequest", "", "module = %s, method = %s", LogSafeText(module).c_str(),
            LogSafeText(method).c_str());
    if (!account_) {
        answer(callback, failureText(kRefusedCode, kNoAccount));
        return;
    }
    const AjaxHandlerPtr handler = handlerFactory_->GetHandler(module, method);
    if (!handler) {
        DirectCallWebmail(module, method, data, callback);
        return;
    }
    prepareHandler(method, handler);
    if (method == kCommonMethod || !networkReachable()) {
        answerLocally(handler, method, data, callback);
    } else {
        DirectCallWebmail(module, method, data, callback);
    }
}

void WebCompose::prepareHandler(const std::string& method, const AjaxHandlerPtr& handler) {
    if (method == "saveMimeItem") {
        if (delegate_) delegate_->beforeSend();
        if (auto handOver = std::dynamic_pointer_cast<AttachmentHandOver>(handler)) {
            handOver->AddAttachments(attachmentManager_->GenerateDataModel());
        }
        if (auto handOver = std::dynamic_pointer_cast<ComposeDelegateHandOver>(handler)) {
            handOver->SetComposeDelegate(delegate_);
        }
    } else if (method == "getSignature") {
        if (auto reader = std::dynamic_pointer_cast<GetSignatureHandler>(handler)) {
            reader->SetSignatureDelegate(weak_from_this());
        }
    } else if (method == "saveSignature") {
        if (auto handOver = std::dynamic_pointer_cast<AttachmentHandOver>(handler)) {
            // Before signature editing there is no signature list, so the
            // save sends no rows (nor those of an earlier save).
            handOver->AddAttachments(signatureAttachmentManager_ ? signatureAttachmentManager_->GenerateDataModel()
                                                                 : AttachmentHandOver::Rows());
        }
    }
}

void WebCompose::answerLocally(const AjaxHandlerPtr& handler, const std::string& method, const std::string& data,
                               const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    // Data that is not JSON reaches the handler as null.
    std::string error;
    const json11::Json params = json11::Json::parse(data, error);
    handler->InterpectAjax(method, params, [callback](const json11::Json& value) { answer(callback, value.dump()); });
}

void WebCompose::DirectCallWebmail(const std::string& module, const std::string& method, const std::string& data,
                                   const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    // Both texts come from the page and become the path of a request that
    // carries the user's token: nothing but one open-API route may result.
    if (!IsOpenApiWord(module) || !IsOpenApiWord(method)) {
        LogWarning(kWebComposeModule, "DirectCallWebmail", "", "refused module = %s, method = %s", LogSafeText(module).c_str(),
                   LogSafeText(method).c_str());
        answer(callback, failureText(kRefusedCode, kInvalidPath));
        return;
    }
    const std::string path = std::string(kOpenApiRoutePrefix) + module + "/" + method + ".txt";
    LogWarning(kWebComposeModule, "DirectCallWebmail", "", "path = %s", path.c_str());
    auto client = RPCClientFactory::sharedInstance()->get_client(email_);
    if (!client) {
        answer(callback, failureText(kNoConnectionCode, kNoConnection));
        return;
    }
    auto request = std::make_shared<RPCWebProxyRequest>("", path, data);
    std::weak_ptr<WebCompose> weak = weak_from_this();
    request->onSuccess = [weak, callback, module, method](const std::string& body) {
        const std::string text = RPCWebResponse(body, false).text;
        auto self = weak.lock();
        if (self && self->recipientResults_ && module == "recipient") {
            // The body as it came: the client delivers only bodies that
            // parse, and turning escaped quotes back into quotes may break
            // the JSON the cache reads.
            if (method == "getRecentRecipientList") self->recipientResults_->OnRecentRecipientsLoad(body);
            if (method == "getRecipientResolveData") self->recipientResults_->OnRecipientSearchFinish(body);
        }
        answer(callback, text);
    };
    request->onFailure = [callback](int32_t code, const std::string& message) {
        LogWarning(kWebComposeModule, "Webmail Response", "", "response error code = %d, msg = %s", static_cast<int>(code),
                   LogSafeText(message).c_str());
        postToMain([callback, text = failureText(code, message)] { answer(callback, text); });
    };
    client->sendWebmail(request);
}

void WebCompose::OnSignatureLoaded(const std::shared_ptr<ComposeSignature>& row) {
    if (!row || !row->hasAttachments()) return;
    auto& list = signatureEditing_ && signatureAttachmentManager_ ? signatureAttachmentManager_ : attachmentManager_;
    if (!list) return;
    // A signature's images are inline rows of the signature row.
    list->LoadAttachments(static_cast<int64_t>(row->rid()), kSignatureParentType, row->itemID(),
                          zorvel_gen::AttachmentType::Inline);
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<WebCompose> WebCompose::GetWebCompose(const std::string& email, int32_t type) {
    return wan::WebCompose::Create(email, type);
}

}  // namespace zorvel_gen
