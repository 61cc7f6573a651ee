// The page of the login's web step as the login window sees it: the
// provider's sign-in page in a web view, watched for the redirect that ends
// the sign-in. The login window has no web engine; the program hands it a
// maker of pages over the engine (`KVMLoginWindowController::Hooks::webPage`),
// and without one the step only says that it cannot show the page.
//
// GUI thread only. The listener's calls come on that thread, from inside
// the page's own navigation handling.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QWidget;

class KVMLoginWebPage {
public:
    // What the page found.
    struct Listener {
        // A single-sign-on back redirect with a non-empty "SSO_TOKEN".
        std::function<void(const QString& token)> ssoToken;
        // A two-factor callback with a non-empty "auth_code".
        std::function<void(const QString& code)> authCode;
        // The OAuth callback, as the absolute address the provider sent.
        std::function<void(const QString& url)> oauthCallback;
        // A page finished loading (successfully or not).
        std::function<void()> loaded;
    };
    using Maker = std::function<std::unique_ptr<KVMLoginWebPage>(Listener listener, QWidget* parent)>;

    virtual ~KVMLoginWebPage() = default;
    // The view to show; owned by the page.
    virtual QWidget* widget() = 0;
    // The organisation's single-sign-on page under `ssoBase` (the "sso"
    // base address of the account's configuration).
    virtual void loadLoginPage(const QString& ssoBase, const QString& email) = 0;
    // The two-factor verification page under `baseUrl`.
    virtual void loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email) = 0;
    // The OAuth authorisation page the core chose.
    virtual void loadOAuth2Page(const QString& url, const QString& email) = 0;
};
