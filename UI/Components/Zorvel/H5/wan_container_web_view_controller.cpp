/*
 * Builds a widget around one web view that shows the mail-filter page. The constructor looks up
 * the account's container module, prepares the profile and the page, and starts the load as its
 * last step. The account part is optional: without an account or a module the page is shown all
 * the same. The destructor takes back the scheme handler if this widget installed it.
 */
#include "UI/Components/Zorvel/H5/wan_container_web_view_controller.h"

#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace zorvel {

Q_LOGGING_CATEGORY(lcContainerPage, "quenrak.web.container.page")

WANContainerWebViewController::WANContainerWebViewController(WebContactServices services, QWebEngineProfile* profile,
                                                             QWidget* parent)
    : QWidget(parent) {
    // Only empty services are filled in, so a caller can replace either one and keep the default
    // of the other.
    if (!services.firstAccount) services.firstAccount = [] { return kvm::sdkContext().firstAccount(); };
    if (!services.containerModule) {
        services.containerModule = [](const WANAccount& account) {
            return WANWebContainerModule::webContainerModule(account);
        };
    }
    // With no account, both the module and the interceptor stay null, and their accessors return
    // null.
    if (const std::optional<WANAccount> account = services.firstAccount()) {
        containerModule_ = services.containerModule(*account);
        if (containerModule_) {
            interceptor_ = std::make_unique<KVWebContainerInterceptor>(*account, containerModule_, services.windows);
        }
    }

    if (!profile) profile = QWebEngineProfile::defaultProfile();
    // A profile holds one handler for a scheme. If another owner has installed one, it is used and
    // `pages_` stays null, which tells the destructor to leave it alone.
    if (!profile->urlSchemeHandler(kQuenrakScheme)) {
        pages_ = new QuenrakPagesSchemeHandler(this);
        profile->installUrlSchemeHandler(kQuenrakScheme, pages_);
    }
    webview_ = new WANCotainerWebView(this);
    auto* page = new QWebEnginePage(profile, webview_);
    webview_->setPage(page);
    // The page is the interceptor's parent, so the two go together.
    page->setUrlRequestInterceptor(new KVWebContainerResourceLoadInterceptor(page));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webview_);
    // The page is given no object: the host only keeps main-world script off.
    host_ = new BridgePageHost(page, wan::PageView::Other, *wan::PagePolicy::Make({}, kQuenrakScheme), this);
    connect(page, &QWebEnginePage::loadFinished, this,
            [](bool) { qCInfo(lcContainerPage) << "did finish load for frame"; });
    // Comes last, so that the scheme handler, the request interceptor and the host are in place
    // before the first request.
    webview_->load(QUrl(QString::fromLatin1(kMailFilterPageUrl)));
}

WANContainerWebViewController* WANContainerWebViewController::showInWindow(WebContactServices services,
                                                                           QWebEngineProfile* profile) {
    // No parent is given, which makes the widget a top-level window.
    auto* page = new WANContainerWebViewController(std::move(services), profile);
    kvm::addDetachedWindow(page);
    page->resize(720, 520);
    page->show();
    return page;
}

WANContainerWebViewController::~WANContainerWebViewController() {
    // The view is a child and is deleted only after this body, so the page and its profile can
    // still be reached here. The profile must outlive the widget.
    if (pages_) webview_->page()->profile()->removeUrlSchemeHandler(pages_);
}

}  // namespace zorvel
