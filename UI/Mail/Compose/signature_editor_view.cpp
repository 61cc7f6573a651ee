/*
 * Builds the signature pane and ties its widgets to a SignatureEditorController. Clicks and row
 * changes go to the controller, which answers by calling back into the view as its surface (list,
 * marks, notices, dialogs) and as its page (the editor). The reloading_ flag separates row changes
 * made by a rebuild of the list from those the controller must hear. The constructor registers the
 * controller as a provider of inline pictures and the destructor takes it out again. The dialogs
 * do not block; their answers arrive later through callbacks.
 */
#include "UI/Mail/Compose/signature_editor_view.h"

#include "UI/Components/Common/kvm_popover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Zorvel/H5/wan_inline_image.h"
#include "UI/Mail/Compose/editor_page.h"
#include "UI/Mail/Compose/signature_cell_view.h"
#include "bridge/presenters/wan_attachments_ui.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace compose {

namespace {

// The list's and the editor's frames: white, a 1-px line of (204, 204, 204)
// and rounded corners of 5 px. Scoped to the frame itself, so that the
// widgets inside keep their own look.
void frameLikeTheEditor(QWidget* frame) {
    // A plain QWidget needs this attribute to paint the background and border that its style sheet
    // gives it.
    frame->setAttribute(Qt::WA_StyledBackground);
    // The object name becomes the selector, so it must be set before this call:
    // "signatureListFrame" yields a rule for #signatureListFrame alone. Renaming the frame
    // afterwards would leave the rule matching nothing.
    frame->setStyleSheet(QStringLiteral("#%1 { background: white; border: 1px solid rgb(204, 204, 204); "
                                        "border-radius: 5px; }")
                             .arg(frame->objectName()));
}

}  // namespace

