#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_request_interceptor.h"

namespace zorvel {

namespace {

void lock(QWebEngineSettings& settings) {
    using S = QWebEngineSettings;
    // The mail's own scripts never run; ours run in the application world.
    settings.setAttribute(S::JavascriptEnabled, false);
    settings.setAttribute(S::JavascriptCanOpenWindows, false);
    settings.setAttribute(S::JavascriptCanAccessClipboard, false);
    settings.setAttribute(S::JavascriptCanPaste, false);
    settings.setAttribute(S::PluginsEnabled, false);
    settings.setAttribute(S::LocalStorageEnabled, false);
    settings.setAttribute(S::WebGLEnabled, false);
    settings.setAttribute(S::Accelerated2dCanvasEnabled, false);
    settings.setAttribute(S::PdfViewerEnabled, false);
    settings.setAttribute(S::NavigateOnDropEnabled, false);
    settings.setAttribute(S::LocalContentCanAccessRemoteUrls, false);
    // Our scheme is a local one, so its pages' images are "local URLs" to
    // the engine; file addresses stay out through the page's policy and
    // its request filter.
    settings.setAttribute(S::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(S::AllowRunningInsecureContent, false);
    settings.setAttribute(S::AllowGeolocationOnInsecureOrigins, false);
    settings.setAttribute(S::AutoLoadIconsForPage, false);
    settings.setAttribute(S::DnsPrefetchEnabled, false);
    settings.setAttribute(S::ScreenCaptureEnabled, false);
    settings.setAttribute(S::FullScreenSupportEnabled, false);
    settings.setAttribute(S::HyperlinkAuditingEnabled, false);
    settings.setAttribute(S::FocusOnNavigationEnabled, false);
    settings.setAttribute(S::ErrorPageEnabled, false);
    settings.setAttribute(S::PlaybackRequiresUserGesture, true);
    settings.setAttribute(S::WebRTCPublicInterfacesOnly, true);
}

struct ReaderProfile {
    QWebEngineProfile* profile = nullptr;
    ReaderMailSchemeHandler* handler = nullptr;
};

ReaderProfile& readerProfile() {
    static ReaderProfile reader = [] {
        ReaderProfile made;
        // No storage name: off the record.
        made.profile = new QWebEngineProfile(QCoreApplication::instance());
        made.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made.profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        made.profile->setSpellCheckEnabled(false);
        lock(*made.profile->settings());
        made.handler = new ReaderMailSchemeHandler(
            nullptr, InlineProtocolEnvironment{nullptr, fileModuleInlineDownloads(), nullptr, {}}, nullptr,
            made.profile);
        made.profile->installUrlSchemeHandler(kQuenrakScheme, made.handler);
        return made;
    }();
    return reader;
}

}  // namespace

QWebEngineProfile& readerWebProfile() { return *readerProfile().profile; }
ReaderMailSchemeHandler& readerSchemeHandler() { return *readerProfile().handler; }

ReaderWebPage::ReaderWebPage(QObject* parent)
    : QWebEnginePage(&readerWebProfile(), parent), interceptor_(std::make_unique<ReaderRequestInterceptor>()) {
    lock(*settings());
    setUrlRequestInterceptor(interceptor_.get());
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    // A link that asks for a window of its own is a click on it like any
    // other; the window never opens.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        if (request.isUserInitiated()) emit linkClicked(request.requestedUrl());
    });
}

ReaderWebPage::~ReaderWebPage() { setUrlRequestInterceptor(nullptr); }

void ReaderWebPage::setMail(const ReaderMailAddress& mail) { interceptor_->setMail(mail); }

bool ReaderWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type == NavigationTypeLinkClicked) {
        emit linkClicked(url);
        return false;
    }
    // Only our own loads of a mail's page: no redirect, form, history or
    // frame navigation of any kind.
    const auto request = parseReaderMailUrl(url);
    return isMainFrame && (type == NavigationTypeTyped || type == NavigationTypeReload) && request &&
           request->kind == ReaderMailRequest::Kind::Page && interceptor_->allows(url);
}

QWebEnginePage* ReaderWebPage::createWindow(WebWindowType) { return nullptr; }

QStringList ReaderWebPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) { return {}; }

KVMMailReaderView::KVMMailReaderView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    notice_ = new QFrame(this);
    notice_->setObjectName(QStringLiteral("readerRemoteNotice"));
    notice_->setStyleSheet(QStringLiteral("#readerRemoteNotice{background:#fff7e6;border-bottom:1px solid #f0d9a8;}"));
    auto* noticeLayout = new QHBoxLayout(notice_);
    noticeLayout->setContentsMargins(12, 6, 12, 6);
    noticeText_ = new QLabel(kvm::localized(QStringLiteral("mail.reader.remote.blocked")), notice_);
    allowButton_ = new QPushButton(kvm::localized(QStringLiteral("mail.reader.remote.show")), notice_);
    noticeLayout->addWidget(noticeText_, 1);
    noticeLayout->addWidget(allowButton_);
    notice_->hide();
    layout->addWidget(notice_);

    webView_ = new QWebEngineView(this);
    page_ = new ReaderWebPage(webView_);
    webView_->setPage(page_);
    webView_->setContextMenuPolicy(Qt::NoContextMenu);
    webView_->setAcceptDrops(false);
    layout->addWidget(webView_, 1);

    controller_ = std::make_unique<MailReaderController>(*this, readerSchemeHandler());
    connect(allowButton_, &QPushButton::clicked, this, [this] { controller_->allowRemoteContent(); });
    connect(page_, &ReaderWebPage::linkClicked, this, [this](const QUrl& url) { controller_->linkActivated(url); });
}

KVMMailReaderView::~KVMMailReaderView() { controller_.reset(); }

QWidget& KVMMailReaderView::remoteNotice() { return *notice_; }

void KVMMailReaderView::loadMailPage(const QUrl& url) {
    const auto request = parseReaderMailUrl(url);
    page_->setMail(request ? request->mail : ReaderMailAddress{});
    page_->load(url);
}

void KVMMailReaderView::setRemoteNoticeVisible(bool visible) { notice_->setVisible(visible); }

}  // namespace zorvel
