#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/conversation_detail_cell.h"

#include <QStyle>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QPointer>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QtMath>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_main_notify_view.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_view_categories.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/kvm_action_buttons.h"
#include "UI/Components/Common/wan_ui_util.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/receiver_status_popover.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"
#include "UI/Mail/Session/session_mail_rules.h"
#include "bridge/records/wan_attendee.h"

namespace kvm {

namespace {

const QColor kCellGrey(238, 238, 238);
constexpr int kCardTop = 10;
constexpr int kCardSide = 16;
constexpr int kCardBottom = 16;
constexpr int kRecipientGap = 7;
// The body view starts this low, so that the page's first reported size is
// its content's and not the view's.
constexpr int kInitialBodyHeight = 16;
// The recipient block lines up with the sender, right of the avatar.
constexpr int kRecipientLeft = 68;
constexpr int kRecipientRight = 16;
constexpr int kSentStatusSide = 16;
// The show-more button's trailing gap grows by 40 when the marker shows
// (8 to 48): the marker and the room before it.
constexpr int kSentStatusGap = 40 - kSentStatusSide;
constexpr int kSentStatusLineSpacing = 4;
constexpr int kAttachmentGap = 8;

const QColor kRecipientTokenColor(202, 225, 251);
const QColor kExpandedTitleColor(51, 51, 51);
const QColor kRecallColor(229, 126, 32);

void setupRecipientField(MTTokenField* field, MTTokenFieldDelegate* delegate) {
    field->editable = false;
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setTitleMargin(QSizeF(2, 1));
    field->setTokenPadding(QSizeF(2, 0));
    field->setTokenStyle(0);
    field->setTokenFont(KVMUIConfiguration::shared().r12Font());
    field->setDelegate(delegate);
}

QLabel* recipientTitle(const QString& key, QWidget* parent) {
    auto* label = new QLabel(kvm::localized(key), parent);
    label->setTextFormat(Qt::PlainText);
    KVMUIConfiguration::shared().formatTextField(label, 10);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

}  // namespace

// The header's presses, passed to the cell's controller: the avatar, the
// sender token, the unread dot and the hover bar's actions.
class KVMMailComplexCellView::HeaderForwarder final : public KVMFloatingDetailHeaderViewDelegate,
                                                        public KVMActionButtonsDelegate {
public:
    explicit HeaderForwarder(KVMMailComplexCellView& cell) : cell_(cell) {}
    void avatarButtonPressed(FloatingDetailHeaderController&) override { cell_.controller().avatarPressed(); }
    void senderTokenFieldPressed(FloatingDetailHeaderController& header, QPointF pos) override {
        const QPointF at = cell_.header_->mapTo(&cell_, pos.toPoint());
        cell_.controller().senderPressed(QVariant::fromValue(header.mail().sender()), at);
    }
    void unreadDotPressed(FloatingDetailHeaderController&) override { cell_.controller().unreadDotPressed(); }
    void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override {
        cell_.controller().performAction(action);
    }

private:
    KVMMailComplexCellView& cell_;
};

// ---- the mail cell

KVMMailComplexCellView::KVMMailComplexCellView(QWidget* parent, MailCellClock clock)
    : QWidget(parent),
      card_(new QWidget(this)),
      header_(new KVMFloatingDetailHeaderView(card_)),
      recipientTitle_(recipientTitle(QStringLiteral("mail.detail.to_recipient_title"), card_)),
      recipientField_(new MTTokenField(card_)),
      showMore_(new QPushButton(card_)),
      sentStatus_(new KVMProgressChartView(card_)),
      ccTitle_(recipientTitle(QStringLiteral("mail.detail.cc_recipient_title"), card_)),
      ccField_(new MTTokenField(card_)),
      revoke_(new QPushButton(card_)),
      loading_(new QLabel(card_)),
      spinner_(new KVMSpinnerView(card_)),
      attachmentSeparator_(new QWidget(card_)),
      attachmentBrief_(new QLabel(card_)),
      attachmentSize_(new QLabel(card_)),
      attachments_(new attachment::WANAttachmentsListView(card_)),
      forwarder_(std::make_shared<HeaderForwarder>(*this)),
      reader_(new zorvel::KVMMailReaderView(card_)),
      controller_(std::make_unique<MailCellController>(*this, std::move(clock))) {
    setObjectName(QStringLiteral("KVMMailComplexCellView"));
    view::setBackgroundColor(this, kCellGrey);
    card_->setObjectName(QStringLiteral("mailCard"));
    card_->setAttribute(Qt::WA_StyledBackground);
    header_->setDelegate(forwarder_.get());
    header_->mailActionButtons()->setStyle(1);

    recipientField_->setObjectName(QStringLiteral("recipientTokenField"));
    setupRecipientField(recipientField_, this);
    recipientField_->forceUpdateWhenLineModeChanged = true;
    recipientField_->setSingleLine(true);
    ccField_->setObjectName(QStringLiteral("ccRecipientTokenField"));
    setupRecipientField(ccField_, this);
    showMore_->setObjectName(QStringLiteral("showMoreReciepintButton"));
    showMore_->setFlat(true);
    showMore_->setCursor(Qt::PointingHandCursor);
    showMore_->setFocusPolicy(Qt::NoFocus);
    showMore_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; color: %1; }")
                                 .arg(KVMUIConfiguration::shared().linkMoreTextColor().name()));
    showMore_->setFont(KVMUIConfiguration::shared().r12Font());
    showMore_->setLayoutDirection(Qt::RightToLeft);
    showMore_->setIcon(QIcon(QPixmap::fromImage(kvm::icon::imageWithIconName(
        WANUIUtil::moreIconCharacter(), 12, KVMUIConfiguration::shared().linkMoreTextColor()))));
    showMore_->setIconSize(QSize(12, 12));
    showMore_->setFixedHeight(18);
    showMore_->setToolTip(kvm::localized(QStringLiteral("mail.detail.more_recipients")));
    connect(showMore_, &QPushButton::clicked, this, [this] { controller_->toggleRecipients(); });
    sentStatus_->setObjectName(QStringLiteral("progressChartView"));
    sentStatus_->setFixedSize(kSentStatusSide, kSentStatusSide);
    sentStatus_->setToolTip(tr("Read status"));
    sentStatus_->mouseEnterBlock = [this](bool entered) { hoverSentStatus(entered); };
    sentStatus_->hide();
    sentStatusPresenter_ = new ReceiverStatusHoverPresenter({}, this);
    revoke_->setObjectName(QStringLiteral("revokeButton"));
    revoke_->setFlat(true);
    revoke_->setCursor(Qt::PointingHandCursor);
    revoke_->setFocusPolicy(Qt::NoFocus);
    revoke_->setFont(KVMUIConfiguration::shared().r12Font());
    revoke_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; color: %1; }")
                               .arg(kRecallColor.name()));
    revoke_->setFixedHeight(14);
    revoke_->hide();
    connect(revoke_, &QPushButton::clicked, this, [this] { controller_->revokePressed(); });
    loading_->setObjectName(QStringLiteral("loadingTextField"));
    loading_->setTextFormat(Qt::PlainText);
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setText(tr("Loading…"));
    loading_->hide();
    spinner_->setObjectName(QStringLiteral("loadingProgressIndicator"));
    spinner_->setColor(QColor(153, 153, 153));
    spinner_->setFixedSize(16, 16);
    spinner_->hide();
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->setLinkDispatch(readerLinkDispatch());
    reader_->setVerticalScrollDisable(true);
    connect(&reader_->page(), &QWebEnginePage::selectionChanged, this, [this] { selectionDidChange(); });

    auto* cardLayout = new QVBoxLayout(card_);
    cardLayout->setContentsMargins(0, kCardTop, 0, kCardBottom);
    cardLayout->setSpacing(0);
    // The header keeps its height when the row is shorter than the card
    // (before the body reports its height, or while a notice just shown is
    // not counted yet): the body's end goes out of sight, not the sender.
    header_->setFixedHeight(KVMFloatingDetailHeaderView::kHeight);
    cardLayout->addWidget(header_);
    auto* recipients = recipientsGrid_ = new QGridLayout;
    recipients->setContentsMargins(kRecipientLeft, 0, kRecipientRight, 0);
    recipients->setHorizontalSpacing(2);
    recipients->setVerticalSpacing(2);
    recipients->addWidget(recipientTitle_, 0, 0);
    auto* toLine = new QHBoxLayout;
    toLine->setSpacing(kSentStatusLineSpacing);
    toLine->addWidget(recipientField_, 1);
    toLine->addWidget(showMore_);
    // Sized while the marker shows; the line's spacing comes before the
    // marker then, and nothing after the button without it.
    sentStatusGap_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    toLine->addSpacerItem(sentStatusGap_);
    toLine->addWidget(sentStatus_);
    recipients->addLayout(toLine, 0, 1);
    recipients->addWidget(ccTitle_, 1, 0);
    recipients->addWidget(ccField_, 1, 1);
    recipients->addWidget(revoke_, 2, 0, 1, 2, Qt::AlignLeft);
    recipients->setColumnStretch(1, 1);
    cardLayout->addLayout(recipients);
    cardLayout->addSpacing(kRecipientGap);
    auto* loadingRow = new QHBoxLayout;
    loadingRow->setSpacing(6);
    loadingRow->addStretch(1);
    loadingRow->addWidget(spinner_, 0, Qt::AlignVCenter);
    loadingRow->addWidget(loading_);
    loadingRow->addStretch(1);
    cardLayout->addLayout(loadingRow);
    auto* bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(kCardSide, 0, kCardSide, 0);
    bodyRow->addWidget(reader_);
    cardLayout->addLayout(bodyRow);

    // The attachment area: a line, the count and total size, the tiles.
    attachmentSeparator_->setObjectName(QStringLiteral("seperatorForAttachment"));
    attachmentSeparator_->setFixedHeight(1);
    view::setBackgroundColor(attachmentSeparator_, QColor(221, 221, 221));
    attachmentBrief_->setObjectName(QStringLiteral("attachmentBriefLabel"));
    attachmentBrief_->setTextFormat(Qt::PlainText);
    attachmentBrief_->setFont(KVMUIConfiguration::shared().m12Font());
    attachmentSize_->setObjectName(QStringLiteral("attachmentTotalSizeLabel"));
    attachmentSize_->setTextFormat(Qt::PlainText);
    attachmentSize_->setFont(KVMUIConfiguration::shared().r12Font());
    attachmentSize_->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    attachments_->setObjectName(QStringLiteral("attachmentView"));
    attachments_->setAttachmentStyle(1);
    attachments_->setDelegate(this);
    auto* attachmentArea = new QVBoxLayout;
    attachmentArea->setContentsMargins(kCardSide + 8, kAttachmentGap, kCardSide, 0);
    attachmentArea->setSpacing(kAttachmentGap);
    attachmentArea->addWidget(attachmentSeparator_);
    auto* brief = new QHBoxLayout;
    brief->setSpacing(4);
    brief->addWidget(attachmentBrief_);
    brief->addWidget(attachmentSize_);
    brief->addStretch(1);
    attachmentArea->addLayout(brief);
    attachmentArea->addWidget(attachments_);
    cardLayout->addLayout(attachmentArea);
    hideAttachments();
    cardLayout->addStretch(1);
    // The card is placed by the cell, never squeezed below what its layout
    // needs: a row shorter than the card (before the body tells its
    // height) cuts the card's end off instead of drawing the recipient line
    // over the header.
    card_->installEventFilter(this);
    applyViewMode(0);

    reader_->remoteNotice().installEventFilter(this);
    // The page is our template, which never scrolls: the body arrives in it
    // after the load, and the reader tells the body's height each time it
    // lays out (or its waits run out). The cell grows the body view to it,
    // so the column scrolls and the page never does.
    connect(&reader_->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok) controller_->bodyLoaded(false);
    });
    connect(reader_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
        // No height: the mail's page is not there yet (its load wait ran
        // out first); the body is still to come.
        if (height <= 0) return;
        reportBodyHeight(height);
        controller_->bodyLoaded(true);
    });
}

