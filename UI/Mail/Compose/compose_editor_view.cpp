/*
 * Runs a web engine page as the mail body editor. onLoadBody() gives the body to the JS editor and
 * loads the page if none is loaded; what the page reports afterwards goes on to the delegate.
 * Reads for sending wait in a queue until the page has reported ready, has failed to load or has
 * run out of time. Change reports lead to spaced-out draft saves. Paste keys and drags are caught
 * by an event filter before the engine sees them, so that files can become attachments.
 */
#include "UI/Mail/Compose/compose_editor_view.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "UI/Mail/Compose/compose_editor_client.h"
#include "UI/Mail/Compose/drop_zone_overlay.h"
#include "UI/Mail/Compose/paste_handler.h"
#include "UI/Mail/Compose/toolbar_picker.h"

namespace compose {

Q_LOGGING_CATEGORY(lcComposeEditor, "quenrak.compose.editor")

namespace {

const QString kMarkdownHelper = QStringLiteral("markdownHelper");
const QString kClient = QStringLiteral("client");
constexpr qint64 kLocalSaveSpacingMs = 1000;

const QString& editorPageScript() {
    static const QString text = zorvel::resourceText(QStringLiteral(":/quenrak/pages/compose/editor_page.js"));
    return text;
}

// The part of `html` after `marker` and before the `closing` that ends it.
bool cutWrapper(QString& text, const QString& marker, const QString& closing) {
    if (!text.startsWith(marker) || !text.contains(closing)) return false;
    // `marker` stops inside the opening tag, so the rest of that tag is left in front for the
    // caller to remove.
    text = text.mid(marker.size());
    text.chop(closing.size());
    return true;
}

}  // namespace

// The starting value of toolbarDesc_. It reaches the page through the template when the page is
// loaded, so a change afterwards does not alter a page already there.
const QString ComposeEditorView::kDefaultToolbarDesc = QStringLiteral(
    "undo redo fontfamily fontsize forecolor backcolor bold italic underline strikethrough removeformat formatmatch "
    "link nativeimageinsert indent alignleft aligncenter alignright alignjustify textindent lineheight bullist "
    "numlist table");
const QString ComposeEditorView::kSignatureToolbarDesc = QStringLiteral(
    "fontfamily fontsize forecolor backcolor bold italic underline link alignleft aligncenter alignright textindent "
    "lineheight nativeimageinsert");

ComposeEditorView::ComposeEditorView(QWidget* parent) : QWidget(parent), toolbarDesc_(kDefaultToolbarDesc) {
    // By default the event's own source, which Qt leaves null when the drag comes from another
    // application.
    dragSourceOf = [](const QDropEvent& event) -> const QObject* { return event.source(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before the page and the paste handler, which both use it: the page takes its cid source
    // set, the handler a reference to the editor.
    jsEditor_ = std::make_unique<zorvel::KVBaseJSEditor>();
    jsEditor_->delegate = this;

    webView_ = new QWebEngineView(this);
    // The web view is the page's parent and deletes it, which happens after this view's destructor
    // body has run.
    page_ = new ComposeEditorPage(jsEditor_->cidSourceSet(), webView_);
    webView_->setPage(page_);
    webView_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(webView_);
    host_ = new zorvel::BridgePageHost(page_, wan::PageView::ComposePage, *wan::PagePolicy::Make({}, "quenrak"), this);
    host_->addPageScript(editorPageScript());
    markdownHelper_ = new MarkdownHelper(this);
    host_->bind(kMarkdownHelper, markdownHelper_, wan::kGrantWebCompose);
    client_ = new ComposeEditorClient(this);
    client_->onMentionsChanged = [this] {
        if (delegate_ && !cleared_) delegate_->atRecipientsChanged();
    };
    host_->bind(kClient, client_, wan::kGrantWebCompose);
    connect(host_, &zorvel::BridgePageHost::attached, this, &ComposeEditorView::scriptContextCreated);

    paste_ = std::make_unique<PasteHandler>(*jsEditor_);
    useProgramInlineImages(*jsEditor_, *paste_);

    connect(page_, &ComposeEditorPage::linkClicked, this, [this](const QUrl& url) {
        if (delegate_ && !cleared_) delegate_->dispatchLink(url);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // A page that failed to load never reports: what waits for it reads
        // what there is rather than waiting for ever.
        if (!ok) {
            flushAfterContentLoaded();
        } else if (pageLoading_) {
            // A page whose script never reports (a script error) must not
            // hold Send and the close's read for ever.
            const quint64 generation = loadGeneration_;
            kvm::uiClock().schedule(kReadyLimitMs, this, [this, generation] {
                if (!pageLoading_ || generation != loadGeneration_) return;
                qCWarning(lcComposeEditor) << "<MailCompose> the editor page never reported ready; reads go on";
                flushAfterContentLoaded();
            });
        }
        emit pageLoaded(ok);
    });
    connect(webView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // There may be no request to read; the menu is then built without the link item.
        const QWebEngineContextMenuRequest* request = webView_->lastContextMenuRequest();
        QMenu* menu = createContextMenu(request ? request->linkUrl() : QUrl());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(webView_->mapToGlobal(at));
    });
    webView_->installEventFilter(this);
    watchFocusProxy();
}

ComposeEditorView::~ComposeEditorView() {
    // The page goes after this view: its last load report reaches nobody,
    // and reads still waiting for it go unanswered with their owner.
    disconnect(page_, nullptr, this, nullptr);
    afterContentLoaded_.clear();
    EditorPageRegistry::shared().remove(pageToken());
    // Cleared ahead of cleanup(), so that nothing the editor reports from there comes back into a
    // view being destroyed.
    jsEditor_->delegate = nullptr;
    jsEditor_->cleanup();
    host_->unbind(kMarkdownHelper);
    host_->unbind(kClient);
}

QWebEnginePage* ComposeEditorView::page() const { return page_; }
const QString& ComposeEditorView::pageToken() const { return jsEditor_->cidSourceSet()->token(); }
QUrl ComposeEditorView::pageUrl() const { return editorPageUrl(editorPageFile(pageKind_), pageToken()); }

void ComposeEditorView::setPersistInlineImage(bool persist) {
    persistInlineImage_ = persist;
    // The editor holds its own copy of the flag, so the two change together.
    jsEditor_->persistInlineImage = persist;
}

void ComposeEditorView::setEditorMode(quint64 mode) { jsEditor_->editorMode = mode; }

// Loading ---------------------------------------------------------------------------

void ComposeEditorView::onLoadBody(const zorvel::KVMEditorBody& body) {
    // A load ends the silence that clear() began, but the delegate dropped there has to be set
    // again by the owner.
    cleared_ = false;
    jsEditor_->loadBody(body);
    // An editor that is already loaded keeps its page and takes just the new body.
    if (!jsEditor_->isEditorLoaded()) loadPage();
}

void ComposeEditorView::onLoadBodyString(const QString& body) {
    zorvel::KVMEditorBody plain;
    plain.body = body;
    onLoadBody(plain);
}

void ComposeEditorView::loadPage() {
    // The delegate's wishes are read before the page loads, so the first change report already
    // meets the right auto-save setting.
    if (delegate_) jsEditor_->autoSave = delegate_->shouldAutoSave();
    if (delegate_) inlineSources_ = delegate_->inlineResources();
    if (!inlineSources_.isEmpty()) jsEditor_->setInlineImageSource(inlineSources_);

    // A template set by the owner wins over the built-in one for the page kind.
    const QString& text = customTemplate_.isEmpty() ? editorPageTemplate(pageKind_) : customTemplate_;
    // Returns without raising pageLoading_, so a read asked for later is not queued behind a page
    // that never comes.
    if (text.isEmpty()) {
        qCCritical(lcComposeEditor) << "<MailCompose> no editor page to load; the editor stays empty";
        return;
    }
    EditorTemplateValues values;
    values.language = kvm::wan_preferredLanguage();
    // The family comes last: a family the machine lacks falls back to the
    // sans-serif one, as the toolbar shows it, not to the engine's serif.
    values.fontCss = jsEditor_->composeFont().cssStyleRepresent() + QStringLiteral(", sans-serif");
    values.toolList = showHtmlToolbar_ ? toolbarDesc_ : QString();
    // A null placeholder takes the localized default, while an empty but non-null one is kept as
    // it is.
    values.placeholder =
        placeholder_.isNull() ? kvm::localized(QStringLiteral("mail.compose.body.placeholder")) : placeholder_;
    const QUrl url = pageUrl();
    // The filled text is registered first, because load() below asks for the address built from
    // the same token and file.
    EditorPageRegistry::shared().put(pageToken(), editorPageFile(pageKind_), fillEditorTemplate(text, values));

    // Lets the owner bind its page objects ahead of the bridge set-up and the load.
    if (delegate_) delegate_->pageObjectsWillAttach(*this);
    jsEditor_->setJSContext(host_);
    page_->setPageUrl(url);
    // Raised ahead of load(), so that reads asked for from here on are queued.
    pageLoading_ = true;
    ++loadGeneration_;
    page_->load(url);
}

void ComposeEditorView::afterContentLoaded(std::function<void()> work) {
    // With no load going on, the work runs inside this call, so a caller must be ready for it
    // before afterContentLoaded() returns.
    if (!pageLoading_) {
        work();
        return;
    }
    afterContentLoaded_.push_back(std::move(work));
}

void ComposeEditorView::flushAfterContentLoaded() {
    // The flag falls first, so work that asks for another read gets it at once instead of queueing
    // it again.
    pageLoading_ = false;
    // The queue is moved out before it runs, because a piece of work may start a load and queue
    // more. The ready report, a failed load and the time limit can each lead here; whichever comes
    // later finds nothing left to run.
    auto waiting = std::move(afterContentLoaded_);
    afterContentLoaded_.clear();
    for (auto& work : waiting) work();
}

void ComposeEditorView::prepareForReuse() { jsEditor_->cleanup(); }

// `cleared_` stays up until the next onLoadBody(); draft answers, link clicks and mention reports
// arriving meanwhile are dropped. Reads that are still queued are not removed here and run when
// the queue is flushed.
void ComposeEditorView::clear() {
    cleared_ = true;
    jsEditor_->cleanup();
    host_->unbind(kMarkdownHelper);
    host_->unbind(kClient);
    host_->unbind(QStringLiteral("AppInterceptor"));
    delegate_ = nullptr;
}

// Reading back ----------------------------------------------------------------------------

QString ComposeEditorView::unwrapEditor(const QString& html) {
    QString text = html.trimmed();
    bool found = cutWrapper(text, QStringLiteral("<span id=\"mailbox-conversation\""), QStringLiteral("</span>"));
    found = cutWrapper(text, QStringLiteral("<div id=\"mailbox-conversation\""), QStringLiteral("</div>")) || found;
    if (found) {
        // What is left begins with the remainder of the opening tag. For a div wrapper with the
        // extra attribute class="a" around the text Hi, cutWrapper() leaves class="a">Hi, and
        // cutting after the first > leaves Hi. A remainder without any > gives an empty text.
        const qsizetype end = text.indexOf(QLatin1Char('>'));
        text = end < 0 ? QString() : text.mid(end + 1);
    }
    return text;
}

void ComposeEditorView::getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) {
    // Waits for the page, since a read made before the body has gone in would return an editor
    // without it.
    afterContentLoaded([this, unwrap, includeInlineAttachments, done = std::move(done)]() mutable {
        jsEditor_->messageForSend(false, includeInlineAttachments,
                                  [unwrap, done = std::move(done)](std::optional<zorvel::KVMComposeBodyResult> result) {
                                      // The wrapper comes off when the caller asked for it and the
                                      // result is marked as changed; an unchanged body is passed
                                      // on as it is. A missing result reaches `done` as nullopt.
                                      if (unwrap && result && result->isChanged)
                                          result->body = unwrapEditor(result->body);
                                      if (done) done(result);
                                  });
    });
}

void ComposeEditorView::ensureInlineImages(CidsAnswer done) {
    afterContentLoaded([this, done = std::move(done)]() mutable { queryInlineImages(std::move(done)); });
}

void ComposeEditorView::queryInlineImages(CidsAnswer done) {
    // Two queries follow one another, and the view may be deleted before either answers; the chain
    // then stops and `done` is not called.
    QPointer<ComposeEditorView> self(this);
    jsEditor_->queryInlineImageCids([self, done = std::move(done)](const QStringList& body) mutable {
        if (!self) return;
        self->jsEditor_->queryInlineImageCidsInMailSignature(
            [self, body, done = std::move(done)](const QStringList& signature) {
                if (!self) return;
                QStringList cids;
                QSet<QString> seen;
                // Keeps the order of first sight, body before signature: body [a, b, a] and
                // signature [b, c] give [a, b, c].
                for (const QString& cid : body + signature) {
                    if (seen.contains(cid)) continue;
                    seen.insert(cid);
                    cids.push_back(cid);
                }
                qCInfo(lcComposeEditor) << "<MailCompose> ensure cids" << cids;
                // The delegate hears the list before the asker does.
                if (self->delegate_) self->delegate_->didEnsureInlineImages(cids);
                if (done) done(cids);
            });
    });
}

void ComposeEditorView::ensureSignatureInlineImages(CidsAnswer done) {
    // Unlike ensureInlineImages(), this asks the editor at once and does not wait for a load to
    // end.
    jsEditor_->querySignatureInlineImageCids(std::move(done));
}

void ComposeEditorView::getDraftContent(ValueAnswer done) { jsEditor_->getDraftContent(std::move(done)); }

void ComposeEditorView::processAtContent(MentionsAnswer done) {
    callPageFunction(QStringLiteral("processAtContent"), {}, [done = std::move(done)](const QVariant& answer) {
        // Anything but a list, including the invalid value callPageFunction() gives while the
        // bridge is not attached, becomes nullopt. An empty list stays an empty list.
        if (answer.typeId() != QMetaType::QVariantList) {
            if (done) done(std::nullopt);
            return;
        }
        QList<PageMention> people;
        for (const QVariant& entry : answer.toList()) {
            // An entry that is not an object, or lacks a key, yields empty strings and is not
            // skipped.
            const QVariantMap person = entry.toMap();
            people.push_back({person.value(QStringLiteral("email")).toString(),
                              person.value(QStringLiteral("displayName")).toString()});
        }
        if (done) done(people);
    });
}

// Holds back the saves that change reports would start and also one already scheduled, whose timer
// looks at this flag again. saveLocalDraftNow() does not look at it.
void ComposeEditorView::pauseAutoSave() { jsEditor_->autoSave = false; }
void ComposeEditorView::resumeAutoSave() { jsEditor_->autoSave = true; }
bool ComposeEditorView::isAutoSaveOn() const { return jsEditor_->autoSave; }
void ComposeEditorView::setEditorFocus(bool focus) {
    jsEditor_->setFocus(focus);
    // The widget needs the keyboard focus too, or typing would not reach the page. When focus is
    // taken from the editor, the widget's own is left alone.
    if (focus) webView_->setFocus();
}

// Formatting ------------------------------------------------------------------------------

void ComposeEditorView::toggleBold() { jsEditor_->toggleBold(); }
void ComposeEditorView::toggleItalic() { jsEditor_->toggleItalic(); }
void ComposeEditorView::toggleUnderline() { jsEditor_->toggleUnderline(); }
void ComposeEditorView::setBodyTextColor(const QColor& color) { jsEditor_->setBodyTextColor(color); }
void ComposeEditorView::setBodyBackgroundColor(const QColor& color) { jsEditor_->setBodyBackgroundColor(color); }
void ComposeEditorView::setBodyTextFontFamily(const QString& family) { jsEditor_->setBodyTextFontFamily(family); }
void ComposeEditorView::setBodyTextFontSize(unsigned points) { jsEditor_->setBodyTextFontSize(points); }
void ComposeEditorView::setAlignment(unsigned alignment) { jsEditor_->setAlignment(alignment); }
void ComposeEditorView::setLineHeight(double factor) { jsEditor_->setLineHeight(factor); }
void ComposeEditorView::checkSpell() { jsEditor_->spellCheck(); }
void ComposeEditorView::insertTable(unsigned rows, unsigned columns) { jsEditor_->insertTable(rows, columns); }
void ComposeEditorView::markLink(const QString& url) {
    // Only a link a recipient's reader may follow goes into the mail.
    const QString link = MakeLinkController::mailLink(url);
    // An empty result means that the address was not accepted; the body then stays as it is.
    if (!link.isEmpty()) jsEditor_->markLink(link);
}
void ComposeEditorView::insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) { jsEditor_->insertImage(asset); }
void ComposeEditorView::setListBullets(const QString& style) { jsEditor_->setListBullets(style); }

