/*
 * Drives a mail editor that runs inside a web page, from the native side of the bridge. Commands
 * go out as script calls through `callParams` and `callWithDict`, which reach the page only while
 * its host is attached; reports from the page come back as calls on `delegate` or as new inline
 * images. A body given to `loadBody` waits until the page reports itself loaded; then the body,
 * the quoted text and a baseline reading follow in that order. The baseline in `beforeBody_` and
 * the flag `contentChanged_` settle what counts as changed and when autosave asks for a save.
 */
#include "UI/Components/Zorvel/H5/kv_base_js_editor.h"

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMimeDatabase>
#include <QTimer>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/kvm_js_caller.h"
#include "bridge/presenters/wan_attachments_ui.h"

namespace zorvel {

Q_LOGGING_CATEGORY(lcEditor, "quenrak.web.editor")

namespace {

const QString kApp = QStringLiteral("App");

QString componentText(double component) {
    // Turns a component from 0 to 1 into two upper-case hex digits: 0.5 becomes 127.5, rounds to
    // 128 and is written 80; 0.02 becomes 5 and is padded to 05.
    return QStringLiteral("%1").arg(static_cast<long>(std::lround(static_cast<float>(component * 255))), 2, 16,
                                    QLatin1Char('0'))
        .toUpper();
}

}  // namespace

KVBaseJSEditor::KVBaseJSEditor(BridgePageHost* context, QObject* parent)
    : BridgeObject(parent), cidSourceSet_(std::make_shared<KVMInlineImageURLSources>()) {
    // The registry shares this table so that other editors can find its images; `cleanup` and the
    // destructor take it out again by its token.
    InlineImageSourceRegistry::shared().add(cidSourceSet_);
    if (context) setJSContext(context);
}

KVBaseJSEditor::~KVBaseJSEditor() {
    InlineImageSourceRegistry::shared().remove(cidSourceSet_->token());
    // Another editor may have been bound under the same name on this host since, and its binding
    // must stay.
    if (jsContext_ && jsContext_->boundObject(kApp) == this) jsContext_->unbind(kApp);
    qCDebug(lcEditor) << "KVBaseJSEditor dealloc";
}

void KVBaseJSEditor::setJSContext(BridgePageHost* context) {
    // The host already in use is not bound again, which spares the page a new channel. After
    // `cleanup` has cleared `jsContext_`, the same host counts as new and is bound once more. Null
    // only lets go of the old one.
    if (context != jsContext_) {
        if (jsContext_ && jsContext_->boundObject(kApp) == this) jsContext_->unbind(kApp);
        jsContext_ = context;
        if (context) context->bind(kApp, this, wan::kGrantWebCompose);
    }
    // A cleaned-up editor bound again shows its images again.
    InlineImageSourceRegistry::shared().add(cidSourceSet_);
}

void KVBaseJSEditor::cleanup() {
    // Switched off first: a baseline reading that is still scheduled can run after this, and with
    // `autoSave` false it stops before it starts a timer.
    autoSave = false;
    stopTimer();
    if (jsContext_ && jsContext_->boundObject(kApp) == this) jsContext_->unbind(kApp);
    jsContext_ = nullptr;
    // A `loadBody` after this is kept until the page reports its load again.
    isEditorLoaded_ = false;
    InlineImageSourceRegistry::shared().remove(cidSourceSet_->token());
}

QWebEnginePage* KVBaseJSEditor::livePage() const {
    // An existing page is not enough: between the start of a load and the attach after its finish,
    // the host is detached and script calls are held back.
    return jsContext_ && jsContext_->isAttached() ? jsContext_->page() : nullptr;
}

void KVBaseJSEditor::callParams(const QString& function, const QVariantList& params, ValueAnswer done) {
    QWebEnginePage* page = livePage();
    if (!page) {
        // The caller gets its answer even without a page, at once and before this method returns,
        // as an invalid value. `rawMessageForSend` turns that into no result, `queryCids` into an
        // empty list.
        if (done) done(QVariant());
        return;
    }
    KVMJSCaller::callFunctionWithParams(page, function, params, std::move(done));
}

void KVBaseJSEditor::callWithDict(const QString& function, const QVariantMap& dict) {
    if (QWebEnginePage* page = livePage()) KVMJSCaller::callFunctionWithDict(page, function, dict);
}

void KVBaseJSEditor::exec(const QString& command) { callParams(QStringLiteral("execCommand"), {command}); }

void KVBaseJSEditor::exec(const QString& command, const QVariant& value) {
    callParams(QStringLiteral("execCommand"), {command, value});
}

// Loading -------------------------------------------------------------------

void KVBaseJSEditor::loadBody(const KVMEditorBody& body) {
    // The body is replaced on each call, by an empty one too, while an optional field that is not
    // set keeps the value of an earlier call. Quoted text can thus stay in place when a later call
    // brings only a new body.
    needLoadBody_ = true;
    body_ = body.body;
    if (body.quotedBody) quotedBody_ = *body.quotedBody;
    if (body.quotedBodyHeader) quotedHeader_ = *body.quotedBodyHeader;
    if (body.signature) signature_ = *body.signature;
    if (body.isDraft) isLoadDraft_ = *body.isDraft;
    if (body.isFullBody) isFullBody_ = *body.isFullBody;
    if (body.isQuotedBodyLoading) isLoadingQuoted_ = *body.isQuotedBodyLoading;
    // Before the load report the fields are just stored, and `onEditorDidLoad` picks them up.
    if (isEditorLoaded_) doUpdate();
}

void KVBaseJSEditor::doUpdate() {
    qCInfo(lcEditor) << "<Compose WebView> body update";
    // For a new mail the body is not sent again here; only the quoted text and signature are.
    if (isLoadDraft_ && !body_.isEmpty()) {
        callWithDict(QStringLiteral("unfreezeDraft"), {{QStringLiteral("isFullBody"), isFullBody_},
                                                       {QStringLiteral("html"), body_}});
    }
    populateForwardedIfPossible(true);
    QPointer<KVBaseJSEditor> self(this);
    // Reads a new baseline after the update. Against the old one, text put in by the program could
    // count as an edit in `messageForSend`.
    rawMessageForSend(false, false, [self](const std::optional<KVMComposeBodyResult>& result) {
        if (self) self->beforeBody_ = result ? std::optional<QString>(result->body) : std::nullopt;
    });
}

void KVBaseJSEditor::onEditorDidLoad() {
    if (!mayCall()) return;
    // Set before the delegate is told, so that a `loadBody` made from `editorDidLoaded` updates
    // the page at once instead of waiting for a report that has already come.
    isEditorLoaded_ = true;
    if (needLoadBody_) doBodyImport();
    if (delegate) delegate->editorDidLoaded();
}

void KVBaseJSEditor::doBodyImport() {
    if (!body_.isEmpty()) {
        const QString placeholder = QStringLiteral("<span id=\"placeholder\">%1</span>")
                                        .arg(kvm::localized(QStringLiteral("mail.compose.body.placeholder")));
        // The placeholder is removed as exact text, tag and localized words together; a span that
        // differs in one character stays in the body.
        if (body_.contains(placeholder)) body_.replace(placeholder, QString());
        callWithDict(QStringLiteral("unfreezeDraft"), {{QStringLiteral("isFullBody"), isFullBody_},
                                                       {QStringLiteral("html"), body_}});
    }
    // After the load report has finished, the delegate's part included.
    QTimer::singleShot(0, this, [this] { postLoadWebContent(); });
}

void KVBaseJSEditor::postLoadWebContent() {
    // Three cases: a new mail gets its quoted text with a placeholder, after a loading note if
    // that text is still on its way; a draft whose body is not complete gets it without a
    // placeholder; a draft with a full body gets nothing added.
    if (!isLoadDraft_) {
        if (isLoadingQuoted_) {
            callParams(QStringLiteral("populateForwardTextPlaceHolder"),
                       {kvm::localized(QStringLiteral("mail.compose.quoted.loading"))});
        }
        populateForwardedIfPossible(true);
    } else if (!isFullBody_) {
        populateForwardedIfPossible(false);
    }
    // Scheduled after the calls above so that the text they put in belongs to the baseline and
    // does not look like the user's work.
    kvm::uiClock().schedule(kBaselineDelayMs, this, [this] { startBaseline(); });
    // A focus asked for before the load is carried out here, once.
    if (needFocus_) {
        callParams(QStringLiteral("makeFocusOnEditor"), {});
        needFocus_ = false;
    }
}

void KVBaseJSEditor::populateForwardedIfPossible(bool needPlaceHolder) {
    // In this mode nothing is put into the page, yet the delegate is still told that the content
    // has loaded.
    if (editorMode == 1) {
        if (delegate) delegate->contentDidLoaded();
        return;
    }
    const biz::DisplayFontSetting font = composeFont();
    QString color = QStringLiteral("black");
    if (font.color) {
        // With red 1, green 0 and blue 0 the page gets #FF0000; a font setting without a color
        // leaves the name black.
        color = *colorText(QColor::fromRgbF(static_cast<float>(font.color->red), static_cast<float>(font.color->green),
                                            static_cast<float>(font.color->blue)));
    }
    callWithDict(QStringLiteral("appendDefaultEditorArea"), {{QStringLiteral("fontColor"), color},
                                                             {QStringLiteral("fontSize"), font.fontSize},
                                                             {QStringLiteral("fontFamily"), font.fontName}});
    // The signature travels with the quoted text when there is some, so only one of the two
    // branches sends it. Without quoted text it is sent on its own for a new mail but not for a
    // draft.
    if (!quotedBody_.isEmpty()) {
        callWithDict(QStringLiteral("populateForwarded"), {{QStringLiteral("forwardedBody"), quotedBody_},
                                                           {QStringLiteral("forwardHeaderText"), quotedHeader_},
                                                           {QStringLiteral("signatureText"), signature_},
                                                           {QStringLiteral("needPlaceHolder"), needPlaceHolder}});
    } else if (!signature_.isEmpty() && !isLoadDraft_) {
        callWithDict(QStringLiteral("appendSignature"), {{QStringLiteral("signatureText"), signature_}});
    } else {
        if (QWebEnginePage* page = livePage()) KVMJSCaller::callFunctionWithNumber(page, QStringLiteral("updateContentHeight"), 1);
    }
    if (delegate) delegate->contentDidLoaded();
}

// Reading -------------------------------------------------------------------

void KVBaseJSEditor::rawMessageForSend(bool forSend, bool includeAttachments, BodyAnswer done) {
    const QString css = composeFont().cssStyleRepresent();
    callParams(QStringLiteral("getEmailBody"), {includeAttachments, forSend, false, css},
               [done = std::move(done)](const QVariant& answer) {
                   const QVariantMap map = answer.toMap();
                   // The missing key is how failure shows: a page that is not attached or an
                   // answer that is no map ends here as no result, which callers can tell from an
                   // empty body.
                   if (!map.contains(QStringLiteral("message"))) {
                       if (done) done(std::nullopt);
                       return;
                   }
                   KVMComposeBodyResult result;
                   result.body = map.value(QStringLiteral("message")).toString();
                   result.isFullbody = map.value(QStringLiteral("isFullBody")).toBool();
                   // As far as the page knows; a page that cannot tell counts as edited.
                   result.changedByUser = map.value(QStringLiteral("edited"), true).toBool();
                   if (done) done(result);
               });
}

void KVBaseJSEditor::messageForSend(bool forSend, bool includeAttachments, BodyAnswer done) {
    QPointer<KVBaseJSEditor> self(this);
    rawMessageForSend(forSend, includeAttachments,
                      [self, done = std::move(done)](std::optional<KVMComposeBodyResult> result) {
                          // Compared as whole text with the baseline, so a word typed and deleted
                          // again counts as unchanged. When the texts differ, `isChanged` keeps
                          // the value it was created with.
                          if (result && self && self->beforeBody_ && result->body == *self->beforeBody_) {
                              result->isChanged = false;
                          }
                          // Against the body as loaded once it is known; before that
                          // (a close that comes as the page loads) only what the
                          // user did.
                          if (result && self) {
                              // A known baseline outweighs the page's own `edited` flag: equal
                              // text gives false even if the page reports an edit. Without a
                              // baseline, either the page's flag or a change report is enough for
                              // true.
                              result->changedByUser = self->beforeBody_ ? result->isChanged
                                                                        : result->changedByUser || self->contentChanged_;
                          }
                          if (done) done(result);
                      });
}

void KVBaseJSEditor::getDraftContent(ValueAnswer done) {
    callParams(QStringLiteral("freezeDraft"), {}, [done = std::move(done)](const QVariant& answer) {
        QVariant out;
        // The page answers with JSON in a string. An answer of another type, or text that does not
        // parse, reaches `done` as an invalid value, so the caller is answered in those cases too.
        if (answer.typeId() == QMetaType::QString) {
            bool ok = false;
            const QVariant parsed = parseJSONFragment(answer.toString().toUtf8(), &ok);
            if (ok) out = parsed;
        }
        if (done) done(out);
    });
}

void KVBaseJSEditor::setFocus(bool focus) {
    needFocus_ = true;
    // Before the load there is no editor to focus; the wish stays in `needFocus_` until
    // `postLoadWebContent` runs.
    if (focus && isEditorLoaded_) callParams(QStringLiteral("makeFocusOnEditor"), {});
}

// Change tracking and autosave ----------------------------------------------

void KVBaseJSEditor::onDirtyChanged() {
    if (!mayCall()) return;
    if (delegate) delegate->contentDidChanged();
    // Stays set until an autosave check clears it, so ten edits between two checks lead to one
    // save.
    contentChanged_ = true;
}

void KVBaseJSEditor::startBaseline() {
    QPointer<KVBaseJSEditor> self(this);
    rawMessageForSend(false, false, [self](const std::optional<KVMComposeBodyResult>& result) {
        if (!self) return;
        // A failed reading clears an older baseline as well, and `messageForSend` then relies on
        // the edit flags.
        self->beforeBody_ = result ? std::optional<QString>(result->body) : std::nullopt;
        if (!self->autoSave) return;
        // The first check comes at once, so edits made before the baseline do not wait a whole
        // interval.
        self->onAutoSaveTimer();
        // One editor runs one autosave timer: a newer one stops the older.
        const quint64 generation = ++self->nextGeneration_;
        self->timerGeneration_ = generation;
        self->scheduleTick(generation);
    });
}

void KVBaseJSEditor::scheduleTick(quint64 generation) {
    kvm::uiClock().schedule(kAutoSaveIntervalMs, this, [this, generation] {
        // Each tick schedules the next, and the number tells the chains apart. If a new baseline
        // moves `timerGeneration_` from 4 to 5, the pending tick that carries 4 ends here and
        // schedules nothing more.
        if (timerGeneration_ != generation) return;
        onAutoSaveTimer();
        scheduleTick(generation);
    });
}

void KVBaseJSEditor::onAutoSaveTimer() {
    if (!autoSave || !contentChanged_) return;
    // Cleared before the delegate is called, so an edit reported during the save is kept for the
    // next check.
    contentChanged_ = false;
    if (delegate) delegate->toggleAutoSave();
}

// Formatting ----------------------------------------------------------------

std::optional<QString> KVBaseJSEditor::colorText(const QColor& color) {
    // An invalid color gives no text, and the color setters then send no command. Colors of other
    // models are converted to RGB first, and the alpha part is dropped.
    if (!color.isValid()) return std::nullopt;
    const QColor rgb = color.toRgb();
    return QStringLiteral("#") + componentText(rgb.redF()) + componentText(rgb.greenF()) + componentText(rgb.blueF());
}

void KVBaseJSEditor::toggleMarkdown() { exec(QStringLiteral("markdown")); }
void KVBaseJSEditor::toggleBold() { exec(QStringLiteral("bold")); }
void KVBaseJSEditor::toggleItalic() { exec(QStringLiteral("italic")); }
void KVBaseJSEditor::toggleUnderline() { exec(QStringLiteral("underline")); }
void KVBaseJSEditor::spellCheck() { exec(QStringLiteral("spellcheck")); }

void KVBaseJSEditor::setBodyBackgroundColor(const QColor& color) {
    if (const auto text = colorText(color)) exec(QStringLiteral("backcolor"), *text);
}

void KVBaseJSEditor::setBodyTextColor(const QColor& color) {
    if (const auto text = colorText(color)) exec(QStringLiteral("forecolor"), *text);
}

void KVBaseJSEditor::setBodyTextFontFamily(const QString& family) { exec(QStringLiteral("fontfamily"), family); }

void KVBaseJSEditor::setBodyTextFontSize(unsigned size) {
    exec(QStringLiteral("fontsize"), QStringLiteral("%1px").arg(size));
}

void KVBaseJSEditor::setAlignment(unsigned alignment) {
    static const char* const kAlignments[] = {"left", "center", "right"};
    // 0, 1 and 2 select left, center and right; the test keeps a larger number from reading past
    // the table and makes it left.
    exec(QStringLiteral("justify"), QString::fromLatin1(alignment < 3 ? kAlignments[alignment] : "left"));
}

void KVBaseJSEditor::setLineHeight(double height) { exec(QStringLiteral("lineheight"), QString::number(height)); }

void KVBaseJSEditor::insertTable(unsigned rows, unsigned columns) {
    // The command takes one string, not a map: 2 rows and 3 columns become {"row":2,"col":3}.
    // Plain numbers need no escaping, so a template will do.
    exec(QStringLiteral("inserttable"), QStringLiteral("{\"row\":%1,\"col\":%2}").arg(rows).arg(columns));
}

void KVBaseJSEditor::markLink(const QString& address) {
    // Built by `jsonfy` and not from a template, because an address may hold quotes or backslashes
    // that would break hand-made JSON.
    exec(QStringLiteral("link"), jsonfy({{QStringLiteral("href"), address}}, true));
}

void KVBaseJSEditor::setListBullets(const QString& style) {
    static const QStringList kUnordered = {QStringLiteral("none"), QStringLiteral("disc"), QStringLiteral("circle"),
                                           QStringLiteral("square")};
    // A name outside the four, such as decimal, selects the ordered list; the style goes along
    // with either command.
    exec(kUnordered.contains(style) ? QStringLiteral("insertunorderedlist") : QStringLiteral("insertorderedlist"),
         style);
}

void KVBaseJSEditor::insertText(const QString& html) { exec(QStringLiteral("inserthtml"), html); }

// Style reports --------------------------------------------------------------

unsigned KVBaseJSEditor::stylePropertyType(const QString& name) {
    // These numbers are what the delegate receives, so they have to match its own reading of them.
    static const QHash<QString, unsigned> kTypes = {
        {QStringLiteral("fontsize"), 1}, {QStringLiteral("fontfamily"), 2}, {QStringLiteral("bold"), 3},
        {QStringLiteral("italic"), 4},   {QStringLiteral("underline"), 5},  {QStringLiteral("forecolor"), 10},
    };
    return kTypes.value(name, 0);
}

void KVBaseJSEditor::reportStyle(const QString& name, const QVariant& value) {
    const unsigned code = stylePropertyType(name);
    // The three kinds of style report meet here. A report on `bold` arrives as code 3 with the
    // page's value, while a name missing from the table has code 0 and is dropped.
    if (code != 0 && delegate) delegate->styleProperty(code, value);
}

void KVBaseJSEditor::onStylePropertyStateUpdate(const QString& name, bool active) {
    // Asked before the log line, so a refused message does not write page text into the log
    // either.
    if (!mayCall()) return;
    qCDebug(lcEditor).noquote() << QStringLiteral("property name: %1, isActive: %2").arg(name).arg(active ? 1 : 0);
    reportStyle(name, active);
}

void KVBaseJSEditor::onStylePropertyValueUpdate(const QString& name, const QVariant& value) {
    if (!mayCall()) return;
    qCDebug(lcEditor).noquote() << QStringLiteral("property name %1, value: %2").arg(name, value.toString());
    reportStyle(name, value);
}

void KVBaseJSEditor::onStylePropertyEnableUpdate(const QString& name, bool disabled) {
    if (!mayCall()) return;
    qCDebug(lcEditor).noquote() << QStringLiteral("property name %1, is Disabled: %2").arg(name).arg(disabled ? 1 : 0);
    reportStyle(name, disabled);
}

void KVBaseJSEditor::contentHeightDidChange(double height) {
    if (!mayCall()) return;
    qCInfo(lcEditor).noquote() << QStringLiteral("height from webview = %1").arg(height, 0, 'f', 0);
    if (delegate) delegate->editorFrameHeightDidUpdate(height);
}

void KVBaseJSEditor::onPickImages() {
    if (!mayCall()) return;
    if (delegate) delegate->editorOnPickImage();
}

void KVBaseJSEditor::onDropAttachment(const QVariant&) {}

void KVBaseJSEditor::shouldShowDraggingZone() {
    if (delegate) delegate->showDraggingZone();
}

// Inline images ---------------------------------------------------------------

QString KVBaseJSEditor::registerAsset(const std::shared_ptr<WANAsset>& asset) {
    const QString cid = WANAttachmentViewModel::GenerateCIDFromURL(asset->localUrl());
    // The table key carries the prefix and the returned id does not: for an id a1 the key is
    // cid:a1 and the page is given a1.
    cidSourceSet_->addSource(QStringLiteral("cid:%1").arg(cid), QUrl(asset->localUrl()));
    return cid;
}

void KVBaseJSEditor::insertImage(const std::shared_ptr<WANAsset>& asset) {
    if (!asset) return;
    const QString cid = registerAsset(asset);
    callWithDict(QStringLiteral("insertImage"), {{QStringLiteral("url"), asset->localUrl()}, {QStringLiteral("cid"), cid}});
}

void KVBaseJSEditor::addInlineImage(const std::shared_ptr<WANAsset>& asset) {
    if (!asset) return;
    // The delegate learns of the file before the page is told that its picture was saved.
    if (delegate) delegate->didAddFileFromWebView(asset, false);
    const QString cid = registerAsset(asset);
    const QVariantMap saved = {
        {QStringLiteral("imageIds"), QVariantList{asset->fileName()}},
        {QStringLiteral("attachInfo"),
         QVariantList{QVariantMap{{QStringLiteral("filePath"), asset->localPath()}, {QStringLiteral("cid"), cid}}}},
    };
    // Queued so that the call goes out after the page's own report, which may have led here, has
    // returned. `saved` is copied now, and the timer does nothing once the editor is gone.
    QTimer::singleShot(0, this, [this, saved] { callWithDict(QStringLiteral("markPasteImagesSaved"), saved); });
}

void KVBaseJSEditor::setInlineImageSource(const QList<KVMInlineImageSource>& sources) {
    if (sources.isEmpty()) return;
    QVariantList entries;
    for (const KVMInlineImageSource& source : sources) {
        entries.push_back(QVariantMap{{QStringLiteral("cid"), source.cid},
                                      {QStringLiteral("src"), source.src},
                                      {QStringLiteral("download"), source.download}});
        // Filled even when no page is attached, since later pastes look images up here. The cid is
        // passed as given, without the prefix that `registerAsset` adds.
        cidSourceSet_->addSource(source.cid, QUrl(source.src));
    }
    if (QWebEnginePage* page = livePage()) KVMJSCaller::callFunctionWithArray(page, QStringLiteral("markInlineAttachments"), entries);
}

void KVBaseJSEditor::queryCids(const QString& function, CidsAnswer done) {
    callParams(function, {}, [done = std::move(done)](const QVariant& answer) {
        QStringList cids;
        // An answer that is no list, as from a page that is not attached, gives an empty list;
        // `done` is called all the same.
        if (answer.typeId() == QMetaType::QVariantList) {
            for (const QVariant& cid : answer.toList()) cids.push_back(cid.toString());
        }
        if (done) done(cids);
    });
}

void KVBaseJSEditor::queryInlineImageCids(CidsAnswer done) { queryCids(QStringLiteral("ensureInlineImages"), std::move(done)); }

void KVBaseJSEditor::querySignatureInlineImageCids(CidsAnswer done) {
    queryCids(QStringLiteral("ensureSignatureInlineImages"), std::move(done));
}

void KVBaseJSEditor::queryInlineImageCidsInMailSignature(CidsAnswer done) {
    queryCids(QStringLiteral("ensureSignatureInlineImagesInMailSignature"), std::move(done));
}

// Paste and drop ----------------------------------------------------------------

QString KVBaseJSEditor::nextPastedName() {
    // The counter goes up with each name, so two pictures pasted by one editor also differ in
    // their number.
    return QStringLiteral("pasted_photo_%1_%2").arg(kvm::string::getUUID()).arg(pastePhotoCount_++);
}

void KVBaseJSEditor::pasteBytes(const QByteArray& bytes, const QString& extension) {
    const QString name = nextPastedName();
    if (!inlineImageMaker) return;
    // The maker may return null for bytes it cannot use; `addInlineImage` then returns without
    // telling the delegate or the page.
    addInlineImage(inlineImageMaker(bytes, name, extension, persistInlineImage));
}

void KVBaseJSEditor::onPasteImageData(const QString& dataUrl) {
    if (!mayCall()) return;
    const qsizetype at = dataUrl.indexOf(QStringLiteral("base64,"));
    if (at < 0) return;
    // The 7 is the length of the marker: in data:image/png;base64,AAAA it is found at 15 and the
    // data starts at 22. One invalid character rejects the whole picture instead of giving a
    // damaged one.
    const auto decoded = QByteArray::fromBase64Encoding(dataUrl.mid(at + 7).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty()) return;
    pasteBytes(decoded.decoded, QStringLiteral("png"));
}

void KVBaseJSEditor::onPasteInlineResource(const QString& typesJson) {
    if (!mayCall() || typesJson.isEmpty()) return;
    const QVariant types = parseJSONFragment(typesJson.toUtf8());
    // The page supplies only the type names; the bytes come from the system clipboard.
    const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
    if (types.typeId() != QMetaType::QVariantList || !clipboard) return;
    for (const QVariant& entry : types.toList()) {
        const QString type = entry.toString();
        const QByteArray data = clipboard->data(type);
        // A type counts only if its data decodes as an image. The first that does is pasted and
        // ends the loop, so one paste adds at most one picture, and the order of the page's list
        // decides which.
        if (data.isEmpty() || QImage::fromData(data).isNull()) continue;
        QString extension = type;
        // Both public.png and image/png give png; a type with neither prefix is used whole as the
        // extension.
        if (type.startsWith(QLatin1String("public."))) {
            extension = type.mid(7);
        } else if (type.startsWith(QLatin1String("image/"))) {
            extension = type.mid(6);
        }
        pasteBytes(data, extension);
        return;
    }
}

void KVBaseJSEditor::onPasteInlineAttachment(const QVariantList& attachments) {
    if (!mayCall()) return;
    QStringList cids;
    for (const QVariant& entry : attachments) cids << entry.toMap().value(QStringLiteral("cid")).toString();
    qCInfo(lcEditor).noquote() << "<Paste> onPasteInlineAttachment" << cids.join(u',');
    for (const QVariant& entry : attachments) {
        const QString cid = entry.toMap().value(QStringLiteral("cid")).toString();
        if (!cid.startsWith(QLatin1String("cid:"))) continue;
        // The table lookups take the full cid, the mail reader the bare id: cid:a1 gives a1.
        const QString id = cid.mid(4);
        // Our own table first, then the other live editors', newest first.
        QUrl source = cidSourceSet_->sourceURL(cid);
        if (source.isEmpty()) source = InlineImageSourceRegistry::shared().sourceURLForCid(cid);
        if (!source.isEmpty()) {
            // The address without its query: it may carry a token.
            qCInfo(lcEditor).noquote() << "<Paste> did find source url"
                                       << source.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo).toString();
            // A known source that is not a file on disk needs no further step here, and the mail
            // is not searched for it either.
            if (!source.isLocalFile() || !inlineImageFromPath) continue;
            // The picture is added to this mail's files only; the page is not called, as the cid
            // is already in a table.
            if (auto image = inlineImageFromPath(source.toLocalFile(), persistInlineImage)) {
                if (delegate) delegate->didAddFileFromWebView(image, false);
            } else if (inlineImageRefused) {
                inlineImageRefused(source.toLocalFile());
            }
            continue;
        }
        // No live editor knows the image, so it is looked for in the mail the text was copied
        // from. That takes a mail id, an image id and a reader; if one is missing, the image is
        // reported as missed.
        const QString mailId = copiedMailId ? copiedMailId() : QString();
        if (mailId.isEmpty() || id.isEmpty() || !readAttachment) {
            qCInfo(lcEditor) << "<Paste> can not read mail id !";
            if (inlineAttachmentMissed) inlineAttachmentMissed(cid);
            continue;
        }
        qCInfo(lcEditor).noquote() << "<Paste> did find mailId" << mailId;
        // The reader may answer after the editor is gone, so the callback holds a guarded pointer
        // and its own copies of both ids.
        QPointer<KVBaseJSEditor> self(this);
        readAttachment(mailId, id, [self, mailId, id](const QList<WANAttachment>& found) {
            if (!self) return;
            if (!found.isEmpty()) {
                const WANAttachment& first = found.front();
                qCInfo(lcEditor).noquote() << "<Paste> did find attachment" << first.contentID();
                if (self->delegate) self->delegate->didAddInlineAttachment(first, mailId);
                // Keyed by the id the page asked for, so that the pasted cid can be looked up in
                // this table from now on.
                self->cidSourceSet_->addSource(QStringLiteral("cid:") + id, QUrl(first.localURL()));
            }
            QStringList foundIds;
            for (const WANAttachment& attachment : found) foundIds << attachment.contentID();
            qCInfo(lcEditor).noquote() << "find attachment to paste:" << foundIds.join(u',');
            if (found.isEmpty() && self->inlineAttachmentMissed) {
                self->inlineAttachmentMissed(QStringLiteral("cid:") + id);
            }
        });
    }
}

void KVBaseJSEditor::didDropFile(const QString& path, bool isBigAttachment) {
    // Judged by the file name alone, without opening the file: photo.png counts as an image
    // whatever it holds.
    const bool image = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().startsWith(
        QLatin1String("image/"));
    if (isBigAttachment || !image || !inlineImageFromPath) {
        const QFileInfo info(path);
        // A file that no longer exists is still handed to the delegate, with size 0.
        const qint64 size = info.exists() ? info.size() : 0;
        auto file = std::make_shared<WANWebKitFile>(info.fileName(), size, path);
        if (delegate) delegate->didAddFileFromWebView(file, isBigAttachment);
        return;
    }
    // A picture that cannot be made is reported as refused and does not turn into an ordinary
    // attachment.
    if (auto picture = inlineImageFromPath(path, persistInlineImage)) {
        addInlineImage(picture);
    } else if (inlineImageRefused) {
        inlineImageRefused(path);
    }
}

}  // namespace zorvel
