/*
 * Draws one mail's header and passes presses to its controller, which answers through the view's
 * setters. There is no layout manager: setters that change a width or a visibility call
 * layoutViews, which places the children from the constants below. Presses come in by several
 * ways: the avatar's signal, the dot's callback, the forwarder behind the action bar, the event
 * filter on the sender field, and the header's own mouse events. The filter and the mouse events
 * share pressedOnBlank_, so that one click is not reported both as a token press and as a blank
 * press.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"

#include <QAbstractButton>

#include <QMouseEvent>
#include <QPixmap>
#include <QtDebug>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsimage_zorvel.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"

namespace {

constexpr int kAvatarSide = 36;
constexpr int kAvatarLeft = 20;
constexpr int kDotSide = 8;
// The avatar ends at 20 + 36 = 56; the text column starts 12 further on, at 68.
constexpr int kContentLeft = kAvatarLeft + kAvatarSide + 12;
constexpr int kSenderTop = 8;
constexpr int kSenderHeight = 26;
// The sender row fills 8 to 34, so this row starts 2 below it and ends at 54, inside the header's
// 64.
constexpr int kTimeTop = 36;
constexpr int kLineHeight = 18;
constexpr int kTipSide = 14;
constexpr int kRightMargin = 16;

const QColor kTokenColor = QColor::fromRgbF(202 / 255.0f, 225 / 255.0f, 251 / 255.0f, 1.0f);
const QColor kLineColor(221, 221, 221);

QPixmap blankAvatar(QSize size) {
    QPixmap blank(size);
    blank.fill(Qt::white);
    return blank;
}

QImage securityTipImage() {
    const QImage named = kvm::string::namedImage(QStringLiteral("mail_security_tip"));
    if (!named.isNull()) return kvm::image::resizeImageWithSize(named, QSize(kTipSide, kTipSide));
    // A warning triangle of the icon font while no picture of its own ships.
    return kvm::icon::imageWithIconName(QString(QChar(0xF071)), kTipSide, QColor(245, 166, 35));
}

}  // namespace

void kvm::setUpSenderTokenField(MTTokenField* field, const QFont& font, MTTokenFieldDelegate* delegate) {
    field->editable = false;
    field->setFrameShape(QFrame::NoFrame);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setTitleMargin(QSizeF(12, 3));
    field->setTokenPadding(QSizeF(8, 1));
    field->setTokenStyle(1);
    field->setSingleLine(true);
    field->setCornerRadius(12);
    field->setTokenFont(font);
    field->setDelegate(delegate);
}

// Passes the action number on unchanged. It holds the controller by reference, so it must not be
// called once the view's controller_ is gone.
class KVMFloatingDetailHeaderView::ActionForwarder final : public KVMActionButtonsDelegate {
public:
    explicit ActionForwarder(kvm::FloatingDetailHeaderController& controller) : controller_(controller) {}
    void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override { controller_.performAction(action); }

private:
    kvm::FloatingDetailHeaderController& controller_;
};

// The controller is built with this view before the child pointers are set, so its constructor
// must not call the view's setters. The children belong to the widget and are deleted by QWidget's
// destructor, after this class's own members.
KVMFloatingDetailHeaderView::KVMFloatingDetailHeaderView(QWidget* parent, kvm::FloatingHeaderRules rules)
    : QWidget(parent),
      controller_(*this, std::move(rules)),
      forwarder_(std::make_shared<ActionForwarder>(controller_)),
      background_(new QWidget(this)),
      avatarButton_(new QToolButton(this)),
      unreadDot_(new KVMDotView(QColor(), this)),
      senderField_(new MTTokenField(this)),
      sendTime_(new QLabel(this)),
      tipIndicator_(new QLabel(this)),
      tipLabel_(new QLabel(this)),
      actionButtons_(new KVMMailActionButtons(this)),
      separator_(new QWidget(this)) {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    setAttribute(Qt::WA_StyledBackground);

    // Auto-fill paints with the palette's Window colour, so that is the role set to white.
    background_->setAutoFillBackground(true);
    QPalette white = background_->palette();
    white.setColor(QPalette::Window, Qt::white);
    background_->setPalette(white);
    background_->lower();
    // Clicks on the blank area reach the header through its background.
    background_->setAttribute(Qt::WA_TransparentForMouseEvents);

    ui.formatTextField(sendTime_, 7);

    kvm::setUpSenderTokenField(senderField_, ui.r14Font(), this);
    senderField_->setAutoFillBackground(false);
    senderField_->setObjectValue({});
    senderField_->installEventFilter(this);

    avatarButton_->setAutoRaise(true);
    avatarButton_->setFocusPolicy(Qt::NoFocus);
    // The fixed size also decides the blank picture: showAvatar fills one of
    // avatarButton_->size(), 36 by 36.
    avatarButton_->setFixedSize(kAvatarSide, kAvatarSide);
    avatarButton_->setIconSize(QSize(kAvatarSide, kAvatarSide));
    avatarButton_->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    connect(avatarButton_, &QToolButton::clicked, this, [this] { controller_.avatarPressed(); });

    tipLabel_->setFont(ui.r12Font());
    tipIndicator_->setPixmap(QPixmap::fromImage(securityTipImage()));
    tipIndicator_->setFixedSize(kTipSide, kTipSide);
    // A child hidden explicitly stays hidden when the header is shown. The tip, the action bar and
    // the line therefore wait for the setter that reveals them.
    tipIndicator_->hide();
    tipLabel_->hide();

    actionButtons_->delegate = forwarder_;
    actionButtons_->hide();

    separator_->setAutoFillBackground(true);
    QPalette line = separator_->palette();
    line.setColor(QPalette::Window, kLineColor);
    separator_->setPalette(line);
    separator_->hide();

    unreadDot_->setFixedSize(kDotSide, kDotSide);
    unreadDot_->clickedBlock = [this] {
        qInfo("unread dot view clicked");
        controller_.unreadDotPressed();
    };

    resize(sizeHint());
    // Qt holds back the resize event of a widget that is not shown yet, so the children get their
    // first places from this call.
    layoutViews();
}

KVMFloatingDetailHeaderView::~KVMFloatingDetailHeaderView() {
    // The token field asks its delegate while it is torn down.
    senderField_->setDelegate(nullptr);
}

KVMFloatingDetailHeaderView* KVMFloatingDetailHeaderView::loadFromNib(QWidget* parent) {
    return new KVMFloatingDetailHeaderView(parent);
}

void KVMFloatingDetailHeaderView::showAvatar(const WANAttendee& sender) {
    // The picture says who wrote the mail; so does its name.
    const QString who = sender.isNull() ? QString() : sender.name().isEmpty() ? sender.email() : sender.name();
    // A null sender and one with neither name nor address both get the general word as their tip.
    avatarButton_->setToolTip(who.isEmpty() ? kvm::localized(QStringLiteral("mail.detail.sender")) : who);
    if (sender.isNull()) {
        // Cancelled before the blank picture is set, since a load still running for the previous
        // sender could put its picture over it.
        kvm::avatar::sd_cancelCurrentImageLoad(avatarButton_);
        avatarButton_->setIcon(QIcon(blankAvatar(avatarButton_->size())));
        return;
    }
    kvm::avatar::wan_setImageWithAttendee(avatarButton_, sender);
}

// Sets colours and font only. The repaint of the dot is redrawUnreadDot's, and the token's width
// follows its font at the next layoutViews, such as the one setSenderTokens runs.
void KVMFloatingDetailHeaderView::applyReadStyle(bool read) {
    const KVMUIConfiguration& ui = KVMUIConfiguration::shared();
    if (read) {
        unreadDot_->borderColor = QColor(230, 230, 230);
        unreadDot_->tintColor = Qt::white;
    } else {
        unreadDot_->borderColor = QColor();
        unreadDot_->tintColor = ui.unreadTintColor();
    }
    senderField_->setTokenFont(read ? ui.r14Font() : ui.m14Font());
}

void KVMFloatingDetailHeaderView::setSenderTokens(const QVariantList& tokens) {
    senderField_->setObjectValue(tokens);
    layoutViews();
}

void KVMFloatingDetailHeaderView::redrawUnreadDot() { unreadDot_->update(); }

void KVMFloatingDetailHeaderView::setSendTime(const QString& text, const QString& toolTip) {
    sendTime_->setText(text);
    sendTime_->setToolTip(toolTip);
    layoutViews();
}

void KVMFloatingDetailHeaderView::setActions(const QList<int64_t>& visible, const QList<int64_t>& invisible) {
    // A cell bound again to its mail (a sync wrote it again) asks for the
    // buttons it shows: making them anew costs their pictures and layout.
    if (actionButtons_->style() == 1 && actionButtons_->visibleActions == visible &&
        actionButtons_->invisibleActions == invisible) {
        // The order of the actions counts: {0, 4} after {4, 0} is a change and goes on. Leaving
        // early also skips the layout, as the same buttons keep the same width.
        return;
    }
    actionButtons_->setStyle(1);
    actionButtons_->updateWithVisibleActions(visible, invisible);
    // The buttons show pictures only: a screen reader reads their tips.
    for (QAbstractButton* button : actionButtons_->findChildren<QAbstractButton*>()) {
        if (button->accessibleName().isEmpty()) button->setAccessibleName(button->toolTip());
    }
    layoutViews();
}

// layoutViews takes the bar's width from the text only while the bar is not hidden, so the places
// must be worked out again after either change.
void KVMFloatingDetailHeaderView::setActionButtonsHidden(bool hidden) {
    actionButtons_->setHidden(hidden);
    layoutViews();
}

void KVMFloatingDetailHeaderView::setSeparatorHidden(bool hidden) { separator_->setHidden(hidden); }

void KVMFloatingDetailHeaderView::setSecurityTip(bool shown, const QString& text, const QString& toolTip) {
    tipIndicator_->setVisible(shown);
    tipLabel_->setVisible(shown);
    // Hiding also clears the text and its tool tip, so nothing of the previous mail stays in the
    // hidden label.
    tipLabel_->setText(shown ? text : QString());
    tipLabel_->setToolTip(shown ? toolTip : QString());
    layoutViews();
}

std::optional<QString> KVMFloatingDetailHeaderView::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                                      const QVariant& object) {
    return controller_.displayStringForToken(object);
}

std::optional<QString> KVMFloatingDetailHeaderView::valueStringForRepresentedObject(MTTokenFieldTokens&,
                                                                                    const QVariant& object) {
    return controller_.valueStringForToken(object);
}

std::optional<QColor> KVMFloatingDetailHeaderView::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return kTokenColor;
}

std::optional<QColor> KVMFloatingDetailHeaderView::titleColorForToken(MTTokenFieldTokens&, const QVariant&) {
    return KVMUIConfiguration::shared().t3Color();
}

std::optional<QMenu*> KVMFloatingDetailHeaderView::menuForToken(MTTokenFieldTokens&, const QVariant&, int) {
    // An optional that holds a null menu, which is a different answer from an empty optional.
    return static_cast<QMenu*>(nullptr);
}

bool KVMFloatingDetailHeaderView::didPressedToken(MTTokenFieldTokens&, const QVariant& object, QPointF position) {
    // The position comes in the field's coordinates and the controller gets the header's. With the
    // field at (68, 8), a click at (10, 5) in it is reported as (78, 13).
    controller_.tokenPressed(object, senderField_->mapTo(this, position.toPoint()));
    return true;
}

bool KVMFloatingDetailHeaderView::eventFilter(QObject* watched, QEvent* event) {
    // The read-only field opens no editor: a click on a token is found here.
    if (watched == senderField_ && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // The press went on to the header; this click is the token's.
            pressedOnBlank_ = false;
            qsizetype at = -1;
            const MTTokenTextAttachmentPtr token = senderField_->hittedAttachment(mouse->position(), &at);
            if (token) didPressedToken(senderField_->tokens(), token->representedObject, mouse->position());
            // The release is consumed even when it hit no token. The header's mouseReleaseEvent
            // does not run for it, which is why the flag is cleared above and not left for a later
            // release.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KVMFloatingDetailHeaderView::mousePressEvent(QMouseEvent* event) {
    // Taken here, so that the views behind the header never see it.
    pressedOnBlank_ = event->button() == Qt::LeftButton;
    event->accept();
}

void KVMFloatingDetailHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the header; dragging out before letting
    // go cancels it.
    const bool click = pressedOnBlank_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressedOnBlank_ = false;
    event->accept();
    // Called last, when the flag is already cleared and the event accepted, so the controller
    // finds no press pending.
    if (click) controller_.blankAreaPressed();
}

void KVMFloatingDetailHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

// Works from the right edge inwards. At width 640 the right edge is 624 and the text gets 624 - 68
// = 556; a bar 100 wide takes 524 to 624, moves the edge to 512 and leaves 444.
void KVMFloatingDetailHeaderView::layoutViews() {
    const int w = width();
    const int h = height();
    background_->setGeometry(rect());
    avatarButton_->move(kAvatarLeft, (h - kAvatarSide) / 2);
    // The dot sits in the gutter left of the avatar, centred on the sender row and not on the
    // header: x is (20 - 8) / 2 = 6, y is 8 + 9 = 17.
    unreadDot_->move((kAvatarLeft - kDotSide) / 2, kSenderTop + (kSenderHeight - kDotSide) / 2);

    int right = w - kRightMargin;
    // Asks isHidden and not isVisible, which is false for every child until the header is on
    // screen and would drop the bar from an early layout.
    if (!actionButtons_->isHidden()) {
        const QSize bar = actionButtons_->sizeHint();
        actionButtons_->setGeometry(right - bar.width(), (h - bar.height()) / 2, bar.width(), bar.height());
        right -= bar.width() + 12;
    }
    // A header narrower than its margins would give a negative width: at 80 it is 64 - 68 = -4,
    // taken as 0.
    const int textWidth = std::max(0, right - kContentLeft);
    senderField_->setPreferredMaxWidth(textWidth);
    // The text width has the last word: an empty hint counts as 1, but with no room the field
    // still gets 0.
    const int senderWidth = std::min(textWidth, std::max(senderField_->sizeHint().width(), 1));
    senderField_->setGeometry(kContentLeft, kSenderTop, senderWidth, kSenderHeight);

    // The time starts 12 further in than the sender, so it may use 12 less.
    const int timeWidth = std::min(std::max(0, textWidth - 12), sendTime_->sizeHint().width());
    // The time lines up with the sender's name inside its token.
    const int timeLeft = kContentLeft + 12;
    sendTime_->setGeometry(timeLeft, kTimeTop, timeWidth, kLineHeight);
    // With a time 100 wide at 80, the tip's picture stands at 192 and its label at 210, which
    // leaves the label 414 of the 624.
    int x = timeLeft + timeWidth + 12;
    tipIndicator_->move(x, kTimeTop + (kLineHeight - kTipSide) / 2);
    x += kTipSide + 4;
    tipLabel_->setGeometry(x, kTimeTop, std::max(0, right - x), kLineHeight);
    separator_->setGeometry(0, h - 1, w, 1);
    // Raised so that no sibling covers the bottom row of pixels.
    separator_->raise();
}