// Paste -------------------------------------------------------------------------------------

void ComposeEditorView::pasteWithoutFormat() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText() || data->text().isEmpty()) return;
    // Copied out now because the clipboard owns its data and may change before the next turn, when
    // the insertion runs.
    const QString text = data->text();
    QPointer<ComposeEditorView> self(this);
    QTimer::singleShot(0, this, [self, text] {
        if (!self) return;
        self->jsEditor_->insertText(PasteHandler::plainTextHtml(text, self->jsEditor_->composeFont()));
    });
}

void ComposeEditorView::paste() {
    const PasteHandler::Result result = paste_->handle(QGuiApplication::clipboard()->mimeData());
    switch (result.kind) {
        // The handler left this content alone, so the engine pastes it in its own way.
        case PasteHandler::Kind::NotHandled: page_->triggerAction(QWebEnginePage::Paste); break;
        case PasteHandler::Kind::Files:
            if (!delegate_) break;
            // The delegate gets the files one by one as assets, then all paths in a single call;
            // false marks them as ordinary attachments, not big ones.
            for (const auto& file : result.files) delegate_->didAddFileFromWebView(file, false);
            delegate_->didAddFilesFromWebView(result.paths, false);
            break;
        case PasteHandler::Kind::PdfImage:
        case PasteHandler::Kind::Image: break;
    }
}

