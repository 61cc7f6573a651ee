// The compose window's editor as its controller sees it: the controller's
// editor interface (compose_views.h) over a compose editor web view,
// reporting the view's events to the controller's events object. It
// builds once that interface is in the tree.
//
// GUI thread.
#pragma once

#if __has_include("UI/Mail/Compose/compose_views.h")
#include "UI/Mail/Compose/compose_views.h"
#include "UI/Mail/Compose/compose_editor_view.h"

#define QUENRAK_COMPOSE_EDITOR_ADAPTER 1

namespace compose {

class ComposeEditorAdapter final : public ComposeEditorUI, private ComposeEditorDelegate {
public:
    // `view` (not owned) shows the mail compose page.
    explicit ComposeEditorAdapter(ComposeEditorView& view);
    ~ComposeEditorAdapter() override;

    ComposeEditorView& webView() { return view_; }

    void setEvents(ComposeEditorEvents* events) override { events_ = events; }
    void setComposeTemplate(const QString& pageTemplate) override;
    void loadBody(const zorvel::KVMEditorBody& body) override;
    void getPrepareSendBody(bool unwrap, bool includeInlineAttachments, BodyAnswer done) override;
    void ensureInlineImages(CidsAnswer done) override;
    void processAtContent(MentionsAnswer done) override;
    void pauseAutoSave() override;
    void resumeAutoSave() override;
    void setFocus(bool focus) override;
    void clear() override;

    void toggleBold() override;
    void toggleItalic() override;
    void toggleUnderline() override;
    void setBodyTextColor(const QColor& colour) override;
    void setBodyBackgroundColor(const QColor& colour) override;
    void setBodyTextFontFamily(const QString& family) override;
    void setBodyTextFontSize(unsigned points) override;
    void setAlignment(unsigned alignment) override;
    void setLineHeight(double factor) override;
    void checkSpell() override;
    void insertTable(unsigned rows, unsigned columns) override;
    void markLink(const QString& address) override;
    void setListBullets(const QString& style) override;
    void insertImage(const AssetPtr& asset) override;

    // Where clicked links go (the mail link dispatch); none: nowhere.
    std::function<bool(const QUrl&)> linkDispatch;

private:
    // ComposeEditorDelegate
    QList<zorvel::KVMInlineImageSource> inlineResources() override;
    bool shouldAutoSave() override;
    void webFrameHeightDidUpdate(double height) override;
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool isBigAttachment) override;
    void didAddInlineAttachment(const WANAttachment& attachment, const QString& mailId) override;
    void willPickImage() override;
    void contentDidLoaded() override;
    void styleProperty(unsigned code, const QVariant& value) override;
    void toggleAutoSave() override;
    void saveDraft(const QString& content, bool isFullBody) override;
    void atRecipientsChanged() override;
    bool dispatchLink(const QUrl& url) override;

    ComposeEditorView& view_;
    ComposeEditorEvents* events_ = nullptr;
};

}  // namespace compose

#endif
