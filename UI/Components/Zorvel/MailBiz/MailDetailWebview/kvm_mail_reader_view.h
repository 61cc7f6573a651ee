// The reader's web view of one mail: our page of the mail in the reader's
// own locked profile, with the notice bar that offers to show the mail's
// remote images.
//
// The profile is off the record (memory-only cache, no persistent cookies)
// and its pages are a locked room: no JavaScript in the main world, no
// plugins, local storage, WebGL, PDF viewer, navigation on drop or
// clipboard access; every feature permission denied; no window opens; a
// clicked link goes to the link dispatch and never navigates the page;
// each page's request filter passes only its own mail's addresses.
//
// The page is our template; our script and the objects "App" and "debug"
// live in the application world and are bound only while the main frame
// shows the template of a mail (the page policy's reader grant). The body
// goes to the page's script once the template has loaded, and the page's
// height reports reach the owner with the insets' top and bottom added
// (mail_body_controller.h). The context menu is the engine's, less what
// opens windows, downloads or navigates; a copy from the page also puts
// the mail's id on the clipboard (kReaderMailIdMimeType).
//
// Threads: the GUI thread.
#pragma once

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_body_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace biz {
class AppContextData;
}

namespace zorvel {

class BridgePageHost;
class ReaderAppObject;
class ReaderDebugObject;
class ReaderRequestInterceptor;

// The clipboard part that names the mail copied content came from (its
// item id, UTF-8).
inline constexpr char kReaderMailIdMimeType[] = "application/x-quenrak-mail-id";
// The address of the account whose mail that is.
inline constexpr char kReaderMailAccountMimeType[] = "application/x-quenrak-mail-account";

// The readers' one profile and its "mail" handler, made on first use (after
// the application object); the program and tests give it its mail source
// and inline environment.
QWebEngineProfile& readerWebProfile();
ReaderMailSchemeHandler& readerSchemeHandler();

// A page of the reader's profile with the locked settings.
class ReaderWebPage final : public QWebEnginePage {
    Q_OBJECT

public:
    explicit ReaderWebPage(QObject* parent = nullptr);
    ~ReaderWebPage() override;

    void setMail(const ReaderMailAddress& mail);
    ReaderRequestInterceptor& interceptor() { return *interceptor_; }

signals:
    void linkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    std::unique_ptr<ReaderRequestInterceptor> interceptor_;
};

class KVMMailReaderView final : public QWidget, public MailReaderView, private MailBodyPage {
    Q_OBJECT

public:
    // The height of a zoomed-out body's window, before it fits the screen.
    static constexpr double kZoomedBodyHeight = 800;

    explicit KVMMailReaderView(QWidget* parent = nullptr);
    ~KVMMailReaderView() override;

    void showMail(const ReaderMailAddress& mail) { controller_->showMail(mail); }
    void setLinkDispatch(ReaderLinkDispatch dispatch) { controller_->setLinkDispatch(std::move(dispatch)); }
    MailReaderController& controller() { return *controller_; }
    ReaderWebPage& page() { return *page_; }
    QWebEngineView& webView() { return *webView_; }
    QWidget& remoteNotice();
    QPushButton& allowButton() { return *allowButton_; }

    // MailReaderView
    void loadMailPage(const QUrl& url) override;
    void setRemoteNoticeVisible(bool visible) override;

