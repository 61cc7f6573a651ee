// The module's registry and its dispatch: the three roads of a page request
// and the answer functions that carry each answer to the page.
#include "web_container/module/web_container_module.h"

#include <chrono>
#include <optional>
#include <utility>

#include "account.h"
#include "driver/error/error.h"
#include "driver/rpc/i_rpc_client.h"
#include "driver/rpc/open_api_path.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_web_proxy_request.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/network_reachability.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/user/user.h"
#include "web_container/handler/ajax_text_answer.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/handler/unavailable_handlers.h"
#include "web_container/util/address_registry.h"

namespace wan {

namespace {

constexpr const char* kWebContainerModuleModule = "WebContainerModule";

int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int elapsedMs(const WebContainerModule::RequestEntity& entity) { return static_cast<int>(nowMs() - entity.start); }

// The request's module and method name the log line's module and point; a
// page chose them, so they are made safe for one line first.
void logCost(const WebContainerModule::RequestEntity& entity) {
    LogWarning(LogSafeText(entity.module), LogSafeText(entity.method), "", "cost %dms", elapsedMs(entity));
}

void logFailure(const WebContainerModule::RequestEntity& entity, const ErrorPtr& error) {
    LogWarning(LogSafeText(entity.module), LogSafeText(entity.method), "", "cost %dms error: %s (%d)",
               elapsedMs(entity), LogSafeText(error->error_msg()).c_str(), static_cast<int>(error->error_code()));
}

// Without a reachability service nothing says the network is down; the
// request then fails on its own if it is.
bool openApiReachable() {
    auto reachability = zorvel_gen::NetworkTools::networkReachability();
    return !reachability || reachability->isReachable();
}

}  // namespace

WebContainerModule::WebContainerModule(std::shared_ptr<Account> account)
    : account_(std::move(account)), handlers_(std::make_shared<AjaxHandlerFactory>(account_)) {
    handlers_->RegisterAllHandlers();
    SetConfiguration(zorvel_gen::WebConfigurationKey::HideSystemNotice, true);
    for (int32_t key = 1; key <= 6; ++key) SetConfiguration(static_cast<zorvel_gen::WebConfigurationKey>(key), false);
}

std::shared_ptr<WebContainerModule> WebContainerModule::Create(const std::shared_ptr<Account>& account) {
    std::shared_ptr<WebContainerModule> module(new WebContainerModule(account));
    // After construction: the observer holds the module weakly.
    module->RegisterNotification();
    return module;
}

WebContainerModule::~WebContainerModule() {
    if (!registration_) return;
    if (auto center = NotificationCenter::defaultCenter()) center->removeObserver(registration_);
}

bool WebContainerModule::IsLocalOperation(const std::string& module, const std::string& method) {
    if (module == "Mail") {
        return method == "ReplyMail" || method == "ForwardMail" || method == "ViewMail" || method == "WriteMail";
    }
    return module == "Contact" && (method == "EditContact" || method == "AddContact");
}

void WebContainerModule::ajaxRequest(const std::shared_ptr<Account>& account, const std::string& module,
                                     const std::string& method, const std::string& params,
                                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    ajaxRequest(account, 0, module, method, params, std::string(), callback);
}

void WebContainerModule::invokeRequest(const std::string& module, const std::string& method,
                                       const std::string& params, const std::string& identifier,
                                       const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    ajaxRequest(account_, 1, module, method, params, identifier, callback);
}

void WebContainerModule::unregisterModel(const std::string& module, const std::string& method,
                                         const std::string& identifier) {
    if (const auto& handler = handlers_->GetHandler(module, method)) handler->unregisterModel(identifier);
}

void WebContainerModule::ajaxRequest(const std::shared_ptr<Account>& account, int32_t type,
                                     const std::string& module, const std::string& method,
                                     const std::string& params, const std::string& identifier,
                                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    auto entity = std::make_shared<RequestEntity>(RequestEntity{nowMs(), module, method, params});
    if (IsLocalOperation(module, method)) {
        handleLocalOperation(entity, callback);
        return;
    }
    std::string error;
    const json11::Json parameters = json11::Json::parse(params, error);
    const auto& handler = handlers_->GetHandler(module, method);
    if (!handler || !handler->AcceptRequest(parameters)) {
        LogWarning(kWebContainerModuleModule, "AjaxRequest", "", "No handler found");
        // A request without an account is sent in the module's own.
        sendToOpenApi(account ? account : account_, entity, callback);
        return;
    }
    // A row whose kit this build does not carry yet keeps the road the page
    // would take without it: the service's own route, while it can be reached.
    if (std::dynamic_pointer_cast<UnavailableKitHandler>(handler) && OpenApiRouteOfMethod(method) &&
        openApiReachable()) {
        sendToOpenApi(account ? account : account_, entity, callback);
        return;
    }
    if (type == 1 && handler->IsEventRequest(type, parameters)) {
        const json11::Json& event = parameters["quib_event"];
        handler->InterpectAjax(type, method, parameters, event.is_string() ? event.string_value() : std::string(),
                               identifier, answerFunction(entity, callback));
    } else {
        handler->InterpectAjax(method, parameters, answerFunction(entity, callback));
    }
}

AjaxAnswer WebContainerModule::answerFunction(const RequestEntityPtr& entity,
                                              const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    std::weak_ptr<WebContainerModule> weak = weak_from_this();
    // Takes text as well, for handlers that write their answer's text.
    return AjaxTextAnswer{[weak, entity, callback](const std::string& text) {
        if (callback) callback->call(text);
        if (weak.lock()) logCost(*entity);
    }};
}

void WebContainerModule::sendToOpenApi(const std::shared_ptr<Account>& account, const RequestEntityPtr& entity,
                                       const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    // The method text becomes the request's path and the request carries the
    // user's token: only the open API may be reached, nothing a page makes up.
    const std::optional<std::string> route = OpenApiRouteOfMethod(entity->method);
    if (!route) {
        LogWarning(kWebContainerModuleModule, "AjaxRequest", "", "refused path %s", LogSafePath(entity->method).c_str());
        // A plain word names a request the open API does not serve.
        if (callback) {
            callback->call(IsOpenApiWord(entity->method) ? CommonAjaxUtil::NotAvailableResult(entity->method).dump()
                                                         : std::string(kInvalidPath));
        }
        return;
    }
    auto client = account ? RPCClientFactory::sharedInstance()->get_client(account->email()) : nullptr;
    if (!client) {
        if (callback) callback->call(kNoConnection);
        return;
    }
    std::weak_ptr<WebContainerModule> weak = weak_from_this();
    auto request = std::make_shared<RPCWebProxyRequest>(entity->module, *route, entity->params);
    request->onSuccess = [weak, entity, callback](const std::string& body) {
        postToMain([weak, entity, callback, body] {
            if (callback) callback->call(body);
            if (weak.lock()) logCost(*entity);
        });
    };
    request->onFailure = [weak, entity, callback](int32_t code, const std::string& message) {
        postToMain([weak, entity, callback, code, message] {
            if (callback) callback->call(message);
            if (weak.lock()) logFailure(*entity, std::make_shared<Error>(code, message, true));
        });
    };
    client->sendWebmail(request);
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<WebContainerModule> WebContainerModule::webContainerModule(
    const std::shared_ptr<wan::Account>& account) {
    if (!account) return nullptr;
    // One module per address for as long as the SDK stays loaded; a module
    // left from before the SDK was loaded again is replaced.
    return wan::AddressRegistry<wan::WebContainerModule>::shared().GetOrRenew(
        account->email(), [](const wan::WebContainerModule& m) { return m.ListensOnCurrentCenter(); },
        [&] { return wan::WebContainerModule::Create(account); });
}

std::shared_ptr<WebContainerModule> WebContainerModule::webContainerModuleForUser(
    const std::shared_ptr<wan::User>& user) {
    return user ? webContainerModule(user->account()) : nullptr;
}

}  // namespace zorvel_gen