KVMMailComplexCellView::~KVMMailComplexCellView() {
    // The body view goes first: a page torn down while it loads still
    // reports, and the widget base would delete it only after the
    // controller is gone.
    disconnect(&reader_->page(), nullptr, this, nullptr);
    disconnect(reader_, nullptr, this, nullptr);
    card_->removeEventFilter(this);
    // The token fields ask their delegate while they are torn down.
    recipientField_->setDelegate(nullptr);
    ccField_->setDelegate(nullptr);
    header_->setDelegate(nullptr);
    attachments_->setDelegate(nullptr);
    sentStatus_->mouseEnterBlock = nullptr;
    reader_->remoteNotice().removeEventFilter(this);
    delete reader_;
    reader_ = nullptr;
}

void KVMMailComplexCellView::setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel, uint32_t row,
                                                double, int mode) {
    controller_->setup(viewModel, row, mode);
}

void KVMMailComplexCellView::prepareForReuse() {
    keyword_.reset();
    // The page lets go of the last mail's document, so nothing of it is
    // shown (or read out) once the view shows again.
    reader_->prepareForReuse();
    controller_->prepareForReuse();
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    // Until the next mail's body has loaded the page still holds the last
    // document: its view stays hidden, and the engine draws none of it
    // while the table waits beneath the shown one.
    reader_->webView().hide();
    didDeselected();
}

