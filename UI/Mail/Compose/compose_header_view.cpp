/*
 * Builds the header's rows in one grid and passes traffic both ways between the widgets and the
 * controller. User actions (clicks, subject edits, the token fields' delegate calls) go into the
 * controller, which answers through the surface methods that show the Bcc row, set the expand
 * button or show a notice. A token field is told apart by its tokens object, which is mapped back
 * to a recipient type before the controller hears of added, changed or removed tokens. The
 * controller also owns the completion source that the fields merely point at, so the destructor
 * cuts those links first.
 */
#include "UI/Mail/Compose/compose_header_view.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <utility>
#include <QToolButton>
#include <QToolTip>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/MTTokenField/mt_email_text_attachment.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace compose {

namespace {

// A line exactly 1 px high. The subject row's minimum height counts on that pixel, so a thicker
// line would push the subject's baseline down unless the constructor's sum changes too.
QFrame* headerSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgb(227, 232, 235); border: none;"));
    return line;
}

QLabel* headerRowTitle(const QString& key, QWidget* parent) {
    auto* label = new QLabel(kvm::localized(key), parent);
    KVMUIConfiguration::shared().formatTextField(label, 13);
    return label;
}

}  // namespace

// The controller takes this widget as its surface while the child pointers are still null. Surface
// methods such as `setBccRowShown` touch the children without a check, so they can run only once
// the children below are made.
ComposeHeaderWidget::ComposeHeaderWidget(QWidget* parent, ComposeHeaderEnvironment environment,
                                         std::shared_ptr<AttendeeSearchSeams> searches)
    : QWidget(parent),
      controller_(std::make_unique<ComposeHeaderController>(*this, std::move(environment), std::move(searches))) {
    const auto& ui = KVMUIConfiguration::shared();
    // Without auto-fill a child widget does not paint its palette's Window colour, and the colour
    // set below would not show.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, ui.t1Color());
    setPalette(colours);

    sender_ = new QComboBox(this);
    sender_->setObjectName(QStringLiteral("senderPopUp"));
    // Hidden until the window has senders to offer in it.
    sender_->hide();

    toTitle_ = headerRowTitle(QStringLiteral("mail.compose.recipient.to"), this);
    to_ = makeTokenField(true);
    ccTitle_ = headerRowTitle(QStringLiteral("mail.compose.recipient.cc"), this);
    cc_ = makeTokenField(false);
    ccSeparator_ = headerSeparator(this);
    bccTitle_ = headerRowTitle(QStringLiteral("mail.compose.recipient.bcc"), this);
    bcc_ = makeTokenField(false);
    bccSeparator_ = headerSeparator(this);

    expand_ = new QToolButton(this);
    expand_->setCheckable(true);
    expand_->setText(kvm::localized(QStringLiteral("mail.compose.recipient.bcc")));
    expand_->setAutoRaise(true);
    // `clicked` comes from the user, not from `setChecked`, so `setExpandButtonOn` can change the
    // button without calling the controller back. With `toggled` it would.
    connect(expand_, &QToolButton::clicked, this, [this](bool on) { controller_->onExpandCcBcc(on); });

    subject_ = new QLineEdit(this);
    subject_->setFrame(false);
    subject_->setFont(ui.m14Font());
    subject_->setPlaceholderText(kvm::localized(QStringLiteral("mail.compose.subject")));
    subject_->setAccessibleName(kvm::localized(QStringLiteral("mail.compose.subject")));
    // The title on its left, as the address rows have theirs.
    subjectTitle_ = headerRowTitle(QStringLiteral("mail.compose.subject"), this);
    subjectTitle_->setBuddy(subject_);
    // `textChanged` also fires for text set by code, which is why `setSubject` blocks the field's
    // signals.
    connect(subject_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_->subjectDidChange(text); });

    addAttachment_ = new QPushButton(kvm::localized(QStringLiteral("mail.compose.add.attachment.short")), this);
    addAttachment_->setFlat(true);
    addAttachment_->setFont(ui.r12Font());
    addAttachment_->setStyleSheet(QStringLiteral("color: rgb(99, 99, 99); border: none;"));
    connect(addAttachment_, &QPushButton::clicked, this, [this] { controller_->onToggleAttachment(); });
    addAttachmentEx_ = new QToolButton(this);
    addAttachmentEx_->setObjectName(QStringLiteral("addAttachmentExButton"));
    addAttachmentEx_->setIcon(QIcon(QStringLiteral(":/images/folder_expand_down_8.png")));
    addAttachmentEx_->setIconSize(QSize(8, 8));
    addAttachmentEx_->setAutoRaise(true);
    addAttachmentEx_->setFixedSize(16, 16);
    addAttachmentEx_->setToolTip(kvm::localized(QStringLiteral("mail.compose.attachment.more")));
    connect(addAttachmentEx_, &QToolButton::clicked, this, [this] {
        // `popup` returns at once, so the menu has to outlive this handler. It is made on the heap
        // and deletes itself when it closes.
        QMenu* menu = makeAttachmentMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(addAttachmentEx_->mapToGlobal(QPoint(0, addAttachmentEx_->height())));
    });
    auto* buttonSeparator = new QFrame(this);
    buttonSeparator->setFixedWidth(1);
    buttonSeparator->setStyleSheet(QStringLiteral("background: rgb(227, 232, 235); border: none;"));

    // Column 0 holds the titles, column 1 the fields and column 2 the buttons; column 1 alone
    // stretches. Rows whose widgets are hidden (the sender, or Bcc and its line) take neither
    // height nor spacing, so the rows below move up by themselves.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 8, 16, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->addWidget(sender_, 0, 1, 1, 2);
    grid->addWidget(toTitle_, 1, 0);
    grid->addWidget(to_, 1, 1);
    auto* attachments = new QHBoxLayout;
    attachments->setSpacing(2);
    attachments->addWidget(addAttachment_);
    attachments->addWidget(buttonSeparator);
    attachments->addWidget(addAttachmentEx_);
    grid->addLayout(attachments, 1, 2);
    grid->addWidget(ccTitle_, 2, 0);
    grid->addWidget(cc_, 2, 1);
    grid->addWidget(expand_, 2, 2);
    grid->addWidget(ccSeparator_, 3, 0, 1, 3);
    grid->addWidget(bccTitle_, 4, 0);
    grid->addWidget(bcc_, 4, 1, 1, 2);
    grid->addWidget(bccSeparator_, 5, 0, 1, 3);
    // The subject's baseline lies 42 px below the last address field shown
    // (Cc, or Bcc when its row shows): below that field come the spacing,
    // its 1-px line and the spacing again, then the subject's row, whose
    // height puts the baseline of the field, sitting at the row's bottom,
    // where the rest of the 42 px ends.
    grid->addWidget(subjectTitle_, 6, 0, Qt::AlignBottom);
    grid->addWidget(subject_, 6, 1, 1, 2, Qt::AlignBottom);
    grid->setColumnStretch(1, 1);
    // Must follow `setVerticalSpacing`, whose value it reads: 2 * 6 + 1 = 13 px lie between the
    // last address field and the subject's row. With a field 22 px high and a baseline offset of
    // 16, the row is 42 - 13 + 22 - 16 = 35 px. The field at its bottom starts at 13 and its
    // baseline falls at 29, and 13 + 29 = 42.
    const int aboveRow = 2 * grid->verticalSpacing() + 1;
    grid->setRowMinimumHeight(6, kSubjectBaselineGap - aboveRow + subject_->sizeHint().height() - subjectBaselineOffset());
    // Height beyond the rows' own stays below them, keeping those distances.
    grid->setAlignment(Qt::AlignTop);

    // The Bcc row starts hidden, the subject under the Cc row.
    setBccRowShown(false);
    // Each address field is named by the title on its left.
    for (auto [field, title] : {std::pair{to_, toTitle_}, std::pair{cc_, ccTitle_}, std::pair{bcc_, bccTitle_}}) {
        // Drops the colon a title may carry, so "Cc:" is announced as "Cc". The text view is named
        // as well because it is a separate object from the field around it.
        const QString name = title->text().remove(QLatin1Char(':')).trimmed();
        field->setAccessibleName(name);
        if (field->textView()) field->textView()->setAccessibleName(name);
    }
    // The fields borrow this pointer; the controller keeps the ownership.
    to_->completionSource = &controller_->autoCompletionSource();
    cc_->completionSource = &controller_->autoCompletionSource();
    bcc_->completionSource = &controller_->autoCompletionSource();
}