QMenu* ComposeEditorView::createContextMenu(const QUrl& link) {
    // The view is the parent, so an unshown menu lives as long as the view. The constructor's
    // handler sets WA_DeleteOnClose to be rid of it sooner.
    auto* menu = new QMenu(this);
    QAction* plain = menu->addAction(kvm::localized(QStringLiteral("mail.compose.paste_without_format")));
    // Ctrl+V is Paste here, so the plain paste takes Shift+Ctrl+V.
    plain->setShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_V));
    connect(plain, &QAction::triggered, this, &ComposeEditorView::pasteWithoutFormat);
    menu->addSeparator();
    // The page's own items follow; on a link the first opens it, as
    // Ctrl+click does.
    if (link.isValid() && !link.isEmpty()) {
        QAction* open = menu->addAction(kvm::localized(QStringLiteral("mail.compose.openLink")));
        connect(open, &QAction::triggered, this, [this, link] {
            if (delegate_ && !cleared_) delegate_->dispatchLink(link);
        });
        menu->addSeparator();
    }
    // These actions belong to the page, so deleting the menu leaves them intact.
    for (const auto action : {QWebEnginePage::Undo, QWebEnginePage::Redo}) menu->addAction(page_->action(action));
    menu->addSeparator();
    for (const auto action : {QWebEnginePage::Cut, QWebEnginePage::Copy}) menu->addAction(page_->action(action));
    // Just the engine's label is borrowed: its own action would go past paste() and so past the
    // handling of files and pictures.
    QAction* pasteAction = menu->addAction(page_->action(QWebEnginePage::Paste)->text());
    pasteAction->setShortcut(QKeySequence::Paste);
    connect(pasteAction, &QAction::triggered, this, &ComposeEditorView::paste);
    menu->addAction(page_->action(QWebEnginePage::SelectAll));
    return menu;
}