    // The body page.
    MailBodyController& body() { return body_; }
    BridgePageHost& bridgeHost() { return *host_; }
    // Told the body's height (see mail_body_controller.h), also as
    // `frameLoaded`.
    void setFrameLoadedCallback(std::function<void(double height)> callback);
    // Told each time a page load of a body begins.
    void setMailBodyLoadedCallback(std::function<void()> callback) {
        body_.setMailBodyLoadedCallback(std::move(callback));
    }
    void setKeywordToHighlight(const QString& keyword) { body_.setKeywordToHighlight(keyword); }
    // From the next page load on (the height reports at once).
    void setBodyInset(const BodyInset& inset) { body_.setBodyInset(inset); }
    const BodyInset& bodyInset() const { return body_.bodyInset(); }
    // Hands the stored body to the page again.
    void reload() { body_.reload(); }
    // Whether the page's own vertical scrolling is off (off from the start:
    // the column of cards scrolls, and a wheel over a body reaches it). The
    // page is its own scroll view here: each page the view loads is told.
    bool verticalScrollDisable() const { return verticalScrollDisable_; }
    void setVerticalScrollDisable(bool disable);
    // Before the view shows another mail: stops the page, forgets the body
    // and the waits.
    void prepareForReuse();
    // Where a copy records the mail it came from ("mailId"); not owned.
    // Unset: the shell's installed store.
    void setAppContextData(biz::AppContextData* data) { appContext_ = data; }
    // The engine's menu for a point of the page, filtered (the caller owns
    // it); shown on a right click.
    QMenu* createContextMenu();
    // The next clipboard change made from the page gets the mail's id.
    void recordCopiedMail();

signals:
    void frameLoaded(double height);
    // The page's "clickOnImage" (after the controller opened the picture),
    // "zoomOut" (after the zoomed body's window opened) and
    // "clickOnCustomLink".
    void imageClicked(const QString& source);
    void zoomOutRequested(const QString& html, double width, const QString& style);

private:
    // MailBodyPage
    void callPageFunction(const QString& name, const QVariantList& arguments,
                          std::function<void(const QVariant&)> answer) override;
    void documentHeight(std::function<void(double)> done) override;
    void startWait(MailBodyWait wait, int milliseconds) override;
    void stopWait(MailBodyWait wait) override;
    void post(std::function<void()> work) override;

    void templateAttached();
    // The page's "zoomOut": the HTML in a preview window of its own, `width`
    // wide and kZoomedBodyHeight high.
    void openZoomedBody(const QString& html, double width, const QString& style);
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The engine learns where its view is on the screen only when the view
    // is shown, resized or its window moves; a view moved inside the
    // window (a mail above it grew, the notice bar showed, the column
    // scrolled) would keep its old place, and the page's accessible
    // extents, caret and pop-ups with it. Every widget from the page's view
    // up to the window is watched for moves, and the engine told the new
    // place once the moves of one turn of the event loop are done.
    void watchAncestors();
    void placeMaybeChanged();
    void tellEngineItsPlace();
    // The engine's widget inside the page's view (it takes the keys and
    // the clicks), watched from the first moment it is known. The view
    // names it as its focus proxy only after the widget has been added as
    // its child, so it is looked up again wherever it is needed.
    QWidget* engineWidget();

    BridgePageHost* host_ = nullptr;
    ReaderAppObject* app_ = nullptr;
    ReaderDebugObject* debug_ = nullptr;
    MailBodyController body_{*this};
    QTimer pageLoadWait_;
    QTimer renderWait_;
    std::function<void(double)> frameLoadedCallback_;
    biz::AppContextData* appContext_ = nullptr;
    QMetaObject::Connection clipboardWatch_;
    QPointer<QObject> focusProxy_;
    std::vector<QPointer<QWidget>> watchedAncestors_;
    QPoint enginePlace_;
    bool placeCheckPosted_ = false;

    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* allowButton_ = nullptr;
    QWebEngineView* webView_ = nullptr;
    ReaderWebPage* page_ = nullptr;
    // Set once the view is being destroyed.
    bool closing_ = false;
    bool verticalScrollDisable_ = true;
    void applyVerticalScrolling();
    // The mail whose page this view loaded last (none before).
    ReaderMailAddress pageMail_;
    // The page shows the template of the mail last asked for.
    bool pageShowsMail_ = false;
    std::unique_ptr<MailReaderController> controller_;
};

}  // namespace zorvel