// The widgets are made first, then the controller that acts on them, and the signals are connected
// last, so that each handler finds a controller to call.
SignatureEditorView::SignatureEditorView(SignatureCollection& signatures, const QStringList& accountEmails,
                                         QWidget* parent)
    : QWidget(parent), signatures_(signatures) {
    auto* layout = new QHBoxLayout(this);

    auto* listFrame = new QWidget(this);
    listFrame->setObjectName(QStringLiteral("signatureListFrame"));
    frameLikeTheEditor(listFrame);
    auto* listLayout = new QVBoxLayout(listFrame);
    // One pixel on each side keeps the header strip and the list from painting over the frame's
    // border.
    listLayout->setContentsMargins(1, 1, 1, 1);
    listLayout->setSpacing(0);
    // The header strip, its bottom edge a line of (204, 204, 204).
    auto* strip = new QWidget(listFrame);
    strip->setObjectName(QStringLiteral("signatureListHeader"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#signatureListHeader { border-bottom: 1px solid rgb(204, 204, 204); }"));
    auto* header = new QHBoxLayout(strip);
    header->setContentsMargins(8, 4, 4, 4);
    auto* title = new QLabel(kvm::localized(QStringLiteral("signature.list.title")), listFrame);
    title->setStyleSheet(QStringLiteral("color: #222222; font-size: 12px;"));
    create_ = new QPushButton(listFrame);
    create_->setFlat(true);
    create_->setStyleSheet(QStringLiteral("color: #0077ff; font-size: 12px;"));
    header->addWidget(title, 1);
    header->addWidget(create_);
    listLayout->addWidget(strip);
    list_ = new QListWidget(listFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSpacing(0);
    list_->setFrameShape(QFrame::NoFrame);
    // The chosen row is (238, 238, 238), whether or not the list has the focus.
    list_->setStyleSheet(QStringLiteral("QListWidget::item:selected { background: rgb(238, 238, 238); }"));
    listLayout->addWidget(list_, 1);
    layout->addWidget(listFrame, 1);

    auto* editorFrame = new QWidget(this);
    editorFrame->setObjectName(QStringLiteral("signatureEditorFrame"));
    frameLikeTheEditor(editorFrame);
    auto* editorLayout = new QVBoxLayout(editorFrame);
    editor_ = new ComposeEditorView(editorFrame);
    editor_->setPageKind(EditorPageKind::Signature);
    editor_->setToolbarDesc(ComposeEditorView::kSignatureToolbarDesc);
    editor_->toggleShowToolbar();
    editor_->setPersistInlineImage(true);
    editor_->setEditorMode(1);
    editor_->setDelegate(this);
    editorLayout->addWidget(editor_, 1);
    auto* options = new QHBoxLayout;
    accounts_ = new QComboBox(editorFrame);
    accounts_->addItems(accountEmails);
    forNew_ = new QCheckBox(kvm::localized(QStringLiteral("signature.checkbox.for_new")), editorFrame);
    forReply_ = new QCheckBox(kvm::localized(QStringLiteral("signature.checkbox.for_response")), editorFrame);
    KVMUIConfiguration::shared().formatstandardButton(forNew_, 1);
    KVMUIConfiguration::shared().formatstandardButton(forReply_, 1);
    options->addWidget(accounts_);
    options->addWidget(forNew_);
    options->addWidget(forReply_);
    options->addStretch(1);
    editorLayout->addLayout(options);
    layout->addWidget(editorFrame, 3);


    // SignatureEditorPage is a private base, so the conversion has to happen here, inside the
    // class. With *this handed to make_unique directly, the conversion would take place within
    // make_unique, where that base is not accessible, and would not compile.
    SignatureEditorPage& page = *this;
    SignatureEditorSurface& surface = *this;
    controller_ = std::make_unique<SignatureEditorController>(signatures_, page, surface);
    // A picked picture is copied into the program's own inline-image folder:
    // the signature's resource records the file's path, so pointing it at
    // the user's file would lose the picture once that file moves or goes.
    controller_->imageAssetMaker = [](const QString& path) -> std::shared_ptr<zorvel::WANAsset> {
        return zorvel::WANInlineImage::fromPath(
            path, true, zorvel::WANInlineImage::defaultFolders(WANSDKEntrance::resources().bundleId));
    };
    controller_->assetCid = [](const zorvel::WANAsset& asset) {
        return WANAttachmentViewModel::GenerateCIDFromURL(asset.localUrl());
    };
    // The provider is registered by raw pointer, so it has to be removed before controller_ is
    // destroyed; the destructor does this.
    editorInlineImages().addImageProvider(controller_.get());
    editor_->jsEditor().inlineImageRefused = [this](const QString&) { controller_->imageRefused(); };

    connect(create_, &QPushButton::clicked, this, [this] { controller_->createSignature(); });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // reloadList() clears and refills the list, which moves the current row; without this test
        // the controller would take those moves for choices made by the user.
        if (!reloading_) controller_->selectionChanged(row);
    });
    // clicked, unlike toggled, is emitted for the user's clicks and not for setChecked(). So
    // setMarks() can update both boxes without the change coming back to the controller as a new
    // request.
    connect(forNew_, &QCheckBox::clicked, this, [this](bool on) { controller_->setUseForNewMail(on); });
    connect(forReply_, &QCheckBox::clicked, this, [this](bool on) { controller_->setUseForReply(on); });
}

// This body runs while controller_ is still alive. The child widgets go later, when the QWidget
// base is destroyed and the members are already gone, so both the provider's removal and the
// clearing of the editor belong here.
SignatureEditorView::~SignatureEditorView() {
    editorInlineImages().removeImageProvider(controller_.get());
    editor_->clear();
}

// Empty when no notice was shown, when it has been destroyed (the QPointer is then null) or when
// it is hidden.
QString SignatureEditorView::tipText() const {
    return !tip_ || tip_->isHidden() ? QString() : tip_->label()->text();
}

// Rebuilds all rows from the collection and finds the controller's current signature again. If
// that one is now at row 2, row 2 is chosen with reloading_ still set and the controller hears
// nothing. If no row matches, selected stays -1 and row 0 is chosen after the flag is cleared, so
// that selectionChanged(0) does reach the controller. An empty collection leaves no row chosen.
void SignatureEditorView::reloadList() {
    reloading_ = true;
    list_->clear();
    int selected = -1;
    const SignaturePtr& current = controller_->current();
    for (int row = 0; row < signatures_.count(); ++row) {
        const SignaturePtr signature = signatures_.item(row);
        auto* item = new QListWidgetItem(list_);
        // The row's height comes from the item's size hint, not from the cell widget laid over it.
        item->setSizeHint(QSize(0, kRowHeight));
        auto* cell = new KVMSignatureCellView(list_);
        const QString title = SignatureEditorController::rowTitle(signature ? signature->title() : QString());
        cell->nameLabel()->setText(title);
        // The cell widget paints the title; the row itself is what a screen
        // reader reads.
        item->setData(Qt::AccessibleTextRole, title);
        // The row number is fixed when the cell is built. After a signature is added or removed
        // the list must be rebuilt, or a cell could ask for the deletion of a different signature.
        cell->deletedBlock = [this, row] { controller_->deleteSignature(row); };
        list_->setItemWidget(item, cell);
        // sameAs() is used instead of comparing pointers, so the match holds even if item()
        // returns another object for the same signature.
        if (current && signature && current->sameAs(*signature)) selected = row;
    }
    if (selected >= 0) list_->setCurrentRow(selected);
    reloading_ = false;
    // The list never has no signature chosen: with none shown yet, the
    // first is chosen, and so shown.
    if (selected < 0 && list_->count() > 0) list_->setCurrentRow(0);
}

void SignatureEditorView::setCreateTitle(const QString& title) { create_->setText(title); }

// Not muted by reloading_: moving to another row reaches the controller's selectionChanged() as a
// click would, while choosing the row that is already current emits nothing.
void SignatureEditorView::selectRow(int row) { list_->setCurrentRow(row); }

void SignatureEditorView::setMarks(bool forNew, bool forReply) {
    forNew_->setChecked(forNew);
    forReply_->setChecked(forReply);
}

void SignatureEditorView::showTip(const QString& text) {
    // One notice at a time: a newer one takes the place of one still shown.
    if (tip_) tip_->deleteLater();
    // The old notice is destroyed only when control returns to the event loop, but tip_ refers to
    // the new one at once, so tipText() never reads the outgoing one.
    tip_ = kvm::popover::displayToolTip(this, text);
}

// Returns before the user has answered. OK passes the field's text as typed, which may be an empty
// string; Cancel, Escape and closing the window pass nullopt, so the receiver can tell an empty
// title from no answer.
void SignatureEditorView::askTitle(std::function<void(const std::optional<QString>&)> done) {
    if (askTitleHook) return askTitleHook(std::move(done));
    auto* dialog = new QDialog(this);
    dialog->setWindowTitle(kvm::localized(QStringLiteral("signature.common.create")));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* dialogLayout = new QVBoxLayout(dialog);
    dialogLayout->addWidget(new QLabel(kvm::localized(QStringLiteral("signature.common.create")), dialog));
    auto* field = new QLineEdit(dialog);
    field->setFixedSize(300, 24);
    dialogLayout->addWidget(field);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(kvm::localized(QStringLiteral("folder.common.ok")), QDialogButtonBox::AcceptRole);
    buttons->addButton(kvm::localized(QStringLiteral("folder.common.cancel")), QDialogButtonBox::RejectRole);
    dialogLayout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // finished covers each way of ending the dialog, so one connection is enough. The field can
    // still be read here because WA_DeleteOnClose deletes the dialog through deleteLater(), after
    // this handler.
    connect(dialog, &QDialog::finished, this, [field, done](int result) {
        done(result == QDialog::Accepted ? std::optional<QString>(field->text()) : std::nullopt);
    });
    field->setFocus();
    dialog->open();
}

void SignatureEditorView::setBusy(bool busy) {
    if (busy) {
        kvm::popover::showHUD(this, kvm::localized(QStringLiteral("signature.delete.promot")), true);
    } else {
        kvm::popover::hideHUD(this);
    }
}

// The hook, when set, takes the whole request. Otherwise the answer comes from fileSelected alone,
// so done is called with a path once a file is chosen and is not called when the dialog is
// cancelled, unlike in askTitle().
void SignatureEditorView::pickImage(std::function<void(const std::optional<QString>&)> done) {
    if (pickImageHook) return pickImageHook(std::move(done));
    auto* dialog = new QFileDialog(this, kvm::localized(QStringLiteral("mail.compose.toolbar.selectimage")));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Images (*.jpg *.png *.gif *.bmp)"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [done](const QString& file) { done(file); });
    dialog->open();
}

}  // namespace compose