// Members are destroyed after this body and child widgets later still, in the QWidget base. The
// fields therefore outlive the controller for a moment, and a question asked then would reach a
// destroyed object.
ComposeHeaderWidget::~ComposeHeaderWidget() {
    // The fields must not ask a controller that is going.
    for (MTTokenField* field : {to_, cc_, bcc_}) {
        field->setDelegate(nullptr);
        field->completionSource = nullptr;
    }
}

// Only the To field is made with `emailAttachments` true, so its tokens are drawn by
// `EmailTextAttachment`; Cc and Bcc keep the factory the field comes with. The widget becomes the
// delegate here, before the caller has stored the returned pointer.
MTTokenField* ComposeHeaderWidget::makeTokenField(bool emailAttachments) {
    auto* field = new MTTokenField(this);
    field->setDelegate(this);
    field->setTokenFont(KVMUIConfiguration::shared().r14Font());
    field->setTitleMargin(QSizeF(12, 3));
    field->setTokenPadding(QSizeF(8, 1));
    field->setCornerRadius(12);
    field->setTokenStyle(3);
    if (emailAttachments) {
        field->tokens().attachmentCls = [](const QString& title) {
            return std::make_shared<EmailTextAttachment>(title);
        };
    }
    return field;
}

MTTokenField* ComposeHeaderWidget::tokenField(int type) const {
    switch (type) {
        case kRecipientTo: return to_;
        case kRecipientCc: return cc_;
        case kRecipientBcc: return bcc_;
        default: return nullptr;
    }
}