// A selected card is drawn without its border. The conversation table
// never selects a row, so a reset is what calls these.
void KVMMailComplexCellView::didSelected() { setCardBorderWidth(0); }

void KVMMailComplexCellView::didDeselected() { setCardBorderWidth(1); }

void KVMMailComplexCellView::setCardBorderWidth(int width) {
    if (card_->property("borderless").toBool() == (width == 0)) return;
    card_->setProperty("borderless", width == 0);
    if (!appliedViewMode_) return;
    card_->style()->unpolish(card_);
    card_->style()->polish(card_);
    card_->update();
}

std::optional<double> KVMMailComplexCellView::actionButtonsBottom() const {
    return card_->y() + header_->y() + header_->height();
}

double KVMMailComplexCellView::bodyTop() const { return card_->y() + reader_->y(); }

void KVMMailComplexCellView::bindHeader(const MailDetailViewModel& model) {
    header_->setMail(model.mail());
    header_->setShowSegmentControl(true);
}

// ---- recipients

void KVMMailComplexCellView::showRecipients(bool expanded, const QVariantList& to, const QVariantList& cc) {
    recipientField_->prepareForReuse();
    const unsigned style = expanded ? 2 : 0;
    recipientField_->setTokenStyle(style);
    ccField_->setTokenStyle(style);
    const bool anyone = !to.isEmpty() || (expanded && !cc.isEmpty());
    recipientTitle_->setVisible(anyone);
    recipientField_->setVisible(anyone);
    const bool withCc = expanded && !cc.isEmpty();
    ccTitle_->setVisible(withCc);
    ccField_->setVisible(withCc);
    recipientField_->setSingleLine(!expanded);
    recipientField_->setObjectValue(to);
    ccField_->setSingleLine(false);
    ccField_->setObjectValue(withCc ? cc : QVariantList{});
    if (expanded) {
        showMore_->hide();
        recipientField_->showAllTokens();
        ccField_->showAllTokens();
    }
    fitRecipientLine();
}

