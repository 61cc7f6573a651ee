#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"

#include <climits>
#include <cmath>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QMoveEvent>
#include <QShowEvent>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineScript>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "Infrastructure/Shell/app_context_data.h"
#include "UI/Components/Zorvel/Attachment/kvm_preview_window_controller.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/idle_page_collector.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "UI/Components/Zorvel/H5/locked_page_settings.h"
#include "UI/Components/Zorvel/H5/quenrak_url_scheme.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/html_preview_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_page_objects.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_request_interceptor.h"

namespace zorvel {

namespace {

// The handler is made on its own: setting its mail source starts no web
// engine (the engine's start is a tenth of a second of the program's start,
// which the first reader page pays instead). The profile takes it over.
ReaderMailSchemeHandler& readerHandler() {
    static ReaderMailSchemeHandler* handler = new ReaderMailSchemeHandler(
        nullptr, InlineProtocolEnvironment{nullptr, fileModuleInlineDownloads(), nullptr, {}}, nullptr, nullptr);
    return *handler;
}

QWebEngineProfile& readerProfile() {
    static QWebEngineProfile* profile = [] {
        // No storage name: off the record.
        auto* made = new QWebEngineProfile(QCoreApplication::instance());
        made->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        made->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        made->setSpellCheckEnabled(false);
        lockPageSettings(*made->settings());
        ReaderMailSchemeHandler& handler = readerHandler();
        handler.setParent(made);
        made->installUrlSchemeHandler(kQuenrakScheme, &handler);
        return made;
    }();
    return *profile;
}

QString readerPageScript() {
    static const QString text = [] {
        QFile file(QStringLiteral(":/quenrak/pages/reader/reader2.js"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return text;
}

// What the reader's menu never offers: new windows and tabs, downloads,
// navigation, saving and inspecting the page.
bool isLeftOut(QWebEnginePage::WebAction action) {
    using P = QWebEnginePage;
    switch (action) {
        case P::Back:
        case P::Forward:
        case P::Stop:
        case P::Reload:
        case P::ReloadAndBypassCache:
        case P::OpenLinkInThisWindow:
        case P::OpenLinkInNewWindow:
        case P::OpenLinkInNewTab:
        case P::OpenLinkInNewBackgroundTab:
        case P::DownloadLinkToDisk:
        case P::DownloadImageToDisk:
        case P::DownloadMediaToDisk:
        case P::InspectElement:
        case P::SavePage:
        case P::ViewSource:
        case P::RequestClose: return true;
        default: return false;
    }
}

}  // namespace

QWebEngineProfile& readerWebProfile() { return readerProfile(); }
ReaderMailSchemeHandler& readerSchemeHandler() { return readerHandler(); }

ReaderWebPage::ReaderWebPage(QObject* parent)
    : QWebEnginePage(&readerWebProfile(), parent), interceptor_(std::make_unique<ReaderRequestInterceptor>()) {
    lockPageSettings(*settings());
    setUrlRequestInterceptor(interceptor_.get());
    refusePageRequests(*this, [this](const QUrl& url) { emit linkClicked(url); });
    IdlePageCollector::shared().watch(this);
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
    // A narrow reading pane wraps the notice rather than cutting it off.
    noticeText_->setWordWrap(true);
    allowButton_ = new QPushButton(kvm::localized(QStringLiteral("mail.reader.remote.show")), notice_);
    noticeLayout->addWidget(noticeText_, 1);
    noticeLayout->addWidget(allowButton_);
    notice_->hide();
    layout->addWidget(notice_);

    webView_ = new QWebEngineView(this);
    webView_->setAccessibleName(kvm::localized(QStringLiteral("mail.reader.body")));
    page_ = new ReaderWebPage(webView_);
    webView_->setPage(page_);
    webView_->setContextMenuPolicy(Qt::CustomContextMenu);
    webView_->setAcceptDrops(false);
    layout->addWidget(webView_, 1);
    connect(webView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu* menu = createContextMenu();
        if (!menu) return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(webView_->mapToGlobal(at));
    });

    auto policy = wan::PagePolicy::Make({}, kQuenrakScheme);
    host_ = new BridgePageHost(page_, wan::PageView::MailReader, *policy, this);
    app_ = new ReaderAppObject(this);
    debug_ = new ReaderDebugObject(this);
    host_->bind(QStringLiteral("App"), app_, wan::kGrantMailReader);
    host_->bind(QStringLiteral("debug"), debug_, wan::kGrantMailReader);
    host_->addPageScript(readerPageScript());
    connect(host_, &BridgePageHost::attached, this, &KVMMailReaderView::templateAttached);
    connect(app_, &ReaderAppObject::heightReported, this, [this](const QVariant& height) { body_.heightReported(height); });
    connect(app_, &ReaderAppObject::imageClicked, this, [this](const QString& source) {
        controller_->imageClicked(source);
        emit imageClicked(source);
    });
    connect(app_, &ReaderAppObject::zoomOutRequested, this,
            [this](const QString& html, double width, const QString& style) {
                openZoomedBody(html, width, style);
                emit zoomOutRequested(html, width, style);
            });
    connect(app_, &ReaderAppObject::customLinkClicked, this,
            [this](const QString& url) { controller_->linkActivated(QUrl(url)); });
    for (QTimer* wait : {&pageLoadWait_, &renderWait_}) wait->setSingleShot(true);
    connect(&pageLoadWait_, &QTimer::timeout, this, [this] { body_.waitExpired(MailBodyWait::PageLoad); });
    connect(&renderWait_, &QTimer::timeout, this, [this] { body_.waitExpired(MailBodyWait::Render); });
    webView_->installEventFilter(this);
    // The signal is sent with or without a callback.
    setFrameLoadedCallback({});

    controller_ = std::make_unique<MailReaderController>(*this, readerSchemeHandler());
    connect(allowButton_, &QPushButton::clicked, this, [this] { controller_->allowRemoteContent(); });
    connect(page_, &ReaderWebPage::linkClicked, this, [this](const QUrl& url) { controller_->linkActivated(url); });
}

KVMMailReaderView::~KVMMailReaderView() {
    QObject::disconnect(clipboardWatch_);
    pageLoadWait_.stop();
    renderWait_.stop();
    // The page answers its pending script calls as it goes; it goes here,
    // while this is still a whole reader view, and those answers find it
    // closing and do nothing.
    closing_ = true;
    readerSchemeHandler().pageClosed(pageMail_);
    delete webView_;
    webView_ = nullptr;
    page_ = nullptr;
    controller_.reset();
}

QWidget& KVMMailReaderView::remoteNotice() { return *notice_; }

void KVMMailReaderView::loadMailPage(const QUrl& url) {
    const auto request = parseReaderMailUrl(url);
    const ReaderMailAddress next = request ? request->mail : ReaderMailAddress{};
    // The handler keeps a mail's page while some reader shows it.
    if (!(next == pageMail_)) {
        readerSchemeHandler().pageOpened(next);
        readerSchemeHandler().pageClosed(pageMail_);
        pageMail_ = next;
    }
    page_->setMail(next);
    if (request) readerSchemeHandler().setPagePadding(request->mail, bodyPaddingDeclaration(body_.bodyInset()));
    pageShowsMail_ = false;
    body_.pageLoadStarted();
    page_->load(url);
}

void KVMMailReaderView::openZoomedBody(const QString& html, double width, const QString& style) {
    // The page's numbers are its own: a width that is no size opens nothing.
    if (!std::isfinite(width) || width <= 0) return;
    kvm::attachment::KVMPreviewWindowController::showHtmlPreview(html, style, QSizeF(width, kZoomedBodyHeight),
                                                                 kvm::KVMHtmlPreviewController::factory());
}

void KVMMailReaderView::prepareForReuse() {
    pageShowsMail_ = false;
    page_->triggerAction(QWebEnginePage::Stop);
    body_.reset();
    KVMJSCaller::callFunctionWithParams(page_, QStringLiteral("loadBody"), {QString(), 1, false, false});
}

void KVMMailReaderView::setFrameLoadedCallback(std::function<void(double height)> callback) {
    frameLoadedCallback_ = std::move(callback);
    body_.setFrameLoadedCallback([this](double height) {
        if (frameLoadedCallback_) frameLoadedCallback_(height);
        emit frameLoaded(height);
    });
}

void KVMMailReaderView::setVerticalScrollDisable(bool disable) {
    verticalScrollDisable_ = disable;
    if (pageShowsMail_) applyVerticalScrolling();
}

void KVMMailReaderView::applyVerticalScrolling() {
    const QString overflow = verticalScrollDisable_ ? QStringLiteral("hidden") : QStringLiteral("auto");
    page_->runJavaScript(QStringLiteral("document.documentElement.style.overflowY = document.body.style.overflowY = '%1';")
                             .arg(overflow),
                         QWebEngineScript::ApplicationWorld);
}

void KVMMailReaderView::templateAttached() {
    const auto request = parseReaderMailUrl(page_->url());
    if (!request || request->kind != ReaderMailRequest::Kind::Page) return;
    pageShowsMail_ = true;
    applyVerticalScrolling();
    body_.pageLoaded(readerSchemeHandler().servedContent(request->mail));
}

void KVMMailReaderView::callPageFunction(const QString& name, const QVariantList& arguments,
                                         std::function<void(const QVariant&)> answer) {
    KVMJSCaller::callFunctionWithParams(page_, name, arguments, std::move(answer));
}

void KVMMailReaderView::documentHeight(std::function<void(double)> done) {
    QPointer<KVMMailReaderView> self(this);
    // Until the mail's page has loaded, the document is the one shown
    // before (or none): its height is not this mail's.
    if (!pageShowsMail_) {
        post([self, done] {
            if (self && !self->closing_) done(0);
        });
        return;
    }
    page_->runJavaScript(QStringLiteral("typeof getDocumentHeight === 'function' ? getDocumentHeight() : 0"),
                         QWebEngineScript::ApplicationWorld, [self, done](const QVariant& value) {
                             if (self && !self->closing_) done(value.toDouble());
                         });
}

void KVMMailReaderView::startWait(MailBodyWait wait, int milliseconds) {
    (wait == MailBodyWait::PageLoad ? pageLoadWait_ : renderWait_).start(milliseconds);
}

void KVMMailReaderView::stopWait(MailBodyWait wait) {
    (wait == MailBodyWait::PageLoad ? pageLoadWait_ : renderWait_).stop();
}

void KVMMailReaderView::post(std::function<void()> work) { QTimer::singleShot(0, this, std::move(work)); }

QMenu* KVMMailReaderView::createContextMenu() {
    QMenu* menu = webView_->lastContextMenuRequest() ? webView_->createStandardContextMenu() : nullptr;
    if (!menu) return nullptr;
    for (QAction* action : menu->actions()) {
        bool left = false;
        for (int which = 0; which < QWebEnginePage::WebActionCount && !left; ++which) {
            const auto webAction = static_cast<QWebEnginePage::WebAction>(which);
            left = isLeftOut(webAction) && page_->action(webAction) == action;
        }
        if (left) menu->removeAction(action);
    }
    for (auto copying : {QWebEnginePage::Copy, QWebEnginePage::CopyImageToClipboard}) {
        QAction* action = page_->action(copying);
        if (menu->actions().contains(action)) {
            connect(action, &QAction::triggered, menu, [this] { recordCopiedMail(); });
        }
    }
    return menu;
}

void KVMMailReaderView::recordCopiedMail() {
    const ReaderMailAddress mail = controller_->mail();
    if (!mail.isValid()) return;
    if (biz::AppContextData* context = appContext_ ? appContext_ : biz::installedAppContextData())
        context->writeString(mail.itemId, QStringLiteral("mailId"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    QObject::disconnect(clipboardWatch_);
    const QString itemId = mail.itemId;
    const QString accountAddress = mail.account;
    // The engine writes the clipboard a moment later; the first change after
    // the copy gets the mail's part beside what the engine put there.
    clipboardWatch_ = connect(clipboard, &QClipboard::dataChanged, this, [this, clipboard, itemId, accountAddress] {
        QObject::disconnect(clipboardWatch_);
        const QMimeData* current = clipboard->mimeData();
        if (!current || current->hasFormat(QLatin1String(kReaderMailIdMimeType))) return;
        auto* data = new QMimeData;
        for (const QString& format : current->formats()) data->setData(format, current->data(format));
        data->setData(QLatin1String(kReaderMailIdMimeType), itemId.toUtf8());
        data->setData(QLatin1String(kReaderMailAccountMimeType), accountAddress.toUtf8());
        clipboard->setMimeData(data);
    });
    QTimer::singleShot(2000, this, [this] { QObject::disconnect(clipboardWatch_); });
}

void KVMMailReaderView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchAncestors();
}

void KVMMailReaderView::watchAncestors() {
    for (const auto& widget : watchedAncestors_) {
        if (widget && widget != webView_) widget->removeEventFilter(this);
    }
    watchedAncestors_.clear();
    // The ancestors up to the window: the page's view is watched already,
    // this view's own moves come to moveEvent and the window's reach the
    // engine without us.
    for (QWidget* widget = parentWidget(); widget && !isWindow() && !widget->isWindow();
         widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watchedAncestors_.emplace_back(widget);
    }
    placeMaybeChanged();
}

void KVMMailReaderView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    placeMaybeChanged();
}

void KVMMailReaderView::placeMaybeChanged() {
    if (placeCheckPosted_ || closing_) return;
    placeCheckPosted_ = true;
    QTimer::singleShot(0, this, [this] {
        placeCheckPosted_ = false;
        tellEngineItsPlace();
    });
}

QWidget* KVMMailReaderView::engineWidget() {
    QWidget* proxy = webView_ ? webView_->focusProxy() : nullptr;
    if (proxy && proxy != focusProxy_) {
        focusProxy_ = proxy;
        proxy->installEventFilter(this);
        // Where the engine last read its place is not known: the widget
        // may have been shown, and its view moved, before it was watched.
        enginePlace_ = QPoint(INT_MIN, INT_MIN);
        placeMaybeChanged();
    }
    return focusProxy_ ? qobject_cast<QWidget*>(focusProxy_.data()) : nullptr;
}

void KVMMailReaderView::tellEngineItsPlace() {
    QWidget* proxy = engineWidget();
    if (!proxy || !proxy->isVisible()) return;
    const QPoint place = proxy->mapToGlobal(QPoint(0, 0));
    if (place == enginePlace_) return;
    enginePlace_ = place;
    // A resize to the size it has: the engine's view reads its place on the
    // screen again and keeps its size.
    QResizeEvent same(proxy->size(), proxy->size());
    QCoreApplication::sendEvent(proxy, &same);
}

bool KVMMailReaderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == focusProxy_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        // The engine reads its place itself when its view shows or resizes.
        enginePlace_ = static_cast<QWidget*>(watched)->mapToGlobal(QPoint(0, 0));
    } else if (event->type() == QEvent::Move && watched != focusProxy_) {
        placeMaybeChanged();
    } else if (event->type() == QEvent::ParentChange && watched != webView_ && watched != focusProxy_) {
        // An ancestor went into another widget: the chain is another one.
        QTimer::singleShot(0, this, [this] { watchAncestors(); });
    }
    if (watched == webView_ && event->type() == QEvent::ChildAdded) {
        // The engine's widget takes the keys; a copy by keyboard is seen
        // there. It is named the view's focus proxy right after this.
        engineWidget();
        QTimer::singleShot(0, this, [this] { engineWidget(); });
    } else if (watched == focusProxy_ && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) recordCopiedMail();
    } else if (watched == focusProxy_ && event->type() == QEvent::MouseButtonPress) {
        // A click in the page gives it the keyboard now, not once the
        // window's activation has come round.
        webView_->setFocus(Qt::MouseFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}

void KVMMailReaderView::keyPressEvent(QKeyEvent* event) {
    // Select-all and copy that reach the reader rather than its page (the
    // page's widget takes the keyboard a moment after a click on a busy
    // machine) act on the page: it runs them in order, so the copy sees the
    // whole selection.
    if (event->matches(QKeySequence::SelectAll)) {
        page_->triggerAction(QWebEnginePage::SelectAll);
        webView_->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        zorvel::Logger::info("detail webview doCommandBySelector");
        recordCopiedMail();
        page_->triggerAction(QWebEnginePage::Copy);
        return;
    }
    QWidget::keyPressEvent(event);
}

void KVMMailReaderView::setRemoteNoticeVisible(bool visible) { notice_->setVisible(visible); }

}  // namespace zorvel