// Page objects ----------------------------------------------------------------------------------

void ComposeEditorView::bindPageObject(const QString& name, zorvel::BridgeObject* object) {
    // clear() and the destructor do not keep a list of names bound here, so the owner should
    // unbind its own objects with unbindPageObject().
    host_->bind(name, object, wan::kGrantWebCompose);
}

void ComposeEditorView::unbindPageObject(const QString& name) { host_->unbind(name); }

void ComposeEditorView::callPageFunction(const QString& name, const QVariantList& arguments, ValueAnswer done) {
    // Until the bridge is attached the call cannot be made; an invalid value answers at once, so
    // the asker is not left waiting.
    if (!host_->isAttached()) {
        if (done) done(QVariant());
        return;
    }
    zorvel::KVMJSCaller::callFunctionWithParams(page_, name, arguments, std::move(done));
}

// Bridge reports --------------------------------------------------------------------------------

void ComposeEditorView::editorDidLoaded() {
    if (!inlineSources_.isEmpty()) jsEditor_->setInlineImageSource(inlineSources_);
    // The body, quote and signature go in on the turn after the load
    // report; reads queued behind them see the whole content.
    QTimer::singleShot(0, this, [this] { flushAfterContentLoaded(); });
}

void ComposeEditorView::contentDidLoaded() {
    if (delegate_) delegate_->contentDidLoaded();
}

