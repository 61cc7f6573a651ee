/*
 * Hosts the calendar page in a web view and carries out what the controller decides: dialogs,
 * alerts, picture marks and closing. Page scripts call the two bound objects at the end of the
 * file, which check `mayCall` and hand over to the controller; the controller answers through the
 * surface methods. Clipboard and drag events are caught by an event filter before the engine sees
 * them and become attachments or inline pictures. The constructor wires everything in dependency
 * order, `load` must be called to show the page, and the destructor takes the links apart before
 * the members go.
 */
#include "UI/Mail/Compose/h5_compose_page.h"

#include <QChildEvent>
#include <QClipboard>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "UI/Components/Zorvel/H5/wan_inline_image.h"
#include "UI/Mail/Compose/drop_zone_overlay.h"
#include "UI/Mail/Compose/editor_page.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace compose {

namespace {

// Names the page both in its URL and in its registry entry, so the two cannot drift apart.
const QString kCalendarPage = QStringLiteral("compose_calendar.html");

// What the core's attachment list reads of a picked file, taken once on the
// GUI thread.
class H5CoreAsset final : public zorvel_gen::Asset {
public:
    // All values are copied here, so later reads by the core never go back to the `WANAsset`. The
    // fields are const and stay as they were at the moment of picking.
    explicit H5CoreAsset(const zorvel::WANAsset& asset)
        : localUrl_(asset.localUrl().toStdString()),
          resourceName_(asset.resourceName().toStdString()),
          embedded_(asset.isEmbedded()),
          byteSize_(asset.byteSize()) {}
    std::string localUrl() override { return localUrl_; }
    // The thumbnail path stays empty, and width and height below stay 0: a picked file is not
    // measured here.
    std::string thumbnailPath() override { return {}; }
    std::string resourceName() override { return resourceName_; }
    bool isEmbedded() override { return embedded_; }
    int64_t byteSize() override { return byteSize_; }
    float width() override { return 0; }
    float height() override { return 0; }

private:
    const std::string localUrl_;
    const std::string resourceName_;
    const bool embedded_;
    const int64_t byteSize_;
};

const QString& calendarPageScripts() {
    // Built on the first call and reused by later views. The lone semicolon on its own line ends
    // whatever statement or line comment closes the first script, so the second one parses on its
    // own.
    static const QString text =
        zorvel::resourceText(QStringLiteral(":/quenrak/pages/compose/editor_page.js")) + QStringLiteral("\n;\n") +
        zorvel::resourceText(QStringLiteral(":/quenrak/pages/compose/compose_calendar.js"));
    return text;
}

}  // namespace

H5ComposePageView::H5ComposePageView(std::shared_ptr<WANWebCompose> webCompose, QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("background: white;"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes before the page, which takes its cid source set, and before the paste handler, which
    // keeps working on this editor.
    jsEditor_ = std::make_unique<zorvel::KVBaseJSEditor>();
    jsEditor_->delegate = this;
    // The description is edited as a signature is: no default area, quoted
    // part or signature of its own.
    jsEditor_->editorMode = 1;
    webView_ = new QWebEngineView(this);
    page_ = new ComposeEditorPage(jsEditor_->cidSourceSet(), webView_);
    webView_->setPage(page_);
    layout->addWidget(webView_);
    host_ = new zorvel::BridgePageHost(page_, wan::PageView::ComposePage, *wan::PagePolicy::Make({}, "quenrak"), this);
    host_->addPageScript(calendarPageScripts());
    paste_ = std::make_unique<PasteHandler>(*jsEditor_);
    useProgramInlineImages(*jsEditor_, *paste_);

    // The controller receives this view as its surface while the constructor still runs. That
    // holds because the core's news reaches the surface only through queued calls, and by then the
    // members below are set.
    controller_ = std::make_unique<H5ComposeController>(std::move(webCompose), *this);
    // Inline pictures are made by `WANInlineImage`, and a null result makes the controller give up
    // the pick; other files are wrapped with their name, size and path.
    controller_->fileAsset = [](const QString& path, bool inlineImage) -> std::shared_ptr<zorvel::WANAsset> {
        if (inlineImage) {
            return zorvel::WANInlineImage::fromPath(
                path, false, zorvel::WANInlineImage::defaultFolders(WANSDKEntrance::resources().bundleId));
        }
        const QFileInfo info(path);
        return std::make_shared<zorvel::WANWebKitFile>(info.fileName(), info.size(), path);
    };
    controller_->coreAsset = [](const std::shared_ptr<zorvel::WANAsset>& asset) -> std::shared_ptr<zorvel_gen::Asset> {
        return asset ? std::make_shared<H5CoreAsset>(*asset) : nullptr;
    };
    interceptor_ = new H5AppInterceptor(*controller_, this);
    client_ = new H5PageClient(*controller_, this);
    // Both objects are bound under the names the page scripts use; `closeWindow` and the
    // destructor must unbind the same names.
    host_->bind(QStringLiteral("AppInterceptor"), interceptor_, wan::kGrantWebCompose);
    host_->bind(QStringLiteral("client"), client_, wan::kGrantWebCompose);
    jsEditor_->setJSContext(host_);

    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // The minimum size applies only once the page has loaded; a failed load leaves the view's
        // size free but is still reported through `pageLoaded`.
        if (ok) webView_->setMinimumSize(kPageWidth, kPageHeight);
        emit pageLoaded(ok);
    });
    // Key and drag events go to the web view's focus proxy, a child widget the engine may create
    // later. The view itself is watched as well, so that a new child is noticed.
    webView_->installEventFilter(this);
    watchFocusProxy();
}

