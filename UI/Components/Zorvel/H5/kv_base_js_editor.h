// The native half of a rich-text editor page (the compose body, the web
// compose page, the signature editor). Bound as "App" in the page's
// application world through its `BridgePageHost` (the "context"); calls the
// page's editor functions through `KVMJSCaller`, hears the page's events on
// its slots, keeps the page's inline-image sources, and drives change
// tracking and autosave for its delegate.
//
// Page answers arrive later: reading the body, the draft and the content ids
// take a function that hears the answer once. Without a context (or with
// one whose page is not attached) a call into the page does nothing and
// answers none.
//
// The source table is registered under the editor's token when the editor
// is made or bound, and leaves the registry at `cleanup`.
//
// GUI thread.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "Infrastructure/Shell/display_font_setting.h"
#include "bridge/records/wan_attachment.h"
#include "UI/Components/Zorvel/H5/bridge_page_host.h"
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"
#include "UI/Components/Zorvel/H5/wan_web_kit_file.h"

namespace zorvel {

// A body read back from the page.
struct KVMComposeBodyResult {
    QString body;
    bool isFullbody = false;
    bool isforwardedChanged = false;
    bool isChanged = true;
    // What the user changed since the page loaded: `isChanged` once the
    // loaded body is known, before that only the user's own edits.
    bool changedByUser = true;
};

// What a caller hands over to load: the body always, the rest when known.
struct KVMEditorBody {
    QString body;
    std::optional<QString> quotedBody;
    std::optional<QString> quotedBodyHeader;
    std::optional<QString> signature;
    std::optional<bool> isDraft;
    std::optional<bool> isFullBody;
    std::optional<bool> isQuotedBodyLoading;
};

// An inline image a mail already has (`cid` as the mail names it).
struct KVMInlineImageSource {
    QString cid;
    QString src;
    bool download = false;
};

// The compose window's side; every message optional.
class KVBaseJSEditorDelegate {
public:
    virtual ~KVBaseJSEditorDelegate() = default;
    virtual void editorDidLoaded() {}
    virtual void contentDidLoaded() {}
    virtual void contentDidChanged() {}
    virtual void toggleAutoSave() {}
    virtual void editorFrameHeightDidUpdate(double) {}
    virtual void styleProperty(unsigned /*code*/, const QVariant& /*value*/) {}
    virtual void didAddFileFromWebView(const std::shared_ptr<WANAsset>&, bool /*isBigAttachment*/) {}
    // A pasted inline image found among the attachments of the mail it was
    // copied from.
    virtual void didAddInlineAttachment(const WANAttachment&, const QString& /*mailId*/) {}
    virtual void editorOnPickImage() {}
    virtual void showDraggingZone() {}
};

class KVBaseJSEditor final : public BridgeObject {
    Q_OBJECT
public:
    using BodyAnswer = std::function<void(const std::optional<KVMComposeBodyResult>&)>;
    using ValueAnswer = std::function<void(const QVariant&)>;
    using CidsAnswer = std::function<void(const QStringList&)>;
    // Makes the inline image of pasted or dropped picture bytes (a file of
    // the given name and extension); none when it cannot.
    using InlineImageMaker = std::function<std::shared_ptr<WANAsset>(const QByteArray& bytes, const QString& name,
                                                                     const QString& extension, bool persist)>;
    // The inline image of a picture file that already exists; none when the
    // picture is refused (too large to keep).
    using InlineImageFromPath = std::function<std::shared_ptr<WANAsset>(const QString& path, bool persist)>;

    explicit KVBaseJSEditor(BridgePageHost* context = nullptr, QObject* parent = nullptr);
    ~KVBaseJSEditor() override;

    void setJSContext(BridgePageHost* context);
    BridgePageHost* jsContext() const { return jsContext_; }
    void cleanup();

    void loadBody(const KVMEditorBody& body);
    void rawMessageForSend(bool forSend, bool includeAttachments, BodyAnswer done);
    void messageForSend(bool forSend, bool includeAttachments, BodyAnswer done);
    // The page's frozen draft as a parsed JSON value; invalid for none.
    void getDraftContent(ValueAnswer done);
    void setFocus(bool focus);

    void toggleMarkdown();
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    void spellCheck();
    void setBodyBackgroundColor(const QColor& color);
    void setBodyTextColor(const QColor& color);
    void setBodyTextFontFamily(const QString& family);
    void setBodyTextFontSize(unsigned size);
    void setAlignment(unsigned alignment);
    void setLineHeight(double height);
    void insertTable(unsigned rows, unsigned columns);
    void markLink(const QString& address);
    void setListBullets(const QString& style);
    void insertText(const QString& html);