void ComposeEditorView::contentDidChanged() {
    if (!delegate_) return;
    delegate_->contentDidChanged();
    // With auto-save off the delegate still hears of the change, but no save is started.
    if (jsEditor_->autoSave) scheduleLocalSave();
}

// A local save follows a change report, at most one a second: a change
// within the second after a save is saved once that second is over.
void ComposeEditorView::scheduleLocalSave() {
    // One pending save is enough: it reads the draft when it fires and so takes in the changes
    // made until then.
    if (localSavePending_) return;
    const qint64 now = kvm::uiClock().nowMs();
    // With the last save at 5000 ms and now at 5300, the wait is 5000 + 1000 - 5300 = 700 ms. At
    // 7200 the sum is negative and the wait becomes 0. A negative lastLocalSaveMs_ stands for no
    // save so far.
    const qint64 wait = lastLocalSaveMs_ < 0 ? 0 : std::max<qint64>(0, lastLocalSaveMs_ + kLocalSaveSpacingMs - now);
    localSavePending_ = true;
    kvm::uiClock().schedule(wait, this, [this] {
        // Lowered before the checks, so that a save given up here does not block later ones.
        localSavePending_ = false;
        if (!jsEditor_->autoSave || !delegate_) return;
        // The second counts from asking for the draft, not from the answer.
        lastLocalSaveMs_ = kvm::uiClock().nowMs();
        QPointer<ComposeEditorView> self(this);
        jsEditor_->getDraftContent([self](const QVariant& draft) {
            const QVariantMap map = draft.toMap();
            // The answer may come after the view has been deleted or cleared. One without html is
            // no draft, and passing it on would save an empty text.
            if (!self || !self->delegate_ || self->cleared_ || !map.contains(QStringLiteral("html"))) return;
            self->delegate_->saveDraft(map.value(QStringLiteral("html")).toString(),
                                       map.value(QStringLiteral("isFullBody")).toBool());
        });
    });
}