// Compares addresses, not contents, so two rows holding the same recipients are still told apart.
// The fields looked at are dereferenced and must exist. The answer -1 matches no recipient type.
int ComposeHeaderWidget::typeOf(const MTTokenFieldTokens& tokens) const {
    for (int type : {kRecipientTo, kRecipientCc, kRecipientBcc}) {
        if (&tokenField(type)->tokens() == &tokens) return type;
    }
    return -1;
}

// `isHidden` reports whether the field itself was hidden. `isVisible` would also be false while
// the window is not yet on screen.
bool ComposeHeaderWidget::isBccRowShown() const { return !bcc_->isHidden(); }

// Works from the size hint, so it can be used before the layout has given the field a size. With a
// hint of 22, a font height of 17 and an ascent of 13, the spare 5 px put (5 + 1) / 2 = 3 above
// the line, and the baseline lies at 3 + 13 = 16. The + 1 rounds an odd remainder up.
int ComposeHeaderWidget::subjectBaselineOffset() const {
    // A frameless line edit centres its line in its height.
    const QFontMetrics metrics(subject_->font());
    return (subject_->sizeHint().height() - metrics.height() + 1) / 2 + metrics.ascent();
}

void ComposeHeaderWidget::setTokens(int type, const QVariantList& tokens) {
    if (MTTokenField* field = tokenField(type)) field->setTokenArray(tokens);
}

// Wraps the core tokens as variants, the form the fields hold, and leaves the choice of row to the
// other overload.
void ComposeHeaderWidget::setTokens(int type, const std::vector<std::shared_ptr<zorvel_gen::AttendeeToken>>& tokens) {
    QVariantList objects;
    for (const auto& token : WANAttendeeToken::fromCore(tokens)) objects.append(token.toVariant());
    setTokens(type, objects);
}

void ComposeHeaderWidget::setSubject(const QString& subject) {
    // Keeps `subjectDidChange` from running, so neither the composer nor the delegate hears of
    // this text. The composer gets it with the next `bindData`. Signals resume when the function
    // returns.
    const QSignalBlocker quiet(subject_);
    subject_->setText(subject);
}

void ComposeHeaderWidget::setMailComposer(const std::shared_ptr<WANMailComposer>& composer) {
    controller_->setMailComposer(composeHeaderComposerOver(composer));
}

// The fields commit first because their new tokens reach the composer through the delegate calls
// below. A caller that reads the composer afterwards then finds the recipients as well as the
// subject.
void ComposeHeaderWidget::bindData() {
    for (MTTokenField* field : {to_, cc_, bcc_}) {
        if (MTTokenTextView* editor = field->textView()) editor->commitTokens();
    }
    controller_->bindData();
}

void ComposeHeaderWidget::focusToField() { to_->setFocus(Qt::OtherFocusReason); }

void ComposeHeaderWidget::focusSubject() { subject_->setFocus(Qt::OtherFocusReason); }

void ComposeHeaderWidget::setPreferredTokenFieldWidth(int width) {
    for (MTTokenField* field : {to_, cc_, bcc_}) field->setPreferredMaxWidth(width);
}

