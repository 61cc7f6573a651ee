// The login web step's page over the web engine: the provider's sign-in page
// in a view of its own, on an off-the-record profile made for this page (so
// each sign-in starts without the provider's cookies and leaves none
// behind), with no bridge object (a page of the web gets none, the page
// policy's "other" view). Every navigation goes through the login's
// navigation policy, before any request is sent; a request interceptor
// refuses the back host as well, for every frame and resource, and the
// OAuth scheme's handler refuses whatever reaches it. Pages that ask for a
// new window have their address opened in the desktop's browser; feature
// permissions are denied.
//
// GUI thread only. The listener's calls run inside the engine's navigation
// handling.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/Login/login_web_navigation.h"
#include "UI/Login/kvm_login_web_page.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace zorvel {

// A QObject for its children and connections only (no signals of its own).
class LoginWebPage final : public QObject, public KVMLoginWebPage {
public:
    // `openInBrowser`: where links that leave the sign-in go (the desktop's
    // browser when none).
    LoginWebPage(LoginWebSettings settings, Listener listener, QWidget* parent,
                 std::function<void(const QUrl&)> openInBrowser = nullptr);
    ~LoginWebPage() override;

    // A maker for the login window.
    static Maker maker(LoginWebSettings settings, std::function<void(const QUrl&)> openInBrowser = nullptr);

    QWidget* widget() override;
    void loadLoginPage(const QString& ssoBase, const QString& email) override;
    void loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email) override;
    void loadOAuth2Page(const QString& url, const QString& email) override;

    QWebEnginePage* page() const { return page_; }
    QWebEngineProfile* profile() const { return profile_; }
    const LoginNavigationPolicy& policy() const { return policy_; }
    QString email() const { return email_; }

private:
    class Page;
    class Guard;
    class CallbackRefusal;
    friend class Page;
    void load(LoginWebType type, const QString& callbackUrl, const QUrl& url, const QString& email);
    // The page's verdict on a navigation: whether it goes ahead.
    bool navigate(const QUrl& url, bool mainFrame, bool linkClicked);
    void openInBrowser(const QUrl& url);

    LoginNavigationPolicy policy_;
    Listener listener_;
    std::function<void(const QUrl&)> openInBrowser_;
    QWebEngineProfile* profile_ = nullptr;
    std::unique_ptr<Guard> guard_;
    QWebEnginePage* page_ = nullptr;
    QPointer<QWebEngineView> view_;
    QString email_;
    // A sign-in's end was handed to the listener since the last loader.
    bool handedOn_ = false;
};

}  // namespace zorvel