void ComposeEditorView::saveLocalDraftNow(std::function<void()> asked) {
    if (cleared_ || !delegate_) {
        if (asked) asked();
        return;
    }
    // Restarts the spacing as well, so the next change report does not save again right away. A
    // save already scheduled still runs.
    lastLocalSaveMs_ = kvm::uiClock().nowMs();
    QPointer<ComposeEditorView> self(this);
    jsEditor_->getDraftContent([self, asked = std::move(asked)](const QVariant& draft) {
        const QVariantMap map = draft.toMap();
        if (self && self->delegate_ && !self->cleared_ && map.contains(QStringLiteral("html")))
            self->delegate_->saveDraft(map.value(QStringLiteral("html")).toString(),
                                       map.value(QStringLiteral("isFullBody")).toBool());
        // Runs whether or not a draft was handed over, even if the view is gone by then, so a
        // caller waiting to go on is released.
        if (asked) asked();
    });
}

void ComposeEditorView::toggleAutoSave() {
    if (delegate_) delegate_->toggleAutoSave();
}

void ComposeEditorView::editorFrameHeightDidUpdate(double height) {
    if (delegate_) delegate_->webFrameHeightDidUpdate(height);
}

void ComposeEditorView::styleProperty(unsigned code, const QVariant& value) {
    if (delegate_) delegate_->styleProperty(code, value);
}

