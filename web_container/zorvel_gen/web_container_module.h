// The interfaces between the web container and the desktop interface that
// hosts the service's web pages: the per-account module the pages call, the
// interface's handler of local operations (windows only it can open) and the
// listeners of the notifications pages follow.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "web_container/zorvel_gen/ajax_callback.h"

namespace wan {
class Account;
class Attendee;
class Contact;
class Mail;
class User;
}  // namespace wan

namespace zorvel_gen {

// The configuration flags pages read; any other value names "Default".
enum class WebConfigurationKey : int32_t {
    HideSystemNotice = 0,
    RecentAttachmentEnable = 1,
    HideCreateButton = 2,
    MailGroupEditEnable = 3,
    FavoriteEnable = 4,
    MutiSelectionEnable = 5,
    ContactGroupEditEnable = 6,
};

// Implemented by the desktop interface; always called on "main".
class LocalOperationHandler {
public:
    virtual ~LocalOperationHandler() = default;
    virtual void ReplayMail(const std::shared_ptr<wan::Mail>& mail, bool replyAll) = 0;
    virtual void ForwardMail(const std::shared_ptr<wan::Mail>& mail) = 0;
    virtual void WriteMail(const std::shared_ptr<wan::Attendee>& attendee) = 0;
    virtual void ViewMail(const std::shared_ptr<wan::Mail>& mail) = 0;
    virtual void EditContact(const std::shared_ptr<wan::Contact>& contact) = 0;
    virtual void AddContact() = 0;
    // Never called by the module.
    virtual void CreateContact() = 0;
};

// Implemented by the desktop interface; called on the thread that posted
// the notification.
class WebModuleNotificationListener {
public:
    virtual ~WebModuleNotificationListener() = default;
    virtual void onNotification(const std::string& name, const std::string& msg) = 0;
};

class WebContainerModule {
public:
    virtual ~WebContainerModule() = default;

    // The module of the account (by its e-mail address), made on first use
    // and kept until the process ends; any thread.
    static std::shared_ptr<WebContainerModule> webContainerModule(const std::shared_ptr<wan::Account>& account);
    // The same for the account of a signed-in user; empty without one.
    static std::shared_ptr<WebContainerModule> webContainerModuleForUser(const std::shared_ptr<wan::User>& user);

    // A page request (type 0). Without an account the module's own serves.
    virtual void ajaxRequest(const std::shared_ptr<wan::Account>& account, const std::string& module,
                             const std::string& method, const std::string& params,
                             const std::shared_ptr<AjaxCallback>& callback) = 0;
    // A registered request (type 1) on the module's account; it may answer
    // once per event until `unregisterModel` names the same identifier.
    virtual void invokeRequest(const std::string& module, const std::string& method, const std::string& params,
                               const std::string& identifier, const std::shared_ptr<AjaxCallback>& callback) = 0;
    virtual void unregisterModel(const std::string& module, const std::string& method,
                                 const std::string& identifier) = 0;
    virtual std::map<std::string, std::string> GetUserProfile() = 0;
    virtual void SetConfiguration(WebConfigurationKey key, bool value) = 0;
    // The flags as one JSON object text, members in byte order.
    virtual std::string GetConfiguration() = 0;
    virtual void AddNotificationListener(const std::shared_ptr<WebModuleNotificationListener>& listener) = 0;
    virtual void RemoveNotificationListener(const std::shared_ptr<WebModuleNotificationListener>& listener) = 0;
    virtual void RegisterLocalHandler(const std::shared_ptr<LocalOperationHandler>& handler) = 0;
};

}  // namespace zorvel_gen