H5ComposePageView::~H5ComposePageView() {
    // Must run while `jsEditor_` lives, since the token is read from it.
    EditorPageRegistry::shared().remove(pageToken());
    // The bound objects refer to `controller_` and, being child objects, are deleted only after
    // it. Unbinding first keeps the page from calling through them in between.
    host_->unbind(QStringLiteral("AppInterceptor"));
    host_->unbind(QStringLiteral("client"));
    // Cleared before `cleanup`, so that nothing the editor does while shutting down calls back
    // into a view being destroyed.
    jsEditor_->delegate = nullptr;
    jsEditor_->cleanup();
}

QWebEnginePage* H5ComposePageView::page() const { return page_; }
// The token belongs to the editor's cid source set; the page's URL, its registry entry and its
// pictures thus share one key per view.
const QString& H5ComposePageView::pageToken() const { return jsEditor_->cidSourceSet()->token(); }

void H5ComposePageView::load() {
    const QString& text = h5ComposePageTemplate();
    const QUrl url = editorPageUrl(kCalendarPage, pageToken());
    // The text must be registered before `load` starts, since the request for the URL looks it up
    // by token and page name.
    EditorPageRegistry::shared().put(pageToken(), kCalendarPage, text);
    page_->setPageUrl(url);
    page_->load(url);
}

// Surface ------------------------------------------------------------------------------------

void H5ComposePageView::pickFiles(std::function<void(const QStringList&)> done) {
    if (chooseFiles) return chooseFiles(std::move(done));
    auto* dialog = new QFileDialog(this, kvm::localized(QStringLiteral("mail.compose.attachment.choose.prompt")));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Cancelling emits no `filesSelected`, so `done` is then not called at all. The dialog opens
    // without blocking and deletes itself on closing.
    connect(dialog, &QFileDialog::filesSelected, this, [done](const QStringList& files) { done(files); });
    dialog->open();
}

void H5ComposePageView::pickImage(std::function<void(const std::optional<QString>&)> done) {
    if (chooseImage) return chooseImage(std::move(done));
    auto* dialog = new QFileDialog(this, kvm::localized(QStringLiteral("mail.compose.toolbar.selectimage")));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.png *.gif *.bmp)"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The chosen path is wrapped into the optional here. The dialog never reports an empty
    // optional, but a replacement in `chooseImage` may, and the controller accepts it.
    connect(dialog, &QFileDialog::fileSelected, this, [done](const QString& file) { done(file); });
    dialog->open();
}

void H5ComposePageView::insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) { jsEditor_->insertImage(asset); }

void H5ComposePageView::refreshAttachments(const QVariantList& attachments) {
    // News arriving before the page is attached is dropped, as there is no page function to call
    // yet.
    if (!host_->isAttached()) return;
    zorvel::KVMJSCaller::callFunctionWithParams(page_, QStringLiteral("refreshAttachments"),
                                                {zorvel::jsonText(attachments, true)});
}

void H5ComposePageView::markInlineAttachments(const QList<zorvel::KVMInlineImageSource>& sources) {
    jsEditor_->setInlineImageSource(sources);
}

void H5ComposePageView::queryInlineImageCids(std::function<void(const QStringList&)> done) {
    jsEditor_->queryInlineImageCids(std::move(done));
}

void H5ComposePageView::showAlert(const H5ComposeAlert& shown) {
    if (alert) return alert(shown);
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), shown.message, QMessageBox::Ok, this);
    // Empty for failures without a suggestion, which leaves the box with its main text only.
    box->setInformativeText(shown.suggestion);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void H5ComposePageView::closeWindow() {
    // Unbound before the window closes, so that scripts still running cannot start new requests or
    // pickers. The destructor repeats this later.
    host_->unbind(QStringLiteral("AppInterceptor"));
    host_->unbind(QStringLiteral("client"));
    // Only an enclosing window is closed; a view that is itself the top-level window stays open.
    if (QWidget* top = window(); top && top != this) top->close();
}

// The flag for big attachments is ignored because the event knows a single kind; files and
// pictures take the same way into the list.
void H5ComposePageView::didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool) {
    controller_->didAddFileFromWebView(asset);
}

// Paste and drops ----------------------------------------------------------------------------

