// The compose window's editor as its controller sees it, over a compose
// editor web view: `ComposeEditorAdapterT<EditorUI, Events, Mention>`
// implements the controller's editor interface `EditorUI` (its answers
// `BodyAnswer`, `CidsAnswer` and `MentionsAnswer`) and reports the view's
// events to an `Events` object; `Mention` is the controller's record of one
// mentioned person ({email, displayName}). The window's assembly names the
// controller's types:
//   using ComposeEditorAdapter =
//       ComposeEditorAdapterT<ComposeEditorUI, ComposeEditorEvents, AtMention>;
//
// GUI thread.
#pragma once

#include <QList>
#include <QUrl>
#include <functional>
#include <optional>

#include "UI/Mail/Compose/compose_editor_view.h"

namespace compose {

// The delegate base is private, so outsiders see the controller's interface while the view gets
// the delegate side through setDelegate(this). The type arguments need no common base: `Events`
// must have the methods called below, and `Mention` must be constructible from email and
// displayName in that order. The view must outlive the adapter, whose destructor still asks it for
// its delegate.
template <class EditorUI, class Events, class Mention>
class ComposeEditorAdapterT final : public EditorUI, private ComposeEditorDelegate {
public:
    using BodyAnswer = typename EditorUI::BodyAnswer;
    using CidsAnswer = typename EditorUI::CidsAnswer;
    using MentionsAnswer = typename EditorUI::MentionsAnswer;

    // `view` (not owned) shows the mail compose page.
    explicit ComposeEditorAdapterT(ComposeEditorView& view) : view_(view) {
        // Comes before any loadBody(), because the view picks template and page address by kind
        // when it loads.
        view_.setPageKind(EditorPageKind::Mail);
        view_.setDelegate(this);
    }
    ~ComposeEditorAdapterT() override {
        // Detaches if this adapter is still the delegate. After clear() the view has none, and a
        // successor that took the view over keeps its place.
        if (view_.delegate() == this) view_.setDelegate(nullptr);
    }

    ComposeEditorView& webView() { return view_; }
    // Where clicked links go (the mail link dispatch); none: nowhere.
    std::function<bool(const QUrl&)> linkDispatch;

    // `events` is not owned and may be null, which silences the reports. Its owner must reset it
    // here or call clear() before the object goes, since the pointer is kept and used later.
    void setEvents(Events* events) override { events_ = events; }
    void setComposeTemplate(const QString& pageTemplate) override { view_.setComposeTemplate(pageTemplate); }
    // If the editor is not loaded yet, the view asks for the auto-save setting and the inline
    // images during this call, so the events object has to be set before it.
    void loadBody(const zorvel::KVMEditorBody& body) override { view_.onLoadBody(body); }
    void getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) override {
        view_.getPrepareSendBody(unwrap, includeInlineAttachments, std::move(done));
    }
    void ensureInlineImages(CidsAnswer done) override { view_.ensureInlineImages(std::move(done)); }
    void processAtContent(MentionsAnswer done) override {
        view_.processAtContent([done = std::move(done)](const std::optional<QList<PageMention>>& people) {
            if (!done) return;
            // nullopt means that the page gave no list; an empty list means that nobody is
            // mentioned. Callers can tell the two apart.
            if (!people) return done(std::nullopt);
            QList<Mention> mentions;
            for (const PageMention& person : *people) mentions.push_back(Mention{person.email, person.displayName});
            done(mentions);
        });
    }
    void pauseAutoSave() override { view_.pauseAutoSave(); }
    // `asked` runs after the editor has answered with the draft, or at once when the view is
    // cleared or has no delegate. Paused auto-save does not hold this back.
    void saveDraftNow(std::function<void()> asked) override { view_.saveLocalDraftNow(std::move(asked)); }
    void resumeAutoSave() override { view_.resumeAutoSave(); }
    void setFocus(bool focus) override { view_.setEditorFocus(focus); }
    void clear() override {
        // The events go first so that nothing reported during the clearing gets out. The view then
        // drops its delegate, which only the constructor sets, so a later setEvents() alone brings
        // no reports back.
        events_ = nullptr;
        view_.clear();
    }

    void toggleBold() override { view_.toggleBold(); }
    void toggleItalic() override { view_.toggleItalic(); }
    void toggleUnderline() override { view_.toggleUnderline(); }
    void setBodyTextColor(const QColor& colour) override { view_.setBodyTextColor(colour); }
    void setBodyBackgroundColor(const QColor& colour) override { view_.setBodyBackgroundColor(colour); }
    void setBodyTextFontFamily(const QString& family) override { view_.setBodyTextFontFamily(family); }
    void setBodyTextFontSize(unsigned points) override { view_.setBodyTextFontSize(points); }
    void setAlignment(unsigned alignment) override { view_.setAlignment(alignment); }
    void setLineHeight(double factor) override { view_.setLineHeight(factor); }
    void checkSpell() override { view_.checkSpell(); }
    void insertTable(unsigned rows, unsigned columns) override { view_.insertTable(rows, columns); }
    void markLink(const QString& address) override { view_.markLink(address); }
    void setListBullets(const QString& style) override { view_.setListBullets(style); }
    void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) override { view_.insertImage(asset); }

private:
    // ComposeEditorDelegate
    QList<zorvel::KVMInlineImageSource> inlineResources() override {
        // With an empty list the view leaves the editor's image source as it is.
        return events_ ? events_->inlineResources() : QList<zorvel::KVMInlineImageSource>{};
    }
    bool shouldAutoSave() override { return events_ && events_->shouldAutoSave(); }
    void webFrameHeightDidUpdate(double height) override {
        if (events_) events_->webFrameHeightDidUpdate(height);
    }
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) override {
        if (events_) events_->didAddFileFromWebView(asset, isBigAttachment);
    }
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override {
        if (events_) events_->didAddInlineAttachment(attachment, mailId);
    }
    void willPickImage() override {
        if (events_) events_->willPickImage();
    }
    void contentDidLoaded() override {
        if (events_) events_->contentDidLoaded();
    }
    void styleProperty(unsigned code, const QVariant& value) override {
        if (events_) events_->styleProperty(code, value);
    }
    void toggleAutoSave() override {
        if (events_) events_->toggleAutoSave();
    }
    void saveDraft(const QString& content, bool isFullBody) override {
        if (events_) events_->saveDraft(content, isFullBody);
    }
    void atRecipientsChanged() override {
        if (events_) events_->atRecipientsChanged();
    }
    // Needs `linkDispatch` but not `events_`: false when no dispatcher is set, otherwise the
    // dispatcher's own result.
    bool dispatchLink(const QUrl& url) override { return linkDispatch && linkDispatch(url); }

    ComposeEditorView& view_;
    Events* events_ = nullptr;
};

}  // namespace compose