    void setInlineImageSource(const QList<KVMInlineImageSource>& sources);
    void insertImage(const std::shared_ptr<WANAsset>& asset);
    void addInlineImage(const std::shared_ptr<WANAsset>& asset);
    void queryInlineImageCids(CidsAnswer done);
    void querySignatureInlineImageCids(CidsAnswer done);
    void queryInlineImageCidsInMailSignature(CidsAnswer done);

    void populateForwardedIfPossible(bool needPlaceHolder = true);
    void doUpdate();
    void doBodyImport();
    void postLoadWebContent();
    void onAutoSaveTimer();

    // A file dropped on the compose web view.
    void didDropFile(const QString& path, bool isBigAttachment);
    void shouldShowDraggingZone();

    // "#RRGGBB" of a colour; none for one with no RGB form.
    static std::optional<QString> colorText(const QColor& color);
    static unsigned stylePropertyType(const QString& name);

    KVBaseJSEditorDelegate* delegate = nullptr;
    bool persistInlineImage = false;
    bool autoSave = false;
    quint64 editorMode = 0;
    InlineImageMaker inlineImageMaker;
    InlineImageFromPath inlineImageFromPath;
    // The mail the user last copied from in the reader, and the reading of
    // one of its inline attachments by content id (answered on the GUI
    // thread): how a pasted image of another mail is found.
    std::function<QString()> copiedMailId;
    std::function<void(const QString& mailId, const QString& cid, std::function<void(const QList<WANAttachment>&)>)>
        readAttachment;
    // A pasted picture of another mail that could not be found (content id
    // with "cid:"): the mail would leave with a picture no part carries.
    std::function<void(const QString& cid)> inlineAttachmentMissed;
    // A dropped or pasted picture file that `inlineImageFromPath` refused:
    // nothing was added, and the user is told why.
    std::function<void(const QString& path)> inlineImageRefused;
    std::function<biz::DisplayFontSetting()> composeFont = [] { return biz::DisplayFontSetting::defaultComposeFont(); };

    bool isEditorLoaded() const { return isEditorLoaded_; }
    bool needLoadBody() const { return needLoadBody_; }
    bool contentChanged() const { return contentChanged_; }
    bool needFocus() const { return needFocus_; }
    bool hasAutoSaveTimer() const { return timerGeneration_ != 0; }
    quint64 pastePhotoCount() const { return pastePhotoCount_; }
    const std::optional<QString>& beforeBody() const { return beforeBody_; }
    const std::shared_ptr<KVMInlineImageURLSources>& cidSourceSet() const { return cidSourceSet_; }

    static constexpr qint64 kAutoSaveIntervalMs = 90000;
    static constexpr qint64 kBaselineDelayMs = 200;

public slots:
    void onEditorDidLoad();
    void contentHeightDidChange(double height);
    void onDirtyChanged();
    void onStylePropertyStateUpdate(const QString& name, bool active);
    void onStylePropertyValueUpdate(const QString& name, const QVariant& value);
    void onStylePropertyEnableUpdate(const QString& name, bool disabled);
    void onPasteImageData(const QString& dataUrl);
    void onPasteInlineResource(const QString& typesJson);
    void onPasteInlineAttachment(const QVariantList& attachments);
    void onPickImages();
    void onDropAttachment(const QVariant& value);

private:
    QWebEnginePage* livePage() const;
    void exec(const QString& command);
    void exec(const QString& command, const QVariant& value);
    void callWithDict(const QString& function, const QVariantMap& dict);
    void callParams(const QString& function, const QVariantList& params, ValueAnswer done = {});
    void queryCids(const QString& function, CidsAnswer done);
    void startBaseline();
    void scheduleTick(quint64 generation);
    void stopTimer() { timerGeneration_ = 0; }
    QString registerAsset(const std::shared_ptr<WANAsset>& asset);
    QString nextPastedName();
    void pasteBytes(const QByteArray& bytes, const QString& extension);
    void reportStyle(const QString& name, const QVariant& value);

    QPointer<BridgePageHost> jsContext_;
    bool isEditorLoaded_ = false;
    bool needLoadBody_ = false;
    bool isFullBody_ = false;
    bool isLoadDraft_ = false;
    bool isLoadingQuoted_ = false;
    bool needFocus_ = false;
    bool contentChanged_ = false;
    quint64 pastePhotoCount_ = 0;
    quint64 timerGeneration_ = 0;
    quint64 nextGeneration_ = 0;
    std::shared_ptr<KVMInlineImageURLSources> cidSourceSet_;
    QString quotedBody_;
    QString quotedHeader_;
    QString signature_;
    QString body_;
    std::optional<QString> beforeBody_;
};

}  // namespace zorvel
