// The module's operations besides dispatch: the interface's local
// operations, the folder-change notifications pages follow, the user's
// profile and the configuration flags.
#include <utility>
#include <vector>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "attendee.h"
#include "mail.h"
#include "src/mail/module/mail_module.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "src/skeleton/user/user_profile.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/module/contact_lookup.h"
#include "web_container/module/web_container_module.h"

namespace wan {

namespace {

// Folder types of the personal contacts a page may edit.
const std::vector<int32_t> kContactFolderTypes = {100, 104};

// The returned text is the member name under which a flag is stored and later dumped, so its exact
// spelling and case reach the reader of the JSON. A value outside the listed ones falls past the
// switch to "Default", and all such values share that one entry.
const char* configurationName(zorvel_gen::WebConfigurationKey key) {
    switch (key) {
        case zorvel_gen::WebConfigurationKey::HideSystemNotice: return "hideSystemNotice";
        case zorvel_gen::WebConfigurationKey::RecentAttachmentEnable: return "recentAttachmentEnable";
        case zorvel_gen::WebConfigurationKey::HideCreateButton: return "hideCreateButton";
        case zorvel_gen::WebConfigurationKey::MailGroupEditEnable: return "mailGroupEditEnable";
        case zorvel_gen::WebConfigurationKey::FavoriteEnable: return "favoriteEnable";
        case zorvel_gen::WebConfigurationKey::MutiSelectionEnable: return "mutiSelectionEnable";
        case zorvel_gen::WebConfigurationKey::ContactGroupEditEnable: return "ContactGroupEditEnable";
    }
    return "Default";
}

// Gives an empty string for a missing member, for one that is not a string and, as json11 yields
// null for it, for params that are no object at all. Callers therefore cannot tell absent from
// empty.
std::string textMember(const json11::Json& params, const char* name) {
    const json11::Json& value = params[name];
    return value.is_string() ? value.string_value() : std::string();
}

// Runs a look-up on the shared worker thread (inline when the platform gave
// no thread factory), so that the database is never read on "main".
void onWorker(std::function<void()> work) {
    if (auto thread = CommonAjaxUtil::GetThread(kCommonAjaxHandleThread)) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

}  // namespace

void WebContainerModule::RegisterLocalHandler(const std::shared_ptr<zorvel_gen::LocalOperationHandler>& handler) {
    // One handler is kept: a later registration replaces it, and null puts the module back to
    // answering requests without opening anything.
    localHandler_ = handler;
}

// Chooses the action by the request's method name, queues the work and then answers the page with
// an empty text without waiting for it. The answer says only that the request was taken, not that
// a mail or contact was found.
void WebContainerModule::handleLocalOperation(const RequestEntityPtr& entity,
                                              const std::shared_ptr<zorvel_gen::AjaxCallback>& callback) {
    // The callback is captured by value because the posted task may run after this method has
    // returned.
    auto answerPage = [callback] {
        postToMain([callback] {
            if (callback) callback->call(std::string());
        });
    };
    // Before the interface registered its handler there is nobody to open a
    // window, but the page still hears that its request ended.
    auto handler = localHandler_;
    // The tasks below capture this copy of the handler, so a registration made meanwhile does not
    // affect a request already started.
    if (!handler) return answerPage();

    std::string error;
    // The parse error is not examined: unreadable params become a null value, and its members then
    // read as empty text or false.
    const json11::Json params = json11::Json::parse(entity->params, error);
    const std::string& method = entity->method;
    auto account = account_;
    if (method == "ReplyMail" || method == "ForwardMail" || method == "ViewMail") {
        const std::string mailId = textMember(params, "mailId");
        // Only a JSON boolean counts: the string "true" or the number 1 leaves this false, and the
        // reply goes to the sender's handler call with replyAll off.
        const bool replyAll = params["replyAll"].is_bool() && params["replyAll"].bool_value();
        auto mails = CommonAjaxUtil::GetMailModule();
        // The mail is read on the worker and the window opened on "main", so the handler is never
        // called from the worker. When the mail module or the mail is missing the task ends
        // quietly, as the page's answer does not depend on it.
        onWorker([handler, account, mails, mailId, replyAll, method] {
            auto mail = mails ? mails->readMailWithItemID(account, mailId) : nullptr;
            if (!mail) return;
            postToMain([handler, mail, replyAll, method] {
                if (method == "ReplyMail") {
                    handler->ReplayMail(mail, replyAll);
                } else if (method == "ForwardMail") {
                    handler->ForwardMail(mail);
                } else {
                    handler->ViewMail(mail);
                }
            });
        });
    } else if (method == "WriteMail") {
        // The recipient is JSON text, URL-encoded, inside the JSON params, so it takes a second
        // decoding and parse: "%7B%22name%22%3A%22x%22%7D" becomes {"name":"x"}. Missing parts
        // give empty fields, and the compose window still opens.
        const json11::Json recipient =
            json11::Json::parse(zorvel::StringUtils::url_decode(textMember(params, "toRecipient")), error);
        auto attendee = std::make_shared<MutableAttendee>();
        attendee->setName(textMember(recipient, "name"));
        attendee->setEmail(textMember(recipient, "email"));
        postToMain([handler, attendee] { handler->WriteMail(attendee); });
    } else if (method == "EditContact") {
        const std::string itemID = textMember(params, "itemID");
        auto folders = CommonAjaxUtil::GetFolderModule();
        // The look-up is confined to the account's folders of types 100 and 104, so an item ID
        // found elsewhere is not offered for editing through this list. A missing folder module,
        // look-up or contact opens no window.
        onWorker([handler, account, folders, itemID] {
            auto lookup = GetContactLookup();
            if (!folders || !lookup) return;
            auto contact = lookup(itemID, folders->foldersWithTypes(account, kContactFolderTypes), account);
            if (!contact) return;
            postToMain([handler, contact] { handler->EditContact(contact); });
        });
    } else if (method == "AddContact") {
        postToMain([handler] { handler->AddContact(); });
    }
    // Also reached for a method name none of the branches knows, so such a request ends with the
    // same empty answer.
    answerPage();
}

// Must run once a shared_ptr owns the module, hence not in its constructor: before that
// weak_from_this() is empty and the observer would drop each notification. The weak capture keeps
// the notification center from holding the module alive.
void WebContainerModule::RegisterNotification() {
    auto center = NotificationCenter::defaultCenter();
    if (!center) return;
    std::weak_ptr<WebContainerModule> weak = weak_from_this();
    center_ = center;
    registration_ = center->addObserver(kContactFolderChangedNotification,
                                        [weak](const std::shared_ptr<Notification>& notification) {
                                            if (auto self = weak.lock()) self->HandleNotification(notification);
                                        });
}

bool WebContainerModule::ListensOnCurrentCenter() const {
    // Turns false once the default center is another object than the one registered with, which
    // tells a caller to register again. Two nulls compare equal, so it is true when neither center
    // exists.
    return center_.lock() == NotificationCenter::defaultCenter();
}

void WebContainerModule::HandleNotification(const std::shared_ptr<Notification>& notification) {
    if (!notification) return;
    const std::string text = json11::Json(notification->userInfo).dump();
    // A copy: a listener may add or remove listeners while it is told.
    std::vector<std::shared_ptr<zorvel_gen::WebModuleNotificationListener>> listeners;
    {
        std::lock_guard<std::mutex> lock(listenersMutex_);
        listeners.assign(listeners_.begin(), listeners_.end());
    }
    // The lock is released by now, so a listener can call back into the module without a deadlock.
    // One removed after the copy was taken may still get this call; the copy keeps it alive until
    // then.
    for (const auto& listener : listeners) listener->onNotification(notification->name, text);
}

void WebContainerModule::AddNotificationListener(
    const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener) {
    changeListenerOnMain(listener, true);
}

void WebContainerModule::RemoveNotificationListener(
    const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener) {
    changeListenerOnMain(listener, false);
}

// Both changes go through "main" and take effect when the posted task runs, not necessarily when
// the caller returns. The task holds the listener strongly but the module weakly, so a change
// queued for a module that has gone is dropped.
void WebContainerModule::changeListenerOnMain(
    const std::shared_ptr<zorvel_gen::WebModuleNotificationListener>& listener, bool add) {
    if (!listener) return;
    std::weak_ptr<WebContainerModule> weak = weak_from_this();
    postToMain([weak, listener, add] {
        auto self = weak.lock();
        if (!self) return;
        std::lock_guard<std::mutex> lock(self->listenersMutex_);
        if (add) {
            self->listeners_.insert(listener);
        } else {
            self->listeners_.erase(listener);
        }
    });
}

std::map<std::string, std::string> WebContainerModule::GetUserProfile() {
    json11::Json::array aliases;
    // The profile is a flat map of strings, so the list travels as JSON text: two aliases give
    // ["a", "b"], none gives [].
    for (const auto& alias : account_->aliasList()) aliases.emplace_back(alias);
    // Without a signed-in user for the account the page gets no department.
    std::string departmentId;
    auto users = SDKRoot::GetUserCache();
    auto user = users ? users->GetUser(account_->email(), false) : nullptr;
    if (auto profile = user ? user->userProfile() : nullptr) departmentId = profile->departmentID();
    // "email" is the master account and "loginEmail" the address used for the user look-up above;
    // the two may differ. "departmentId" is present even when it is empty.
    return {{"email", account_->masterAccount()},
            {"loginEmail", account_->email()},
            {"displayName", account_->nickname()},
            {"defaultSenderEmail", account_->defaultSender()},
            {"avatarAddr", account_->avatarID()},
            {"aliases", json11::Json(aliases).dump()},
            {"departmentId", departmentId}};
}

// The last value set for a key wins. A flag never set is absent from GetConfiguration's result
// rather than false.
void WebContainerModule::SetConfiguration(zorvel_gen::WebConfigurationKey key, bool value) {
    configuration_[configurationName(key)] = json11::Json(value);
}

std::string WebContainerModule::GetConfiguration() {
    // With nothing set the text is {}; after FavoriteEnable is set to true it is
    // {"favoriteEnable": true}.
    return json11::Json(json11::Json::object(configuration_.begin(), configuration_.end())).dump();
}

}  // namespace wan