void KVMMailComplexCellView::fitRecipientLine() {
    if (controller_->recipientsExpanded() || recipientField_->isHidden()) {
        if (!controller_->recipientsExpanded()) showMore_->hide();
        return;
    }
    // The collapsed line shows the tokens that fit beside the button and
    // says how many it leaves out.
    const int total = int(recipientField_->originalTokens().size());
    const int room = qMax(40, card_->width() - kRecipientLeft - kRecipientRight - recipientTitle_->sizeHint().width() -
                                  (sentStatus_->isVisibleTo(card_) ? kSentStatusSide + kSentStatusGap : 0) - 80);
    recipientField_->setPreferredMaxWidth(room);
    recipientField_->showTokensWithinWidth(room);
    const int hidden = MailCellController::hiddenRecipientCount(total, recipientField_->visibleTokens());
    // The count in the text font beside the icon font's "more" glyph.
    showMore_->setText(hidden > 0 ? localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(hidden)
                                  : QString());
    showMore_->show();
}

void KVMMailComplexCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeCard();
    fitRecipientLine();
}

void KVMMailComplexCellView::placeCard() {
    const QRect area = rect().marginsRemoved(cardMargins_);
    const int needed = card_->layout() ? card_->layout()->minimumSize().height() : 0;
    card_->setGeometry(area.x(), area.y(), qMax(0, area.width()), qMax(area.height(), needed));
}

std::optional<QString> KVMMailComplexCellView::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                                 const QVariant& object) {
    if (!object.canConvert<WANAttendee>()) return QString();
    const WANAttendee attendee = object.value<WANAttendee>();
    if (attendee.isNull()) return QString();
    // As the display-name module knows the person.
    return attendeeDisplayName(attendee);
}

