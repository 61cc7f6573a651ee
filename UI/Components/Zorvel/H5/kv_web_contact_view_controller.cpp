/*
 * Shows the contacts page in a web view and asks the core to refresh the contacts behind it. The
 * controller resolves the account, the container module and the services; the widget builds the
 * view, the scheme handler and the bridge host around it. Scripts, request interceptor and
 * bindings are set up before the index is loaded, so the first document already has them. A
 * refresh passes from the widget to the controller, which requests the folders, reloads the page
 * and reports the end after a fixed delay.
 */
#include "UI/Components/Zorvel/H5/kv_web_contact_view_controller.h"

#include <QFile>
#include <QLoggingCategory>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "Infrastructure/Shell/url_router.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/mail_common/wan_folder_module.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Zorvel/H5/quenrak_pages_scheme_handler.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"

namespace zorvel {

Q_LOGGING_CATEGORY(lcWebContact, "quenrak.web.contacts")

namespace {

// Looks the core modules up on each call instead of keeping them. Without a module the folder list
// is empty and a refresh does nothing.
class CoreContactsKit final : public ContactsKit {
public:
    QList<WANFolder> contactFolders(const WANAccount& account) override {
        const auto folders = WANFolderModule::GetInstance();
        return folders ? folders->contactFolders(account) : QList<WANFolder>();
    }
    void refreshContactInFolders(const QList<WANFolder>& folders, const WANAccount& account) override {
        // The answers are not heard; the kit's own object receives them.
        if (const auto contacts = WANContactModule::GetInstance())
            contacts->refreshContactInFolders(folders, account, &receiver_, {}, {});
    }

private:
    QObject receiver_;
};

class ContactNoticeLog final : public WANWebModuleNotificationListener {
public:
    void onNotification(const QString& name, const QString& msg) override {
        qCInfo(lcWebContact).noquote() << QStringLiteral("contact notification: %1 %2").arg(name, msg);
    }
};

// Fills only the services the caller left empty, so one can be replaced while the rest keep their
// defaults. `windows` is passed on as given, even when null.
WebContactServices withStandIns(WebContactServices services) {
    if (!services.contacts) services.contacts = coreContactsKit();
    if (!services.firstAccount) services.firstAccount = [] { return kvm::sdkContext().firstAccount(); };
    if (!services.containerModule) {
        services.containerModule = [](const WANAccount& account) {
            return WANWebContainerModule::webContainerModule(account);
        };
    }
    if (!services.openURL) services.openURL = [](const QString& url) { biz::UrlRouter::shared().openURL(url); };
    return services;
}

}  // namespace

std::shared_ptr<ContactsKit> coreContactsKit() { return std::make_shared<CoreContactsKit>(); }

// The account and its module are resolved once, and the interceptor stays tied to that account. If
// either is missing, set-up stops with no interceptor and no listener, but creating and refreshing
// still work because the services are already filled. `syncFirstAccount` asks for the account anew
// each time.
KVWebContactController::KVWebContactController(WebContactServices services, QObject* parent)
    : QObject(parent), services_(withStandIns(std::move(services))) {
    const std::optional<WANAccount> account = services_.firstAccount();
    if (!account) return;
    containerModule_ = services_.containerModule(*account);
    if (!containerModule_) return;
    interceptor_ = std::make_unique<KVWebContainerInterceptor>(*account, containerModule_, services_.windows);
    notices_ = std::make_shared<ContactNoticeLog>();
    containerModule_->AddNotificationListener(notices_);
}

KVWebContactController::~KVWebContactController() {
    // Both are tested because the constructor may have stopped early. The listener is kept as a
    // member so that the same pointer that was added can be removed.
    if (containerModule_ && notices_) containerModule_->RemoveNotificationListener(notices_);
}

void KVWebContactController::syncDataForAccount(const WANAccount& account) {
    if (!services_.contacts) return;
    QList<WANFolder> folders;
    for (const WANFolder& folder : services_.contacts->contactFolders(account)) {
        // The match is exact and case-sensitive: a folder named "All" would be kept.
        if (folder.name() != QLatin1String("all")) folders.push_back(folder);
    }
    // With nothing but "all" there is nothing to refresh: no empty request.
    for (qsizetype start = 0; start < folders.size(); start += kFoldersPerRefresh) {
        // `mid` shortens the last slice by itself. If the limit were 2, five folders would go out
        // as requests of 2, 2 and 1.
        services_.contacts->refreshContactInFolders(folders.mid(start, kFoldersPerRefresh), account);
    }
}

void KVWebContactController::syncFirstAccount() {
    if (const std::optional<WANAccount> account = services_.firstAccount()) syncDataForAccount(*account);
}

void KVWebContactController::onCreateNew() { services_.openURL(QString::fromLatin1(kContactCreateUrl)); }

void KVWebContactController::onRefresh(std::function<void()> reload, std::function<void()> finished) {
    syncFirstAccount();
    if (reload) reload();
    // The end is reported by time alone: it waits neither for the reload nor for the contacts, and
    // it comes even when there is no account to sync.
    kvm::uiClock().schedule(kRefreshNoticeMs, this, [finished = std::move(finished)] {
        if (finished) finished();
    });
}

KVWebContactViewController::KVWebContactViewController(WebContactServices services, QWebEngineProfile* profile,
                                                       QWidget* parent)
    : QWidget(parent), controller_(std::move(services), this) {
    if (!profile) profile = QWebEngineProfile::defaultProfile();
    // A profile takes one handler per scheme and may be shared with other views, so an existing
    // handler is left in place. `pages_` is set here only when this widget installed its own,
    // which the destructor relies on.
    if (!profile->urlSchemeHandler(kQuenrakScheme)) {
        pages_ = new QuenrakPagesSchemeHandler(this);
        profile->installUrlSchemeHandler(kQuenrakScheme, pages_);
    }
    webView_ = new QWebEngineView(this);
    // The page is a child of the view and goes away with it. The profile must outlive the page.
    auto* page = new QWebEnginePage(profile, webView_);
    webView_->setPage(page);
    // Nothing is dragged into or out of the page: drops are refused, and a
    // drag that starts in the page is called off as it starts.
    webView_->setAcceptDrops(false);
    QWebEngineScript noDrags;
    noDrags.setName(QStringLiteral("noDragsOut"));
    // Runs before the page's own scripts. The listener is registered for the capture phase (the
    // final `true`), so it acts before handlers on the dragged element, and subframes are covered
    // too.
    noDrags.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noDrags.setWorldId(QWebEngineScript::ApplicationWorld);
    noDrags.setRunsOnSubFrames(true);
    noDrags.setSourceCode(QStringLiteral(
        "document.addEventListener('dragstart', function (e) { e.preventDefault(); }, true);"));
    page->scripts().insert(noDrags);
    // The page does not take ownership of its interceptor, so it is made a child of the page to
    // live as long.
    auto* requests = new KVWebContainerResourceLoadInterceptor(page);
    page->setUrlRequestInterceptor(requests);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(webView_);

    host_ = new BridgePageHost(page, wan::PageView::ServicePage,
                               *wan::PagePolicy::Make({}, kQuenrakScheme), this);
    const QString session = resourceText(QStringLiteral(":/quenrak/scripts/getUserSession.js"));
    if (!session.isEmpty()) host_->addPageScript(session);
    host_->addPageScript(resourceText(QStringLiteral(":/quenrak/pages/contacts/contacts.js")));
    // Null when the controller found no account or module; the page then loads without
    // `AppInterceptor`.
    if (controller_.interceptor()) {
        host_->bind(QStringLiteral("AppInterceptor"), controller_.interceptor(), wan::kGrantWebContainerModule);
    }
    // Each load builds a new document without the style added earlier, so it is injected again
    // after a refresh as well.
    connect(page, &QWebEnginePage::loadFinished, this, [this](bool) { injectCSS(); });
    loadIndex();
    controller_.syncFirstAccount();
}

KVWebContactViewController::~KVWebContactViewController() {
    // Takes off the profile only a handler this widget installed. It is done here because the view
    // and the handler are child objects, which still exist until the base class destructor deletes
    // them.
    if (pages_) webView_->page()->profile()->removeUrlSchemeHandler(pages_);
}

QIcon KVWebContactViewController::dockerIcon(bool highlighted) {
    return QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(
        QStringLiteral("desktop_nav_contact"), 32, highlighted ? QColor(239, 73, 68) : QColor(170, 170, 170))));
}