void H5ComposePageView::paste() {
    const PasteHandler::Result result = paste_->handle(QGuiApplication::clipboard()->mimeData());
    switch (result.kind) {
        // What the handler does not want, such as plain text it leaves alone, goes to the engine's
        // own paste.
        case PasteHandler::Kind::NotHandled: page_->triggerAction(QWebEnginePage::Paste); break;
        case PasteHandler::Kind::Files:
            // Handed over one by one in clipboard order, so three files make three separate
            // additions to the list.
            for (const auto& file : result.files) controller_->didAddFileFromWebView(file);
            break;
        // The handler has handed the picture to the bridge, which told us.
        case PasteHandler::Kind::PdfImage:
        case PasteHandler::Kind::Image: break;
    }
}

void H5ComposePageView::watchFocusProxy() {
    QWidget* proxy = webView_->focusProxy();
    // The comparison keeps the filter from being installed again on a known proxy. `focusProxy_`
    // clears itself when its widget is deleted, so a replacement counts as new.
    if (proxy && proxy != focusProxy_) {
        focusProxy_ = proxy;
        proxy->installEventFilter(this);
    }
}

bool H5ComposePageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == webView_ && event->type() == QEvent::ChildAdded) {
        // The child just added may have brought a new focus proxy. The event itself is not
        // consumed and goes on to the base class.
        watchFocusProxy();
    } else if (watched == focusProxy_ || watched == webView_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
                    paste();
                    // Consumed, or the engine would paste the same content a second time.
                    return true;
                }
                break;
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Enter and move events both derive from `QDropEvent`, so one cast serves the two
                // cases.
                auto* drag = static_cast<QDropEvent*>(event);
                // A drag without URLs, such as selected text, is refused just like one from the
                // page's own window.
                if (dropZoneAcceptsSource(drag->source(), this) && drag->mimeData()->hasUrls()) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                } else {
                    drag->ignore();
                }
                // True in both cases: even a refused drag must not reach the engine, which would
                // apply its own handling.
                return true;
            }
            case QEvent::Drop: {
                // The engine never takes a drop itself: what comes from
                // elsewhere is an attachment or an inline picture.
                auto* drop = static_cast<QDropEvent*>(event);
                if (!dropZoneAcceptsSource(drop->source(), this)) {
                    drop->ignore();
                    return true;
                }
                for (const QUrl& url : drop->mimeData()->urls()) {
                    if (url.isLocalFile() && !url.toLocalFile().isEmpty()) jsEditor_->didDropFile(url.toLocalFile(), false);
                }
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                return true;
            }
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Objects ----------------------------------------------------------------------------------------

H5AppInterceptor::H5AppInterceptor(WebComposeRequests& controller, QObject* parent)
    : BridgeObject(parent), controller_(controller) {}

QVariantMap H5AppInterceptor::callbackParameters() const {
    // The position of `callback` among the slot's parameters counted from 0: module 0, method 1,
    // data 2, callback 3. It must change together with the slot's signature.
    return {{QStringLiteral("ajaxRequestWithModuleMethodDataCallback"), 3}};
}

QVariantMap H5AppInterceptor::getUserProfile() {
    // A refused call looks to the page like an account without a profile: both give an empty map.
    if (!mayCall()) return {};
    return controller_.userProfile();
}

void H5AppInterceptor::setSignatureEditing(bool editing) {
    if (mayCall()) controller_.setSignatureEditing(editing);
}

void H5AppInterceptor::ajaxRequestWithModuleMethodDataCallback(const QString& module, const QString& method,
                                                               const QString& data, int callback) {
    if (!mayCall()) return;
    // The answer can arrive after this object has been deleted, so the lambda holds a guarded
    // pointer instead of `this`.
    QPointer<BridgeObject> self(this);
    controller_.ajaxRequest(module, method, data, [self, callback](const QString& text) {
        // Zero or a negative number stands for no callback: the request still runs, but its answer
        // goes nowhere.
        if (callback <= 0) return;
        answerCallback(self, callback, text);
        // Each callback is good for one answer; dropping it must follow the answer, which still
        // needs it.
        dropCallback(self, callback);
    });
}

// Takes the concrete controller, not `WebComposeRequests`, because pickers and removals are not
// part of that interface.
H5PageClient::H5PageClient(H5ComposeController& controller, QObject* parent)
    : BridgeObject(parent), controller_(controller) {}

void H5PageClient::pickFilesForAttachments() {
    // Permission is checked anew on each call, here and in the slots below; a refused call does
    // nothing and tells the page nothing.
    if (mayCall()) controller_.pickFilesForAttachments();
}

void H5PageClient::pickImagesForInlineAttachments() {
    if (mayCall()) controller_.pickImagesForInlineAttachments();
}

void H5PageClient::removeAttachment(const QString& id) {
    if (mayCall()) controller_.removeAttachment(id);
}

}  // namespace compose