std::optional<QString> KVMMailComplexCellView::valueStringForRepresentedObject(MTTokenFieldTokens&,
                                                                               const QVariant& object) {
    if (!object.canConvert<WANAttendee>()) return QString();
    const WANAttendee attendee = object.value<WANAttendee>();
    return attendee.isNull() ? QString() : attendee.email();
}

std::optional<QColor> KVMMailComplexCellView::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return kRecipientTokenColor;
}

std::optional<QColor> KVMMailComplexCellView::titleColorForToken(MTTokenFieldTokens&, const QVariant&) {
    return controller_->recipientsExpanded() ? kExpandedTitleColor : KVMUIConfiguration::shared().t2Color();
}

std::optional<unsigned> KVMMailComplexCellView::styleForToken(MTTokenFieldTokens&, const QVariant&) {
    return controller_->recipientsExpanded() ? 2u : 0u;
}

std::optional<QMenu*> KVMMailComplexCellView::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    return recipientMenu(object);
}

QMenu* KVMMailComplexCellView::recipientMenu(const QVariant& token) {
    if (token.canConvert<WANAttendee>() && !token.value<WANAttendee>().isNull()) {
        attendeeOnMenu_ = token.value<WANAttendee>();
    }
    auto* menu = new QMenu(localized(QStringLiteral("mail.detail.recipient.menu.title")), this);
    menu->setObjectName(QStringLiteral("recipientMenu"));
    // Made per right click: it goes once it has closed and its choice ran.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    const bool attendee = token.canConvert<WANAttendee>() && !token.value<WANAttendee>().isNull();
    QAction* address = menu->addAction(attendee ? attendeeOnMenu_.email() : QString());
    address->setCheckable(true);
    address->setChecked(true);
    address->setEnabled(false);
    menu->addSeparator();
    const WANAttendee chosen = attendeeOnMenu_;
    menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.copy")), this, [chosen] {
        auto* data = new QMimeData;
        data->setText(MailCellController::copyText(chosen));
        QGuiApplication::clipboard()->setMimeData(data);
    });
    menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.createMail")), this,
                    [this, chosen] { controller_->composeTo(chosen); });
    menu->addSeparator();
    menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.addToContact")), this,
                    [this, chosen] { controller_->addToContacts(chosen); });
    return menu;
}

bool KVMMailComplexCellView::didPressedToken(MTTokenFieldTokens& tokens, const QVariant& object, QPointF position) {
    MTTokenField* field = &tokens == &recipientField_->tokens() ? recipientField_
                          : &tokens == &ccField_->tokens()      ? ccField_
                                                                : nullptr;
    if (!field) return false;
    controller_->recipientPressed(object, field->mapTo(this, position.toPoint()));
    return true;
}

// ---- action bar, sent status, recall

// The bar stays shown while it has buttons, not only under the pointer: a
// keyboard user reaches its buttons by Tab, which a hidden bar would keep
// from them.
void KVMMailComplexCellView::setCellActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) {
    header_->setActions(visible, invisible);
    header_->mailActionButtons()->delegate = forwarder_;
    header_->setActionButtonsHidden(visible.isEmpty());
}

void KVMMailComplexCellView::setRecallButton(bool shown, const QString& title) {
    revoke_->setText(title);
    revoke_->setVisible(shown);
}

void KVMMailComplexCellView::setSentStatusShown(bool shown) {
    sentStatus_->setVisible(shown);
    sentStatusGap_->changeSize(shown ? kSentStatusGap - kSentStatusLineSpacing : 0, 0, QSizePolicy::Fixed,
                               QSizePolicy::Minimum);
    card_->layout()->invalidate();
    fitRecipientLine();
}

void KVMMailComplexCellView::mailIDProgressUpdated(const QString&, double) {
    const auto model = controller_->viewModel();
    if (!model) return;
    sentStatus_->setProgress(SentMailReadProgressMonitor::shared().progressForMailID(model->sentMailID()));
}

void KVMMailComplexCellView::hoverSentStatus(bool entered) {
    const auto model = controller_->viewModel();
    if (!model || !model->shouldShowSentStatus()) return;
    sentStatusPresenter_->hover(model->sentMail(), sentStatus_, sentStatus_->rect(), entered);
}

