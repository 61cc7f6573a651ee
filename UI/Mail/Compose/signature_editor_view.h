// The signature pane of the preferences: the account's signatures in a
// list with the create button ("(n/10)"), the editor of the chosen one (the
// signature page with its own toolbar, pictures kept persistently), the
// account list and the two marks. The decisions are the controller's
// (signature_editor_controller.h); the view is its surface and hands it the
// editor page. While the view lives the controller serves the shown
// signature's pictures to the editors' inline-picture handler.
//
// GUI thread.
#pragma once

#include <QPointer>

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Mail/Compose/compose_editor_view.h"
#include "UI/Mail/Compose/signature_editor_controller.h"

class KVMProgressOverlay;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace compose {

class SignatureEditorView final : public QWidget,
                                  public SignatureEditorSurface,
                                  private ComposeEditorDelegate,
                                  private SignatureEditorPage {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 36;

    // `signatures` (not owned) outlives the view.
    SignatureEditorView(SignatureCollection& signatures, const QStringList& accountEmails, QWidget* parent = nullptr);
    ~SignatureEditorView() override;

    void start() { controller_->start(); }
    // The preferences close: the shown signature is saved and the list
    // synchronised.
    void syncChanges() { controller_->syncChanges(); }

    SignatureEditorController& controller() { return *controller_; }
    ComposeEditorView& editor() { return *editor_; }
    QListWidget* list() const { return list_; }
    QPushButton* createButton() const { return create_; }
    QCheckBox* forNewBox() const { return forNew_; }
    QCheckBox* forReplyBox() const { return forReply_; }
    QComboBox* accountBox() const { return accounts_; }
    QString tipText() const;

    // The title dialog and the picture chooser; window-modal dialogs unless
    // replaced.
    std::function<void(std::function<void(const std::optional<QString>&)>)> askTitleHook;
    std::function<void(std::function<void(const std::optional<QString>&)>)> pickImageHook;

    // SignatureEditorSurface
    void reloadList() override;
    void setCreateTitle(const QString& title) override;
    void selectRow(int row) override;
    void setMarks(bool forNew, bool forReply) override;
    void showTip(const QString& text) override;
    void askTitle(std::function<void(const std::optional<QString>&)> done) override;
    void setBusy(bool busy) override;
    void pickImage(std::function<void(const std::optional<QString>&)> done) override;

private:
    // ComposeEditorDelegate
    void contentDidLoaded() override { controller_->contentDidLoaded(); }
    void willPickImage() override { controller_->willPickImage(); }
    void didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool) override {
        controller_->didAddFile(asset);
    }
    // SignatureEditorPage
    void prepareForReuse() override { editor_->prepareForReuse(); }
    void loadBody(const QString& body) override { editor_->onLoadBodyString(body); }
    void message(std::function<void(const std::optional<zorvel::KVMComposeBodyResult>&)> done) override {
        editor_->getPrepareSendBody(true, true, std::move(done));
    }
    void signatureCids(std::function<void(const QStringList&)> done) override {
        editor_->ensureSignatureInlineImages(std::move(done));
    }
    void insertImage(const std::shared_ptr<zorvel::WANAsset>& asset) override { editor_->insertImage(asset); }

    SignatureCollection& signatures_;
    std::unique_ptr<SignatureEditorController> controller_;
    ComposeEditorView* editor_ = nullptr;
    QListWidget* list_ = nullptr;
    QPushButton* create_ = nullptr;
    QCheckBox* forNew_ = nullptr;
    QCheckBox* forReply_ = nullptr;
    QComboBox* accounts_ = nullptr;
    QPointer<KVMProgressOverlay> tip_;
    bool reloading_ = false;
};

}  // namespace compose