// The menu belongs to `parent`, and this function does not arrange its deletion on closing; the
// arrow button's handler does that for its own. The actions use this widget as their context, so
// they stop working once it is destroyed.
QMenu* ComposeHeaderWidget::makeAttachmentMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(kvm::localized(QStringLiteral("mail.compose.add.attachment")), this,
                    [this] { controller_->onToggleAttachment(); });
    menu->addAction(kvm::localized(QStringLiteral("mail.compose.add.big_attachment")), this,
                    [this] { controller_->onToggleBigAttachment(); });
    return menu;
}

// Changes visibility only: tokens in a hidden Bcc field stay there. The subject needs no move of
// its own, since the grid closes up the empty rows.
void ComposeHeaderWidget::setBccRowShown(bool shown) {
    bccTitle_->setVisible(shown);
    bcc_->setVisible(shown);
    bccSeparator_->setVisible(shown);
}

void ComposeHeaderWidget::setExpandButtonOn(bool on) { expand_->setChecked(on); }

QString ComposeHeaderWidget::subjectText() const { return subject_->text(); }

void ComposeHeaderWidget::showNotice(const QString& text) {
    // Kept because the tooltip vanishes by itself and its text could not be read back later.
    lastNotice_ = text;
    QToolTip::showText(mapToGlobal(rect().center()), text, this);
}

std::optional<QString> ComposeHeaderWidget::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                              const QVariant& object) {
    return controller_->displayString(object);
}

std::optional<QString> ComposeHeaderWidget::valueStringForRepresentedObject(MTTokenFieldTokens&,
                                                                            const QVariant& object) {
    return controller_->valueString(object);
}

std::optional<QColor> ComposeHeaderWidget::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return ComposeHeaderController::tokenColor();
}

std::optional<QColor> ComposeHeaderWidget::titleColorForToken(MTTokenFieldTokens&, const QVariant& object) {
    return ComposeHeaderController::titleColorForToken(object);
}

// The controller's list can be shorter than `proposed`, since it leaves out invalid tokens and
// those the presenter did not take. The row comes from the tokens object; the last argument is not
// used.
std::optional<QVariantList> ComposeHeaderWidget::shouldAddTokens(MTTokenFieldTokens& tokens,
                                                                 const QVariantList& proposed, int) {
    return controller_->shouldAddTokens(proposed, typeOf(tokens));
}

bool ComposeHeaderWidget::didRemoveTokens(MTTokenFieldTokens& tokens, const QVariantList& removed) {
    controller_->didRemoveTokens(removed, typeOf(tokens));
    return true;
}

bool ComposeHeaderWidget::willChangeTokens(MTTokenFieldTokens& tokens, const QVariantList& changed) {
    controller_->willChangeTokens(changed, typeOf(tokens));
    return true;
}

// The controller must be asked first: its `menuForToken` records the token as `attendeeOnMenu`.
// The copy and save actions carry no token and work on the recorded one when triggered, so asking
// for another token's menu changes what an older menu acts on.
std::optional<QMenu*> ComposeHeaderWidget::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    for (const auto& item : controller_->menuForToken(object)) {
        using Action = HeaderTokenMenuItem::Action;
        switch (item.action) {
            case Action::Separator: menu->addSeparator(); break;
            // An entry for show: it displays its title and tick but is disabled, so it cannot be
            // chosen or unticked.
            case Action::None: {
                QAction* address = menu->addAction(item.title);
                address->setCheckable(true);
                address->setChecked(item.checked);
                address->setEnabled(false);
                break;
            }
            case Action::CopyAddress:
                menu->addAction(item.title, this, [this] { controller_->onCopyAttendeeAddress(); });
                break;
            case Action::SaveAttendee:
                menu->addAction(item.title, this, [this] { controller_->onSaveAttendee(); });
                break;
        }
    }
    return menu;
}

bool ComposeHeaderWidget::didPressedToken(MTTokenFieldTokens&, const QVariant&, QPointF) {
    qDebug() << "didPressedToken";
    return true;
}

std::optional<QVariant> ComposeHeaderWidget::representedObjectForEditingString(MTTokenFieldTokens&,
                                                                               const QString& text) {
    return ComposeHeaderController::tokenForEditingString(text).toVariant();
}

std::optional<QString> ComposeHeaderWidget::pasteStringForRepresentedObject(MTTokenFieldTokens&,
                                                                            const QVariant& object) {
    return controller_->pasteString(object);
}

// Decided by the token itself without the controller, so a token can be checked whether or not a
// composer is set.
std::optional<bool> ComposeHeaderWidget::isValidObject(MTTokenFieldTokens&, const QVariant& object) {
    return WANAttendeeToken::fromVariant(object).isValid();
}

}  // namespace compose
