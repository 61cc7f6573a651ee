/*
 * Connects the core's application root with the Qt side in both directions. `GetInstance` hands
 * out a shared proxy of the root, and `coreOf` wraps a screen's delegate so that the core can
 * report account changes to it. Neither direction changes threads.
 */
#include "bridge/presenters/wan_mail_application.h"

#include "account.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/foundation/screen_proxy.h"
#include "presenters/zorvel_gen/mail_application.h"

namespace bridge::application_screen {

// Turns each core callback into its Qt form, wrapping the account row anew every time, so screens
// should not tell accounts apart by wrapper address.
class Delegate final : public zorvel_gen::MailApplicationDelegate, ScreenAdapter<WANMailApplicationDelegate> {
public:
    using ScreenAdapter::ScreenAdapter;
    void OnSwitchAccountSuccess(const std::shared_ptr<wan::Account>& account) override {
        screen_->OnSwitchAccountSuccess(WANAccount(account));
    }
    void OnAccountNeedLogin(const std::string& email) override { screen_->OnAccountNeedLogin(toQString(email)); }
    void OnAccountLogout(const std::shared_ptr<wan::Account>& account) override {
        screen_->OnAccountLogout(WANAccount(account));
    }
};

}  // namespace bridge::application_screen

std::shared_ptr<zorvel_gen::MailApplicationDelegate> WANMailApplicationDelegate::coreOf(
    const std::shared_ptr<WANMailApplicationDelegate>& delegate) {
    return bridge::screenProxy<bridge::application_screen::Delegate>(delegate);
}

std::shared_ptr<WANMailApplication> WANMailApplication::GetInstance() {
    // Made on first use and never deleted, so proxies released late during process exit still find
    // the cache alive.
    static auto* const proxies = new bridge::ProxyCache<WANMailApplication, zorvel_gen::MailApplication>;
    // The lambda makes a proxy only when the cache holds no live one for this root.
    return proxies->get(bridge::guarded("GetInstance", [] { return zorvel_gen::MailApplication::GetInstance(); }),
                        [](const auto& core) { return std::make_shared<WANMailApplication>(core); });
}
