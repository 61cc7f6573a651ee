// The web-container module of one account: the entry through which the
// service's web pages, shown in the desktop client, call the core.
//
// Every request takes exactly one road, tested in this order: a local
// operation the desktop interface carries out (six (module, method) pairs),
// a handler of the module's handler table, or else the web mail's open API,
// which gets the open-API route the page's method text names (with or
// without its leading "/"); a plain word names none and is answered "not
// available", any other text "invalid open-API path", and neither leaves.
// A handler row whose kit this build does not carry yet sends a method that
// names a route to the open API too while the network is reachable, and
// answers "not available" only offline or for a plain word. Every request
// is answered: the page's
// callback gets one text per answer (handlers of live lists answer once per
// event).
//
// Threads: requests, `RegisterLocalHandler`, the configuration and the
// profile are called on the interface's main thread. Handler answers reach
// the callback on whatever thread the handler answers; the open API's and
// the local operations' answers come on "main". Answer functions hold the
// module weakly. Modules live in a process-wide registry until the process
// ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/event/notification_center.h"
#include "web_container/handler/ajax_handler_factory.h"
#include "web_container/zorvel_gen/web_container_module.h"

namespace wan {

class WebContainerModule final : public zorvel_gen::WebContainerModule,
                                 public std::enable_shared_from_this<WebContainerModule> {
public:
    // One page request while it is dispatched and answered.
    struct RequestEntity {
        int64_t start = 0;  // milliseconds since 1970
        std::string module;
        std::string method;
        std::string params;
    };
    using RequestEntityPtr = std::shared_ptr<const RequestEntity>;

    // The answer of a fallback whose method text is neither an open-API
    // route nor a plain word.
    static constexpr const char* kInvalidPath = "invalid open-API path";
    // The answer of a fallback without a service connection for the account.
    static constexpr const char* kNoConnection = "no service connection";

    // A module outside the registry (tests, the registry itself): its table
    // filled, its default configuration set, registered for notifications.
    static std::shared_ptr<WebContainerModule> Create(const std::shared_ptr<Account>& account);
    ~WebContainerModule() override;

    // Whether the module listens on the notification centre of the SDK as
    // it is loaded now (both none also counts).
    bool ListensOnCurrentCenter() const;

    // zorvel_gen::WebContainerModule
    void ajaxRequest(const std::shared_ptr<Account>& account, const std::string& module, const std::string& method,
                     const std::string& params, const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override;
    void invokeRequest(const std::string& module, const std::string& method, const std::string& params,
                       const std::string& identifier,
                       const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) override;
    void unregisterModel(const std::string& module, const std::string& method,
                         const std::string& identifier) override;
    std::map<std::string, std::string> GetUserProfile() override;
    void SetConfiguration(zorvel_gen::WebConfigurationKey key, bool value) override;
    std::string GetConfiguration() override;
    void AddNotificationListener(
        const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener) override;
    void RemoveNotificationListener(
        const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener) override;
    void RegisterLocalHandler(const std::shared_ptr<zorvel_gen::LocalOperationHandler>& handler) override;

    // The dispatch of one request of type 0 or 1.
    void ajaxRequest(const std::shared_ptr<Account>& account, int32_t type, const std::string& module,
                     const std::string& method, const std::string& params, const std::string& identifier,
                     const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);

    // Whether (module, method) is one of the interface's local operations
    // (exact, case-sensitive).
    static bool IsLocalOperation(const std::string& module, const std::string& method);

    // Called with each "ContactFolderChangedNotification"; tells every
    // listener on the posting thread.
    void HandleNotification(const std::shared_ptr<Notification>& notification);

    const std::shared_ptr<Account>& account() const { return account_; }
    const std::shared_ptr<AjaxHandlerFactory>& handlers() const { return handlers_; }

private:
    explicit WebContainerModule(std::shared_ptr<Account> account);

    void handleLocalOperation(const RequestEntityPtr& entity,
                              const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);
    void sendToOpenApi(const std::shared_ptr<Account>& account, const RequestEntityPtr& entity,
                       const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);
    AjaxAnswer answerFunction(const RequestEntityPtr& entity,
                              const std::shared_ptr<zorvel_gen::AjaxCallback>& callback);
    void RegisterNotification();
    // Listeners change only on "main", in the order asked.
    void changeListenerOnMain(const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener,
                              bool add);

    // Declared in this order: the table is made from the account.
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<AjaxHandlerFactory> handlers_;
    std::unordered_map<std::string, json11::Json> configuration_;

    // Changed on "main", read on whatever thread posts a notification.
    std::mutex listenersMutex_;
    std::unordered_set<std::shared_ptr<zorvel_gen::WebModuleNotificationListener>> listeners_;

    NotificationCenter::RegistrationPtr registration_;
    // The centre the module listens on: a module of an SDK loaded before
    // the present one (a sign-out and a new sign-in) hears nothing more.
    std::weak_ptr<NotificationCenter> center_;
    std::shared_ptr<zorvel_gen::LocalOperationHandler> localHandler_;
};

}  // namespace wan
