/*
 * Turns calls the core makes on its callback interfaces into calls on the Qt screen interfaces.
 * Each adapter implements one core interface over a screen object, `screen_`, and forwards every
 * call on the calling thread after converting texts and rows. The `coreOf` functions hand these
 * adapters out through `screenProxy`, typed as the core's interfaces, so callers need no core
 * header.
 */
#include "bridge/web_container/wan_web_callbacks.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/screen_proxy.h"
#include "web_container/zorvel_gen/company_contact_query.h"
#include "web_container/zorvel_gen/web_compose.h"
#include "web_container/zorvel_gen/web_container_module.h"

// Named: under unity builds an anonymous namespace is shared with other files.
namespace bridge::web_screen {

class AjaxAnswer final : public zorvel_gen::AjaxCallback, ScreenAdapter<WANAjaxCallback> {
public:
    using ScreenAdapter::ScreenAdapter;
    // The screen's code runs inside this call, so the core's thread goes on only when it returns.
    void call(const std::string& text) override { screen_->call(bridge::toQString(text)); }
};

class NumberAnswer final : public zorvel_gen::WebIntCallback, ScreenAdapter<WANWebIntCallback> {
public:
    using ScreenAdapter::ScreenAdapter;
    // Both integer types are 32 bits wide, so no value is narrowed here.
    void call(int32_t value) override { screen_->call(value); }
};

// Both calls are synchronous: whatever the screen does in `beforeSend` is finished before the core
// continues.
class ComposeDelegate final : public zorvel_gen::WebComposeDelegate, ScreenAdapter<WANWebComposeDelegate> {
public:
    using ScreenAdapter::ScreenAdapter;
    void beforeSend() override { screen_->beforeSend(); }
    void composeDone() override { screen_->composeDone(); }
};

class NotificationListener final : public zorvel_gen::WebModuleNotificationListener,
                                   ScreenAdapter<WANWebModuleNotificationListener> {
public:
    using ScreenAdapter::ScreenAdapter;
    // Names are not filtered here; a listener compares `name` itself.
    void onNotification(const std::string& name, const std::string& msg) override {
        screen_->onNotification(bridge::toQString(name), bridge::toQString(msg));
    }
};

// The wrappers passed on are temporaries that end with the forwarding statement, so a screen that
// needs a row later copies the wrapper and does not keep the reference. A new local operation
// needs both a method on `WANLocalOperationHandler` and a forwarding override here.
class LocalOperations final : public zorvel_gen::LocalOperationHandler, ScreenAdapter<WANLocalOperationHandler> {
public:
    using ScreenAdapter::ScreenAdapter;
    void ReplayMail(const std::shared_ptr<wan::Mail>& mail, bool replyAll) override {
        screen_->ReplayMail(WANMail(mail), replyAll);
    }
    void ForwardMail(const std::shared_ptr<wan::Mail>& mail) override { screen_->ForwardMail(WANMail(mail)); }
    void WriteMail(const std::shared_ptr<wan::Attendee>& attendee) override {
        screen_->WriteMail(WANAttendee(attendee));
    }
    void ViewMail(const std::shared_ptr<wan::Mail>& mail) override { screen_->ViewMail(WANMail(mail)); }
    void EditContact(const std::shared_ptr<wan::Contact>& contact) override {
        screen_->EditContact(WANContact(contact));
    }
    void AddContact() override { screen_->AddContact(); }
    void CreateContact() override { screen_->CreateContact(); }
};

}  // namespace bridge::web_screen

// Naming the adapter type here is what selects the conversion; the caller sees just the core
// interface.
std::shared_ptr<zorvel_gen::AjaxCallback> WANAjaxCallback::coreOf(const std::shared_ptr<WANAjaxCallback>& callback) {
    return bridge::screenProxy<bridge::web_screen::AjaxAnswer>(callback);
}

std::shared_ptr<zorvel_gen::WebIntCallback> WANWebIntCallback::coreOf(
    const std::shared_ptr<WANWebIntCallback>& callback) {
    return bridge::screenProxy<bridge::web_screen::NumberAnswer>(callback);
}

std::shared_ptr<zorvel_gen::WebComposeDelegate> WANWebComposeDelegate::coreOf(
    const std::shared_ptr<WANWebComposeDelegate>& delegate) {
    return bridge::screenProxy<bridge::web_screen::ComposeDelegate>(delegate);
}

std::shared_ptr<zorvel_gen::WebModuleNotificationListener> WANWebModuleNotificationListener::coreOf(
    const std::shared_ptr<WANWebModuleNotificationListener>& listener) {
    return bridge::screenProxy<bridge::web_screen::NotificationListener>(listener);
}

std::shared_ptr<zorvel_gen::LocalOperationHandler> WANLocalOperationHandler::coreOf(
    const std::shared_ptr<WANLocalOperationHandler>& handler) {
    return bridge::screenProxy<bridge::web_screen::LocalOperations>(handler);
}
