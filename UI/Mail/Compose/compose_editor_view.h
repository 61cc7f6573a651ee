// The compose editor: one web view showing an editor page of ours (the
// mail compose page, the plain editor page or the signature page) in the
// editors' locked profile, driven through the editor bridge
// (`zorvel::KVBaseJSEditor`, bound as "App").
//
// Each view's page has an address of its own,
// "quenrak://pages/compose/<page>.html?w=<token>", served from the page's
// template filled with six values in order: the language code, the language
// code again, the style sheet's name, the default compose font's CSS text,
// the page's tool list (empty unless the page toolbar is on) and the
// placeholder text. The templates are read once per process. The bridge's
// inline-image table carries the view's token, so two editors whose mails
// both say "cid:image001" each show their own picture.
//
// The page never navigates: a clicked link goes to the link dispatch and
// the editor stays where it is whatever the dispatch answers; no window
// opens. Page answers are asynchronous: the body for sending and the
// content ids come back through the functions handed in.
//
// Paste is caught on the view's focus proxy and its context menu (HTML to
// the page, PDF as an inline PNG, file lists as attachments, Shift+Ctrl+V
// without format); file drags over the view show the two-area drop zone.
//
// GUI thread.
#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"
#include "UI/Mail/Compose/editor_page.h"

class QWebEngineView;
class QWebEnginePage;
class QMenu;
class QDropEvent;

namespace compose {

class ComposeEditorView;
class ComposeEditorClient;
class DropZoneOverlay;
class PasteHandler;

// The owner's side; every call optional. Called on the GUI thread, never
// from inside a call the owner made into the view.
// One person the body mentions with "@".
struct PageMention {
    QString email;
    QString displayName;
    bool operator==(const PageMention&) const = default;
};

class ComposeEditorDelegate {
public:
    virtual ~ComposeEditorDelegate() = default;
    // Asked as the page is about to load: the inline images the body refers
    // to (each with "cid:<id>", its source and whether it is downloaded).
    virtual QList<zorvel::KVMInlineImageSource> inlineResources() { return {}; }
    // Asked as the page is about to load: whether autosave runs.
    virtual bool shouldAutoSave() { return false; }
    virtual void webFrameHeightDidUpdate(double /*height*/) {}
    // A file or picture dropped or pasted into the editor (a `WANWebKitFile`
    // for files, a `WANInlineImage` for pictures).
    virtual void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& /*asset*/, bool /*isBigAttachment*/) {}
    // Files dropped or pasted as a list of paths, in order (one report per
    // drop or paste; the single-file calls above still come for each).
    virtual void didAddFilesFromWebView(const QStringList& /*paths*/, bool /*isBigAttachment*/) {}
    virtual void didAddInlineAttachment(const WANAttachment& /*attachment*/, const QString& /*mailId*/) {}
    // The content ids still in the body and in the mail signature, each
    // once, in no fixed order.
    virtual void didEnsureInlineImages(const QStringList& /*cids*/) {}
    virtual void willPickImage() {}
    virtual void contentDidLoaded() {}
    // A style report under the caret: code 1 font size, 2 family, 3 bold,
    // 4 italic, 5 underline, 10 colour ("#RRGGBB"); never 0.
    virtual void styleProperty(unsigned /*code*/, const QVariant& /*value*/) {}
    // The page's objects are about to be given to a new page: the owner
    // binds its own ("client", "AppInterceptor") with `bindPageObject`.
    virtual void pageObjectsWillAttach(ComposeEditorView& /*view*/) {}
    // The autosave tick found the content changed (the server save).
    virtual void toggleAutoSave() {}
    // The page reported a change.
    virtual void contentDidChanged() {}
    // A local autosave while autosave is on: the editor's content as a
    // draft body (what `onLoadBody` takes back with `isDraft`) and whether
    // it holds the quoted part. At most once a second, after a change
    // report.
    virtual void saveDraft(const QString& /*content*/, bool /*isFullBody*/) {}
    // The page's mentions changed ("client" `atRecipientsChanged`).
    virtual void atRecipientsChanged() {}
    // A clicked link; the editor does not navigate whatever the answer.
    virtual bool dispatchLink(const QUrl& /*url*/) { return false; }
};

