/*
 * Builds the compose window's tip bar, a draft-saving dialog and the sheets that put questions,
 * alerts and file choices to the user. Each sheet is opened without blocking: the caller passes a
 * callback, the call returns at once, and the answer comes later from the dialog's finished
 * signal. Message boxes are made anew for each question and delete themselves on closing, while
 * the two file panels are kept and get a new handler per call. The sheet opened last is tracked in
 * a guarded pointer, which the destructor uses to drop it.
 */
#include "UI/Mail/Compose/compose_prompts.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"

namespace compose {

namespace {

// Sized in pixels rather than points, so the text keeps its proportion to the bar's fixed height
// of 30.
QFont composePromptsR12Font() {
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

}  // namespace

// ---------------------------------------------------------------- tip bar

AutoSendTipView::AutoSendTipView(QWidget* parent) : QWidget(parent) {
    // Lets what lies behind show at the corners, which the rounded fill in paintEvent leaves
    // unpainted.
    setAttribute(Qt::WA_TranslucentBackground);
    label_ = new QLabel(this);
    label_->setFont(composePromptsR12Font());
    label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    button_ = new QPushButton(this);
    button_->setFlat(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFont(composePromptsR12Font());
    button_->setStyleSheet(QStringLiteral("QPushButton { color: rgba(204, 204, 204, 1); border: none; "
                                          "background: transparent; padding: 0; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(20);
    row->addWidget(label_);
    row->addWidget(button_);
    // A click is only passed on as a signal; the bar neither hides itself nor changes any state.
    connect(button_, &QPushButton::clicked, this, &AutoSendTipView::cancelRequested);
    // Must come after both children exist, since it writes their texts and measures them for the
    // first size.
    setIsDraft(false);
}

QString AutoSendTipView::tipKey(bool isDraft) {
    return isDraft ? QStringLiteral("mail.compose.autosend.draft.tip") : QStringLiteral("mail.compose.autosend.tip");
}

QString AutoSendTipView::buttonKey(bool isDraft) {
    return isDraft ? QStringLiteral("mail.compose.autosend.cancelsave") : QStringLiteral("mail.compose.autosend.cancel");
}

// Fills both texts from the key pair of the mode, then refits the bar, because the two wordings
// differ in length. updateGeometry tells a parent layout about the new hint, and resize covers a
// bar that was placed by hand.
void AutoSendTipView::setIsDraft(bool isDraft) {
    isDraft_ = isDraft;
    label_->setText(kvm::localized(tipKey(isDraft)));
    button_->setText(kvm::localized(buttonKey(isDraft)));
    updateGeometry();
    resize(sizeHint());
}

QString AutoSendTipView::tipText() const { return label_->text(); }
QString AutoSendTipView::buttonTitle() const { return button_->text(); }

// The 60 is the row's left margin, spacing and right margin of 20 each, so it has to change
// together with them in the constructor. A label 200 wide and a button 50 wide give 310 by 30.
QSize AutoSendTipView::sizeHint() const {
    const int labelWidth = label_->fontMetrics().horizontalAdvance(label_->text());
    const int buttonWidth = button_->fontMetrics().horizontalAdvance(button_->text());
    return {labelWidth + buttonWidth + 60, 30};
}

void AutoSendTipView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    // Black at 80 percent opacity: 0.8 * 255 gives an alpha of 204.
    painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(0.8 * 255)));
}

// ---------------------------------------------------------------- save sheet

ShouldSaveDialog::ShouldSaveDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    auto* title = new QLabel(QStringLiteral("Save this message as a draft?"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* summary = new QLabel(QStringLiteral("This message has not been sent and may contain unsaved changes. "
                                              "Would you like to save it as a draft to work on later?"),
                               this);
    summary->setWordWrap(true);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    dontSave_ = new QPushButton(QStringLiteral("Don't Save"), this);
    // Return saves even while another button has the focus. Push buttons in a dialog are
    // auto-default unless told otherwise, so the other two must have it switched off or they would
    // take Return when focused.
    save_->setDefault(true);
    save_->setAutoDefault(true);
    cancel_->setAutoDefault(false);
    dontSave_->setAutoDefault(false);
    // The three codes become the dialog's result. Escape goes through QDialog's reject, which ends
    // with 0, the same value as kCancel, so dismissing the dialog counts as cancelling.
    connect(save_, &QPushButton::clicked, this, [this] { done(kSave); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(dontSave_, &QPushButton::clicked, this, [this] { done(kDontSave); });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dontSave_);
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    auto* column = new QVBoxLayout(this);
    column->addWidget(title);
    column->addWidget(summary);
    column->addLayout(buttons);
}

// ---------------------------------------------------------------- sheets

ComposeDialogPrompts::ComposeDialogPrompts(QWidget* window) : window_(window) {}

// Deletion is deferred, so this object may go away while the sheet is still handling an event.
// Deleting a sheet does not emit finished, hence its callback is dropped. The pointer is already
// null if the sheet was deleted earlier.
ComposeDialogPrompts::~ComposeDialogPrompts() {
    if (current_) current_->deleteLater();
}

namespace {

// A window-modal message box whose end runs `finished` with the box.
QMessageBox* composeSheet(QWidget* window, const QString& informative) {
    auto* box = new QMessageBox(window);
    // The box frees itself through a deferred delete, so it is still valid inside its finished
    // handler, where the callers read the clicked button.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    box->setText(QString());
    box->setInformativeText(informative);
    return box;
}

}  // namespace

// Calls back with true only for the confirm button. Escape or closing the box is taken by Qt as
// the single reject-role button, so it answers false.
void ComposeDialogPrompts::askEmptySubject(std::function<void(bool)> done) {
    QMessageBox* box = composeSheet(window_, kvm::localized(QStringLiteral("mail.compose.nosubject.message")));
    QPushButton* confirm = box->addButton(kvm::localized(QStringLiteral("common.confirm")), QMessageBox::AcceptRole);
    box->addButton(kvm::localized(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    current_ = box;
    // The int argument is ignored because Qt gives no meaningful result code for buttons added
    // with custom text; the clicked button is compared by pointer instead. With the box as
    // context, the connection and the stored callback go when the box does.
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, done = std::move(done)](int) {
        if (done) done(box->clickedButton() == confirm);
    });
    box->open();
}

void ComposeDialogPrompts::askBigAttachment(const QStringList& names, std::function<void(bool)> done) {
    QMessageBox* box = composeSheet(
        window_, kvm::localized(QStringLiteral("The size of attachments has reached an upper limit")) +
                     QStringLiteral("\n") +
                     kvm::localized(QStringLiteral("mail.compose.error.attachment.toolarge.suggest")));
    // The names take the main text, which composeSheet leaves empty, above the explanation: two
    // files read as "a.zip, b.zip".
    box->setText(names.join(QStringLiteral(", ")));
    QPushButton* big =
        box->addButton(kvm::localized(QStringLiteral("mail.compose.add.big_attachment")), QMessageBox::AcceptRole);
    box->addButton(kvm::localized(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(big);
    current_ = box;
    QObject::connect(box, &QMessageBox::finished, box, [box, big, done = std::move(done)](int) {
        if (done) done(box->clickedButton() == big);
    });
    box->open();
}

void ComposeDialogPrompts::askAtMention(std::function<void(bool, bool)> done) {
    QMessageBox* box = composeSheet(window_, kvm::localized(QStringLiteral("mail.compose.send.at.tip")));
    QPushButton* confirm = box->addButton(kvm::localized(QStringLiteral("common.confirm")), QMessageBox::AcceptRole);
    box->addButton(kvm::localized(QStringLiteral("common.cancel")), QMessageBox::RejectRole);
    box->setDefaultButton(confirm);
    // A child of the box, so it lives as long as the handler that reads it.
    auto* ignore = new QCheckBox(kvm::localized(QStringLiteral("mail.common.ignore_tip")), box);
    box->setCheckBox(ignore);
    current_ = box;
    QObject::connect(box, &QMessageBox::finished, box, [box, confirm, ignore, done = std::move(done)](int) {
        // The tick is reported whichever button ended the box, so the caller decides whether it
        // counts after a cancel.
        if (done) done(box->clickedButton() == confirm, ignore->isChecked());
    });
    box->open();
}

// Builds its own three-button box and does not use ShouldSaveDialog, so a change to one does not
// reach the other.
void ComposeDialogPrompts::askSaveOnClose(std::function<void(SaveOnCloseAnswer)> done) {
    auto* box = new QMessageBox(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setText(kvm::localized(QStringLiteral("mail.compose.save.alert.message")));
    box->setInformativeText(kvm::localized(QStringLiteral("mail.compose.save.alert.information")));
    QPushButton* save = box->addButton(kvm::localized(QStringLiteral("mail.compose.save.alert.save")), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box->addButton(kvm::localized(QStringLiteral("mail.compose.save.alert.cancel")), QMessageBox::RejectRole);
    QPushButton* discard =
        box->addButton(kvm::localized(QStringLiteral("mail.compose.save.alert.discard")), QMessageBox::DestructiveRole);
    box->setDefaultButton(save);
    current_ = box;
    QObject::connect(box, &QMessageBox::finished, box, [box, save, discard, cancel, done = std::move(done)](int) {
        if (!done) return;
        QAbstractButton* clicked = box->clickedButton();
        // Only an explicit click on save or discard leads to that answer. Everything else, Escape
        // included, falls through to Cancel, so dismissing the box never discards the mail.
        if (clicked == save)
            done(SaveOnCloseAnswer::Save);
        else if (clicked == discard)
            done(SaveOnCloseAnswer::Discard);
        else
            done(SaveOnCloseAnswer::Cancel);
        (void)cancel;
    });
    box->open();
}

// Has no callback: the caller goes on at once and never learns when the alert is dismissed.
void ComposeDialogPrompts::showAlert(const ComposeAlert& alert) {
    auto* box = new QMessageBox(window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setText(alert.description);
    box->setInformativeText(alert.suggestion);
    box->addButton(QMessageBox::Ok);
    current_ = box;
    box->open();
}

// Reuses one panel, created on first use and again if it was destroyed in the meantime, since the
// guarded pointer is then null.
void ComposeDialogPrompts::chooseFiles(std::function<void(const QStringList&)> done) {
    if (!filePanel_) {
        filePanel_ = new QFileDialog(window_);
        filePanel_->setWindowModality(Qt::WindowModal);
    }
    // Set each time: several files, no folders, the prompt.
    filePanel_->setFileMode(QFileDialog::ExistingFiles);
    filePanel_->setLabelText(QFileDialog::Accept, kvm::localized(QStringLiteral("mail.compose.attachment.choose.prompt")));
    QFileDialog* panel = filePanel_;
    // The panel outlives each call, so the handler of the previous call is still attached. Without
    // this, a second choice would also run the first caller's callback.
    QObject::disconnect(panel, &QFileDialog::finished, nullptr, nullptr);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done = std::move(done)](int result) {
        // The selection is read only on acceptance, as a cancelled panel may still have files
        // marked. Cancelling still calls back, with an empty list.
        const QStringList files = result == QDialog::Accepted ? panel->selectedFiles() : QStringList();
        if (done) done(files);
    });
    current_ = panel;
    panel->open();
}

void ComposeDialogPrompts::chooseImage(std::function<void(const QString&)> done) {
    // Unlike in chooseFiles, the whole setup is done once at creation, including the single-file
    // mode and the filter, so the accept label keeps the wording it had then.
    if (!imagePanel_) {
        imagePanel_ = new QFileDialog(window_);
        imagePanel_->setWindowModality(Qt::WindowModal);
        imagePanel_->setFileMode(QFileDialog::ExistingFile);
        imagePanel_->setNameFilter(QStringLiteral("Images (*.jpg *.png *.gif *.bmp)"));
        imagePanel_->setLabelText(QFileDialog::Accept, kvm::localized(QStringLiteral("mail.compose.toolbar.selectimage")));
    }
    QFileDialog* panel = imagePanel_;
    QObject::disconnect(panel, &QFileDialog::finished, nullptr, nullptr);
    QObject::connect(panel, &QFileDialog::finished, panel, [panel, done = std::move(done)](int result) {
        const QStringList files = result == QDialog::Accepted ? panel->selectedFiles() : QStringList();
        // Passes on one path, or a null string when the user cancelled, so callers test for empty.
        if (done) done(files.isEmpty() ? QString() : files.first());
    });
    current_ = panel;
    panel->open();
}

}  // namespace compose