void ComposeEditorView::didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) {
    if (delegate_) delegate_->didAddFileFromWebView(asset, isBigAttachment);
}

void ComposeEditorView::didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) {
    if (delegate_) delegate_->didAddInlineAttachment(attachment, mailId);
}

void ComposeEditorView::editorOnPickImage() {
    if (delegate_) delegate_->willPickImage();
}

// Drops ---------------------------------------------------------------------------------------

DropZoneOverlay* ComposeEditorView::dropZone() const { return dropZone_.data(); }

bool ComposeEditorView::isDropZoneShown() const { return dropZone_ && !dropZone_->isHidden(); }

void ComposeEditorView::showDraggingZone() {
    // A further drag event while the zone is up must not stack a second overlay on it.
    if (isDropZoneShown()) return;
    dropZone_ = new DropZoneOverlay(*this, this);
    // The overlay covers the web view exactly and is raised above it, so the drop lands on the
    // overlay; the event filter ignores drops that reach the web view.
    dropZone_->setGeometry(webView_->geometry());
    dropZone_->show();
    dropZone_->raise();
    dropZone_->setFocus();
    qCInfo(lcComposeEditor) << "should show dragging area";
}

void ComposeEditorView::dropFiles(const QStringList& paths, bool isBigAttachment) {
    // The editor takes the paths one at a time; the delegate then gets the whole list once.
    for (const QString& path : paths) jsEditor_->didDropFile(path, isBigAttachment);
    if (delegate_) delegate_->didAddFilesFromWebView(paths, isBigAttachment);
}

void ComposeEditorView::watchFocusProxy() {
    // Keys and drags arrive at the inner widget that the engine uses as focus proxy, not at the
    // view. That widget may be missing at construction or be replaced later, so this runs again
    // when the view gets a child, and the comparison passes over a proxy already watched.
    QWidget* proxy = webView_->focusProxy();
    if (proxy && proxy != focusProxy_) {
        focusProxy_ = proxy;
        proxy->installEventFilter(this);
    }
}

bool ComposeEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == webView_ && event->type() == QEvent::ChildAdded) {
        watchFocusProxy();
    } else if (watched == focusProxy_ || watched == webView_) {
        switch (event->type()) {
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                // Compares the exact key and modifiers, ahead of the standard paste keys.
                if (key->keyCombination() == QKeyCombination(Qt::ShiftModifier | Qt::ControlModifier, Qt::Key_V)) {
                    pasteWithoutFormat();
                    return true;
                }
                if (key->matches(QKeySequence::Paste)) {
                    paste();
                    // Taking the key away from the engine keeps it from pasting a second time.
                    return true;
                }
                break;
            }
            case QEvent::DragEnter: {
                auto* drag = static_cast<QDragEnterEvent*>(event);
                // A drag from this window (text or a picture of the page
                // itself) is refused; any other shows the zone.
                if (dropZoneAcceptsSource(dragSourceOf(*drag), this)) {
                    drag->setDropAction(Qt::CopyAction);
                    drag->accept();
                    jsEditor_->shouldShowDraggingZone();
                } else {
                    drag->ignore();
                }
                // Consumed whether accepted or refused; otherwise the engine would see the drag
                // and begin its own drop handling.
                return true;
            }
            case QEvent::DragMove:
            case QEvent::Drop: {
                // The engine never takes a drop itself: dropped files are
                // attachments, and a drag from this window is refused.
                static_cast<QDropEvent*>(event)->ignore();
                return true;
            }
            default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace compose