void KVMMailComplexCellView::showNotice(const QString& text) {
    KVMMainNotifyView::showFailNotifyWithMsg(text, this, QPointF(kRecipientLeft, 0));
}

void KVMMailComplexCellView::printCell() {
    // The bar is no part of the printed mail.
    KVMMailActionButtons* bar = header_->mailActionButtons();
    const bool hidden = bar->isHidden();
    bar->hide();
    view::A4SizePrint(this);
    bar->setHidden(hidden);
}

// ---- attachments

void KVMMailComplexCellView::hideAttachments() {
    attachmentSeparator_->hide();
    attachmentBrief_->hide();
    attachmentSize_->hide();
    attachments_->hide();
}

void KVMMailComplexCellView::showAttachments(const QString& countText, const QString& sizeText, const WANMail& mail,
                                             const QList<WANAttachment>& rows, const QList<WANBigAttachment>& big) {
    if (auto account = controller_->viewModel() ? controller_->viewModel()->account() : std::nullopt) {
        attachments_->setAccount(*account);
    }
    attachmentBrief_->setText(countText);
    attachmentSize_->setText(sizeText);
    attachments_->controller().refreshAttachmentsFromMail(mail, rows, big);
    attachmentSeparator_->show();
    attachmentBrief_->show();
    attachmentSize_->show();
    attachments_->show();
    attachments_->updateGeometry();
}

double KVMMailComplexCellView::attachmentsHeight() const {
    // The list's own rows; the cell's height adds the room of the line and
    // the count above them.
    if (attachments_->isHidden()) return 0;
    const int width = qMax(240, card_->width() - 2 * kCardSide - 8);
    return attachments_->heightForWidth(width);
}

bool KVMMailComplexCellView::canHandleAttachment(const WANAttachmentViewModelPtr& model) {
    return model && MailCellController::handlesAttachmentItself(model->fileName(), model->isBigAttachment());
}

void KVMMailComplexCellView::openAttachment(const WANAttachmentViewModelPtr& model) {
    if (!model) return;
    const bool big = model->isBigAttachment();
    controller_->openAttachment(model->fileName(), big, big ? QString() : model->dataModel().attachmentID(),
                                big ? model->bigDataModel().downloadUrl() : QString());
}

std::optional<QRectF> KVMMailComplexCellView::rectFromString(const QString& text) {
    // "{{x, y}, {width, height}}": the four numbers in that order.
    static const QRegularExpression number(QStringLiteral("-?\\d+(?:\\.\\d+)?(?:[eE]-?\\d+)?"));
    QList<double> values;
    for (auto it = number.globalMatch(text); it.hasNext();) values << it.next().captured().toDouble();
    if (values.size() != 4) return std::nullopt;
    return QRectF(values[0], values[1], values[2], values[3]);
}

void KVMMailComplexCellView::selectionDidChange() {
    zorvel::Logger::debug("webview selection did changed");
    QPointer<KVMMailComplexCellView> self(this);
    reader_->page().runJavaScript(
        QStringLiteral("typeof getSelectionArea === 'function' ? getSelectionArea() : ''"),
        QWebEngineScript::ApplicationWorld, [self](const QVariant& answer) {
            if (!self) return;
            const QString text = answer.toString();
            const std::optional<QRectF> rect = rectFromString(text);
            if (!rect) return;
            zorvel::Logger::debug(QStringLiteral("selection area: %1 rect {{%2, %3}, {%4, %5}}")
                                      .arg(text)
                                      .arg(rect->x())
                                      .arg(rect->y())
                                      .arg(rect->width())
                                      .arg(rect->height())
                                      .toStdString());
            // A selection gone (a click, the page cleared) has no area to
            // keep in view.
            if (rect->isEmpty()) return;
            if (self->selectionChanged_) self->selectionChanged_(*rect);
        });
}

// The stored body goes to the page's "loadBody" again; the page itself is
// not loaded anew.
void KVMMailComplexCellView::reloadBody() { reader_->reload(); }

void KVMMailComplexCellView::setBodyLoading(bool loading) {
    // While the body loads the page's view is hidden: until the mail's own
    // document is there it may still hold the one shown before.
    reader_->webView().setHidden(loading);
    if (!loading) setSpinnerShown(false);
}

void KVMMailComplexCellView::setSpinnerShown(bool shown) {
    loading_->setVisible(shown);
    spinner_->setVisible(shown);
    if (shown) spinner_->startAnimation();
    else spinner_->stopAnimation();
}