class ComposeEditorView final : public QWidget, private zorvel::KVBaseJSEditorDelegate {
    Q_OBJECT

public:
    using BodyAnswer = zorvel::KVBaseJSEditor::BodyAnswer;
    using ValueAnswer = zorvel::KVBaseJSEditor::ValueAnswer;
    using CidsAnswer = zorvel::KVBaseJSEditor::CidsAnswer;
    // None: the page has no "processAtContent".
    using MentionsAnswer = std::function<void(const std::optional<QList<PageMention>>&)>;

    static const QString kDefaultToolbarDesc;
    static const QString kSignatureToolbarDesc;

    explicit ComposeEditorView(QWidget* parent = nullptr);
    ~ComposeEditorView() override;

    // Configuration, before the first body.
    void setDelegate(ComposeEditorDelegate* delegate) { delegate_ = delegate; }
    ComposeEditorDelegate* delegate() const { return delegate_; }
    void setPageKind(EditorPageKind kind) { pageKind_ = kind; }
    // A template text to fill instead of the kind's page (empty: the
    // kind's); it is served under the kind's page name.
    void setComposeTemplate(const QString& text) { customTemplate_ = text; }
    // How long a loaded page may take to report that its editor is ready
    // before the reads waiting for it are answered with what there is.
    static constexpr qint64 kReadyLimitMs = 10000;
    EditorPageKind pageKind() const { return pageKind_; }
    // The hint an empty editor shows (null: the mail's).
    void setPlaceholder(const QString& text) { placeholder_ = text; }
    void setToolbarDesc(const QString& desc) { toolbarDesc_ = desc; }
    const QString& toolbarDesc() const { return toolbarDesc_; }
    void setShowHtmlToolbar(bool show) { showHtmlToolbar_ = show; }
    bool showHtmlToolbar() const { return showHtmlToolbar_; }
    void toggleShowToolbar() { showHtmlToolbar_ = !showHtmlToolbar_; }
    void setPersistInlineImage(bool persist);
    // Mode 1 is the signature mode: no default area, quoted part or
    // signature is added, and the content counts as loaded at once.
    void setEditorMode(quint64 mode);

    // Content.
    void onLoadBody(const zorvel::KVMEditorBody& body);
    void onLoadBodyString(const QString& body);
    // The body to send or save; none when the page gives none. With
    // `unwrap`, a changed body comes without the editor's outer element.
    // While the page is still loading the body, the answer waits for it
    // (as does `ensureInlineImages`): a read before then finds no body.
    void getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done);
    // The content ids of the body and the mail signature, to the delegate's
    // `didEnsureInlineImages` and to `done` when given.
    void ensureInlineImages(CidsAnswer done = {});
    // The ids of the signature being edited (the signature page).
    void ensureSignatureInlineImages(CidsAnswer done);
    void getDraftContent(ValueAnswer done);
    // The people the body mentions, as the page's "processAtContent"
    // answers (the page also hands them to "client").
    void processAtContent(MentionsAnswer done);
    void pauseAutoSave();
    void resumeAutoSave();
    bool isAutoSaveOn() const;
    // The local save of what the page holds, at once (the program is
    // ending); `asked` once the delegate has it, or at once when there is
    // no page to ask.
    void saveLocalDraftNow(std::function<void()> asked);
    void setEditorFocus(bool focus);
    // Ready for another body: the next load loads the page again.
    void prepareForReuse();
    // The owner is done: the page's objects go and nothing reaches the
    // owner again.
    void clear();

    // Formatting.
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void setBodyTextColor(const QColor& color);
    void setBodyBackgroundColor(const QColor& color);
    void setBodyTextFontFamily(const QString& family);
    void setBodyTextFontSize(unsigned points);
    void setAlignment(unsigned alignment);  // 0 left, 1 centre, 2 right
    void setLineHeight(double factor);
    void checkSpell();
    void insertTable(unsigned rows, unsigned columns);
    void markLink(const QString& url);
    void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset);
    void setListBullets(const QString& style);

    // Pastes the clipboard's text without its format (Shift+Ctrl+V and the
    // context menu's first entry); nothing when it holds no text.
    void pasteWithoutFormat();
    // Pastes the clipboard as Ctrl+V does in the editor.
    void paste();

    // The page's own objects ("client", "AppInterceptor") for the owner,
    // given to the page under the compose grant; and a page function of the
    // owner's (such as "processAtContent"), its answer to `done`.
    void bindPageObject(const QString& name, zorvel::BridgeObject* object);
    void unbindPageObject(const QString& name);
    void callPageFunction(const QString& name, const QVariantList& arguments, ValueAnswer done = {});

    QWebEngineView* composeWebView() const { return webView_; }
    QWebEnginePage* page() const;
    zorvel::KVBaseJSEditor& jsEditor() { return *jsEditor_; }
    zorvel::BridgePageHost& bridgeHost() { return *host_; }
    // The page's "client" object (mentions and the company directory).
    ComposeEditorClient& client() { return *client_; }
    // This view's page token and the page address it loads.
    const QString& pageToken() const;
    QUrl pageUrl() const;
    // The context menu for a point of the page (the caller owns it), on
    // `link` when the point is on one.
    QMenu* createContextMenu(const QUrl& link);
    // Whether the drop zone is shown.
    bool isDropZoneShown() const;
    DropZoneOverlay* dropZone() const;
    PasteHandler& pasteHandler() { return *paste_; }
    // Whether dropped files go as big attachments: set by the zone's area
    // the pointer last entered, kept between drags.
    bool isBigAttachments() const { return isBigAttachments_; }
    // The widget a drag comes from (the drag's own source unless a test
    // says otherwise); a drag from this window is refused.
    std::function<const QObject*(const QDropEvent&)> dragSourceOf;

    // Removes the editor's outer element (id "mailbox-conversation"), or
    // only trims a text without it.
    static QString unwrapEditor(const QString& html);

