#include "UI/Components/Zorvel/Login/login_web_page.h"

#include <QDesktopServices>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

// Refuses the requests the policy says must never leave.
class LoginWebPage::Guard final : public QWebEngineUrlRequestInterceptor {
public:
    explicit Guard(const LoginNavigationPolicy& policy) : policy_(policy) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (policy_.refusesRequest(info.requestUrl())) info.block(true);
    }

private:
    const LoginNavigationPolicy& policy_;
};

// The OAuth scheme's requests: the engine sends a navigation to a scheme
// through the page's navigation handling only when a handler serves it, and
// that handling stops every one; anything that still gets here is refused.
class LoginWebPage::CallbackRefusal final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

class LoginWebPage::Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, LoginWebPage* owner) : QWebEnginePage(profile), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return owner_->navigate(url, isMainFrame, type == NavigationTypeLinkClicked);
    }
    // A page that opens a window (a link with a target, window.open) hands
    // its address to the desktop's browser; the sign-in stays here.
    QWebEnginePage* createWindow(WebWindowType) override {
        auto* handoff = new Handoff(profile(), owner_);
        return handoff;
    }

private:
    // Takes the first navigation of a new window to the browser and goes.
    class Handoff final : public QWebEnginePage {
    public:
        Handoff(QWebEngineProfile* profile, LoginWebPage* owner) : QWebEnginePage(profile, owner), owner_(owner) {}

    protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
            if (isMainFrame && owner_) {
                const QString scheme = url.scheme();
                if (scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
                    scheme == QLatin1String("mailto"))
                    owner_->openInBrowser(url);
                deleteLater();
            }
            return false;
        }

    private:
        QPointer<LoginWebPage> owner_;
    };

    LoginWebPage* owner_;
};

LoginWebPage::LoginWebPage(LoginWebSettings settings, Listener listener, QWidget* parent,
                           std::function<void(const QUrl&)> openInBrowser)
    : policy_(std::move(settings)), listener_(std::move(listener)), openInBrowser_(std::move(openInBrowser)) {
    // No storage name: off the record, cookies and cache in memory only,
    // gone with this page.
    profile_ = new QWebEngineProfile(this);
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    guard_ = std::make_unique<Guard>(policy_);
    profile_->setUrlRequestInterceptor(guard_.get());
    profile_->installUrlSchemeHandler(kLoginOAuthScheme, new CallbackRefusal(profile_));
    page_ = new Page(profile_, this);
    QWebEngineSettings* web = page_->settings();
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    web->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    // Only what the user opens reaches the browser, not a page's popups.
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    connect(page_, &QWebEnginePage::featurePermissionRequested, page_,
            [page = page_](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool) {
        // The navigation stopped at a sign-in's end also ends a load; the
        // sign-in it handed on is still running.
        if (handedOn_) return;
        if (listener_.loaded) listener_.loaded();
    });
    view_ = new QWebEngineView(parent);
    view_->setPage(page_);
}

LoginWebPage::~LoginWebPage() {
    // The view and the pages go before the profile they use (a child made
    // before them, which would otherwise go first).
    delete view_.data();
    delete page_;
    page_ = nullptr;
    qDeleteAll(findChildren<QWebEnginePage*>(Qt::FindDirectChildrenOnly));
    // Before the interceptor and the policy it reads.
    delete profile_;
}

KVMLoginWebPage::Maker LoginWebPage::maker(LoginWebSettings settings, std::function<void(const QUrl&)> openInBrowser) {
    return [settings = std::move(settings), openInBrowser = std::move(openInBrowser)](
               Listener listener, QWidget* parent) -> std::unique_ptr<KVMLoginWebPage> {
        return std::make_unique<LoginWebPage>(settings, std::move(listener), parent, openInBrowser);
    };
}

QWidget* LoginWebPage::widget() { return view_; }

void LoginWebPage::load(LoginWebType type, const QString& callbackUrl, const QUrl& url, const QString& email) {
    email_ = email;
    handedOn_ = false;
    policy_.begin(type, callbackUrl, url);
    if (!url.isValid()) {
        // Not a page we sign in on: nothing is asked of anyone.
        zorvel::Logger::warning("login: the sign-in page is not an allowed address");
        page_->setHtml(QStringLiteral("<html><body><p>The sign-in page cannot be shown.</p></body></html>"),
                       QUrl(QStringLiteral("about:blank")));
        return;
    }
    page_->load(url);
}

void LoginWebPage::loadLoginPage(const QString& ssoBase, const QString& email) {
    load(LoginWebType::SingleSignOn, QString(), ssoLoginPageUrl(ssoBase, policy_.settings()), email);
}

void LoginWebPage::loadTwoFactorVerifyPage(const QString& baseUrl, const QString& email) {
    load(LoginWebType::TwoFactor, twoFactorCallbackUrl(policy_.settings()),
         twoFactorPageUrl(baseUrl, email, policy_.settings()), email);
}

void LoginWebPage::loadOAuth2Page(const QString& url, const QString& email) {
    const QUrl page(url, QUrl::StrictMode);
    load(LoginWebType::OAuth, QString::fromLatin1(kLoginOAuthCallback), isAllowedSignInPage(page) ? page : QUrl(),
         email);
}

bool LoginWebPage::navigate(const QUrl& url, bool mainFrame, bool linkClicked) {
    const LoginNavigation navigation = policy_.decide(url, mainFrame, linkClicked);
    using Verdict = LoginNavigation::Verdict;
    switch (navigation.verdict) {
        case Verdict::Allow: return true;
        case Verdict::Refuse: return false;
        case Verdict::SsoToken:
            handedOn_ = true;
            if (listener_.ssoToken) listener_.ssoToken(navigation.value);
            return false;
        case Verdict::AuthCode:
            handedOn_ = true;
            if (listener_.authCode) listener_.authCode(navigation.value);
            return false;
        case Verdict::OAuthCallback:
            handedOn_ = true;
            if (listener_.oauthCallback) listener_.oauthCallback(navigation.value);
            return false;
        case Verdict::OpenInBrowser: openInBrowser(url); return false;
    }
    return false;
}

void LoginWebPage::openInBrowser(const QUrl& url) {
    if (openInBrowser_) {
        openInBrowser_(url);
    } else {
        QDesktopServices::openUrl(url);
    }
}

}  // namespace zorvel