void KVMMailComplexCellView::loadBody(const zorvel::ReaderMailAddress& mail) {
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->showMail(mail);
}

void KVMMailComplexCellView::setBodyHeight(double height) {
    // The notice bar sits above the page inside the body: the page's view
    // takes the rest, never less than its start, so it always reports.
    const int notice = noticeHeight();
    reader_->webView().setFixedHeight(qMax(kInitialBodyHeight, static_cast<int>(qCeil(height)) - notice));
}

double KVMMailComplexCellView::headerHeight() const {
    // The recipient block as its layout will place it: the to line (as tall
    // as its tallest part), the cc line and the recall button when shown.
    if (recipientField_->isHidden() && revoke_->isHidden()) return KVMFloatingDetailHeaderView::kHeight;
    recipientsGrid_->invalidate();
    return KVMFloatingDetailHeaderView::kHeight + recipientsGrid_->sizeHint().height();
}

void KVMMailComplexCellView::applyViewMode(int mode) {
    if (appliedViewMode_ == mode) return;
    const bool first = !appliedViewMode_;
    appliedViewMode_ = mode;
    const bool boxed = mode == 0;
    cardMargins_ = QMargins(8, boxed ? 6 : 0, boxed ? 13 : 10, boxed ? 6 : 0);
    placeCard();
    // Both looks are in the one style sheet, chosen by a property: a new
    // style sheet would restyle everything in the card each time a cell is
    // reset and bound again, a changed property restyles the card alone.
    card_->setProperty("boxed", boxed);
    if (first) {
        card_->setStyleSheet(QStringLiteral("#mailCard[boxed=\"true\"] { background: white; border: 1px solid "
                                            "rgb(221,221,221); border-radius: 8px; }"
                                            " #mailCard[boxed=\"true\"][borderless=\"true\"] { border-width: 0; }"
                                            " #mailCard[boxed=\"false\"] { background: white; border: none; }"));
    } else {
        card_->style()->unpolish(card_);
        card_->style()->polish(card_);
        card_->update();
    }
}

bool KVMMailComplexCellView::eventFilter(QObject* watched, QEvent* event) {
    // What the card holds changed its room: it is placed again once its
    // layout has taken the change.
    if (watched == card_ && event->type() == QEvent::LayoutRequest) {
        QMetaObject::invokeMethod(this, [this] { placeCard(); }, Qt::QueuedConnection);
    }
    // Once the body's height is told, the notice coming or going changes it
    // by the notice's room, the page's view keeping its own: it gives the
    // room back when the images are allowed, and one that appears late
    // takes it, counted once. A notice hidden with its column stays visible
    // to the body view and changes nothing.
    // Until the body tells its height, the notice is part of what the card
    // shows meanwhile, and the row follows that.
    if (reader_ && watched == &reader_->remoteNotice() &&
        (event->type() == QEvent::Show || event->type() == QEvent::Hide) && controller_->viewModel()) {
        if (controller_->isLoading() || controller_->messageBodyHeight() <= 0) {
            controller_->pendingBodyChanged();
        } else {
            const double body = reader_->webView().height() + noticeHeight();
            if (body != controller_->messageBodyHeight()) controller_->bodyHeightReported(body);
        }
    }
    return QWidget::eventFilter(watched, event);
}

double KVMMailComplexCellView::pendingBodyHeight() const {
    const int loading = loading_->isVisibleTo(card_) ? loading_->sizeHint().height() : 0;
    const int page = reader_->webView().isHidden() ? 0 : reader_->webView().minimumHeight();
    return loading + page + noticeHeight();
}

int KVMMailComplexCellView::noticeHeight() const {
    QWidget& notice = reader_->remoteNotice();
    if (!notice.isVisibleTo(reader_)) return 0;
    // The notice wraps: its height follows the reader's width.
    return notice.hasHeightForWidth() && reader_->width() > 0 ? notice.heightForWidth(reader_->width())
                                                              : notice.sizeHint().height();
}

void KVMMailComplexCellView::reportBodyHeight(double height) {
    if (!controller_->viewModel()) return;
    const double content = qCeil(height);
    if (content <= 0) return;
    controller_->bodyHeightReported(content + noticeHeight());
}

}  // namespace kvm