signals:
    // The page's template finished loading (for tests and the owner's
    // timing); the content may still be on its way.
    void pageLoaded(bool ok);
    // The page's script objects ("App", "client" and those bound by the
    // owner) have reached a newly loaded page.
    void scriptContextCreated();

private:
    // KVBaseJSEditorDelegate
    void editorDidLoaded() override;
    void contentDidLoaded() override;
    void contentDidChanged() override;
    void toggleAutoSave() override;
    void editorFrameHeightDidUpdate(double height) override;
    void styleProperty(unsigned code, const QVariant& value) override;
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) override;
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override;
    void editorOnPickImage() override;
    void showDraggingZone() override;

    void loadPage();
    // Runs `work` once the page has its body (at once when no load runs).
    void afterContentLoaded(std::function<void()> work);
    void queryInlineImages(CidsAnswer done);
    void flushAfterContentLoaded();
    void scheduleLocalSave();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchFocusProxy();

    friend class DropZoneOverlay;
    void dropFiles(const QStringList& paths, bool isBigAttachment);

    ComposeEditorDelegate* delegate_ = nullptr;
    EditorPageKind pageKind_ = EditorPageKind::Default;
    QString customTemplate_;
    QString placeholder_;
    QString toolbarDesc_;
    bool showHtmlToolbar_ = false;
    bool persistInlineImage_ = false;
    bool localSavePending_ = false;
    qint64 lastLocalSaveMs_ = -1;
    bool cleared_ = false;
    bool isBigAttachments_ = false;
    bool pageLoading_ = false;
    // Counts the loads, so that a late time limit of an earlier load is void.
    quint64 loadGeneration_ = 0;
    std::vector<std::function<void()>> afterContentLoaded_;
    QList<zorvel::KVMInlineImageSource> inlineSources_;

    QWebEngineView* webView_ = nullptr;
    ComposeEditorPage* page_ = nullptr;
    zorvel::BridgePageHost* host_ = nullptr;
    std::unique_ptr<zorvel::KVBaseJSEditor> jsEditor_;
    QPointer<DropZoneOverlay> dropZone_;
    std::unique_ptr<PasteHandler> paste_;
    QPointer<QObject> focusProxy_;
    zorvel::BridgeObject* markdownHelper_ = nullptr;
    ComposeEditorClient* client_ = nullptr;
};

}  // namespace compose
