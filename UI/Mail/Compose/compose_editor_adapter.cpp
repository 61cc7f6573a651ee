/*
 * Stands between the compose window's controller and the editor web view. Commands go straight
 * down to the view; reports come up from it as delegate calls and are passed to `events_`, if
 * there is one. Without an events object the reports are dropped and the two questions get a
 * neutral answer: no inline images and no auto-save. Clicked links take a separate way through
 * `linkDispatch`. The view is borrowed and must outlive the adapter, and the code is compiled only
 * where QUENRAK_COMPOSE_EDITOR_ADAPTER is defined.
 */
#include "UI/Mail/Compose/compose_editor_adapter.h"

#ifdef QUENRAK_COMPOSE_EDITOR_ADAPTER

namespace compose {

ComposeEditorAdapter::ComposeEditorAdapter(ComposeEditorView& view) : view_(view) {
    // The view reads its page kind when it loads a page, so the kind is set here, ahead of the
    // first loadBody().
    view_.setPageKind(EditorPageKind::Mail);
    view_.setDelegate(this);
}

ComposeEditorAdapter::~ComposeEditorAdapter() {
    // Another delegate may have taken the view over, or clear() may have detached this one; a
    // delegate that is not this adapter is left in place.
    if (view_.delegate() == this) view_.setDelegate(nullptr);
}

void ComposeEditorAdapter::setComposeTemplate(const QString& pageTemplate) { view_.setComposeTemplate(pageTemplate); }
void ComposeEditorAdapter::loadBody(const zorvel::KVMEditorBody& body) { view_.onLoadBody(body); }

void ComposeEditorAdapter::getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) {
    view_.getPrepareSendBody(unwrap, includeInlineAttachments, std::move(done));
}

void ComposeEditorAdapter::ensureInlineImages(CidsAnswer done) { view_.ensureInlineImages(std::move(done)); }

void ComposeEditorAdapter::processAtContent(MentionsAnswer done) {
    view_.processAtContent([done = std::move(done)](const std::optional<QList<PageMention>>& people) {
        if (!done) return;
        // No list from the page stays distinct from an empty list, which means that the body
        // mentions nobody.
        if (!people) return done(std::nullopt);
        QList<AtMention> mentions;
        for (const PageMention& person : *people) mentions.push_back({person.email, person.displayName});
        done(mentions);
    });
}

void ComposeEditorAdapter::pauseAutoSave() { view_.pauseAutoSave(); }
void ComposeEditorAdapter::resumeAutoSave() { view_.resumeAutoSave(); }
void ComposeEditorAdapter::setFocus(bool focus) { view_.setEditorFocus(focus); }

void ComposeEditorAdapter::clear() {
    // Events are cut first, so whatever the view reports while it clears no longer reaches the
    // owner.
    events_ = nullptr;
    view_.clear();
}

void ComposeEditorAdapter::toggleBold() { view_.toggleBold(); }
void ComposeEditorAdapter::toggleItalic() { view_.toggleItalic(); }
void ComposeEditorAdapter::toggleUnderline() { view_.toggleUnderline(); }
void ComposeEditorAdapter::setBodyTextColor(const QColor& colour) { view_.setBodyTextColor(colour); }
void ComposeEditorAdapter::setBodyBackgroundColor(const QColor& colour) { view_.setBodyBackgroundColor(colour); }
void ComposeEditorAdapter::setBodyTextFontFamily(const QString& family) { view_.setBodyTextFontFamily(family); }
void ComposeEditorAdapter::setBodyTextFontSize(unsigned points) { view_.setBodyTextFontSize(points); }
void ComposeEditorAdapter::setAlignment(unsigned alignment) { view_.setAlignment(alignment); }
void ComposeEditorAdapter::setLineHeight(double factor) { view_.setLineHeight(factor); }
void ComposeEditorAdapter::checkSpell() { view_.checkSpell(); }
void ComposeEditorAdapter::insertTable(unsigned rows, unsigned columns) { view_.insertTable(rows, columns); }
void ComposeEditorAdapter::markLink(const QString& address) { view_.markLink(address); }
void ComposeEditorAdapter::setListBullets(const QString& style) { view_.setListBullets(style); }
void ComposeEditorAdapter::insertImage(const AssetPtr& asset) { view_.insertImage(asset); }

QList<zorvel::KVMInlineImageSource> ComposeEditorAdapter::inlineResources() {
    return events_ ? events_->inlineResources() : QList<zorvel::KVMInlineImageSource>{};
}

// No events object means no auto-save; the view asks this as it starts loading a page.
bool ComposeEditorAdapter::shouldAutoSave() { return events_ && events_->shouldAutoSave(); }

void ComposeEditorAdapter::webFrameHeightDidUpdate(double height) {
    if (events_) events_->webFrameHeightDidUpdate(height);
}

void ComposeEditorAdapter::didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset,
                                                 bool isBigAttachment) {
    if (events_) events_->didAddFileFromWebView(asset, isBigAttachment);
}

void ComposeEditorAdapter::didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) {
    if (events_) events_->didAddInlineAttachment(attachment, mailId);
}

void ComposeEditorAdapter::willPickImage() {
    if (events_) events_->willPickImage();
}

void ComposeEditorAdapter::contentDidLoaded() {
    if (events_) events_->contentDidLoaded();
}

void ComposeEditorAdapter::styleProperty(unsigned code, const QVariant& value) {
    if (events_) events_->styleProperty(code, value);
}

void ComposeEditorAdapter::toggleAutoSave() {
    if (events_) events_->toggleAutoSave();
}

void ComposeEditorAdapter::saveDraft(const QString& content, bool isFullBody) {
    if (events_) events_->saveDraft(content, isFullBody);
}

void ComposeEditorAdapter::atRecipientsChanged() {
    if (events_) events_->atRecipientsChanged();
}

// False when no dispatcher is set; unlike the reports above, this does not depend on `events_`.
bool ComposeEditorAdapter::dispatchLink(const QUrl& url) { return linkDispatch && linkDispatch(url); }

}  // namespace compose

#endif