QIcon KVWebContactViewController::normalIcon() const { return dockerIcon(false); }

QIcon KVWebContactViewController::highlightedIcon() const { return dockerIcon(true); }

void KVWebContactViewController::onRefresh() {
    QPointer<QWebEngineView> view = webView_;
    // The first closure runs at once, inside this call; the second runs after the controller's
    // delay.
    controller_.onRefresh(
        [view] {
            if (view) view->reload();
        },
        [this] {
            if (delegate()) delegate()->onRefreshFinshed(this);
        });
}

QString KVWebContactViewController::injectCSSScript() {
    // The rule is placed inside a single-quoted script string, so it must contain no single quote
    // or line break.
    return QStringLiteral(
               "var style =  document.createElement('style'); style.innerHTML = '%1'; "
               "document.head.appendChild(style)")
        .arg(QStringLiteral(".contact-navigation .btn {height: 28px; font-size: 14px; line-height:28px; "
                            "margin: 16px 12px 16px 12px;}"));
}

void KVWebContactViewController::loadIndex() { webView_->load(QUrl(QString::fromLatin1(kContactsPageUrl))); }

void KVWebContactViewController::injectCSS() {
    // Only into our own page: the rule is ours, the document must be too.
    if (!host_->isAttached()) return;
    // The application world keeps the script's `style` variable apart from the page's own globals.
    // The document is shared between worlds, so the rule still applies.
    webView_->page()->runJavaScript(injectCSSScript(), QWebEngineScript::ApplicationWorld);
}

}  // namespace zorvel
