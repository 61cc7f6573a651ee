/*
 * Shows a calendar conversation as a scrolling list of invitation cards and lets the user answer
 * each invitation. The list asks its controller for the row count, the heights and the rows near
 * the viewport; updateBand then finds, reuses or makes a card per such row and binds it to a fresh
 * view model, and placeCards lays the cards out. News flows back through the cards' callbacks: a
 * measured body height and a sent answer go to the controller, a press selects the row. The
 * environment's functions connect cards and list to the mail modules, reader windows and toasts.
 */
#include "UI/Calendar/Invitation/kvm_calendar_session_view.h"
#include "UI/Components/Common/kvm_heap_trim.h"

#include "UI/Calendar/Invitation/kvm_calendar_mail_detail_cell_view.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtMath>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Components/Common/contact_card_seam.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/detached_reader_window.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_detail_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "bridge/assistant/wan_display_name.h"
#include "bridge/mail/wan_mail_models.h"
#include "bridge/mail/wan_mail_module.h"

namespace kvm::calendar {

namespace {

const QColor kGrey(153, 153, 153);
const QColor kCardTokenColor(202, 225, 251);
constexpr int kCardMargin = 12;

// Qt's default text format guesses rich text from the content, so a subject or name holding
// something like a tag would be rendered. Plain text shows it character by character.
QLabel* plainLabel(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Below this card width the answer buttons keep their text whole with less
// room around it (a narrow reading pane).
constexpr int kRoomyAnswersWidth = 640;
// The room between the date block, its rule and the invitation; less in a
// narrow card, whose answers need it.
constexpr int kRoomyColumnSpacing = 16;
// The row has three items and so two gaps: going from 16 to 8 gives the invitation column 16 more
// pixels.
constexpr int kCompactColumnSpacing = 8;

// The title 7 below the top and 5 above the bottom, 12 from the left and 16
// from the right; in a card narrower than 640 the sides shrink to 6, since
// the three buttons would otherwise squeeze "Tentative" and cut its title.
QString answerButtonStyle(bool compact) {
    // Style sheet padding runs top, right, bottom, left. A compact button spends 6 + 6 = 12 pixels
    // on its sides instead of 16 + 12 = 28, so the three buttons together give back 48.
    return QStringLiteral("QPushButton { color: rgb(99,99,99); border: 1px solid rgb(221,221,221);"
                          " border-radius: 4px; padding: %1; background: white; }"
                          "QPushButton:focus { border-color: rgb(58,145,252); }")
        .arg(compact ? QStringLiteral("7px 6px 5px 6px") : QStringLiteral("7px 16px 5px 12px"));
}

// The button starts in the roomy style, which matches compactAnswers_ starting false; resizeEvent
// restyles only when that flag flips, so the two must agree from the start.
QPushButton* answerButton(const QString& key, QWidget* parent) {
    auto* button = new QPushButton(localized(key), parent);
    button->setFont(KVMUIConfiguration::shared().r16Font());
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(answerButtonStyle(false));
    return button;
}

// The show-mail button's title 3 above and below and 8 each side; beside
// the unread dot (drawn 4 inside its 16-pixel picture, so 12 from the
// button's edge with 4 after it) the title keeps 4 before it and 12 after.
QString showMailStyle(bool read) {
    return QStringLiteral("QPushButton { color: rgb(99,99,99); border: 1px solid rgb(221,221,221);"
                          " border-radius: 4px; padding: %1; background: white; }"
                          "QPushButton:focus { border-color: rgb(58,145,252); }")
        .arg(read ? QStringLiteral("3px 8px") : QStringLiteral("3px 12px 3px 8px"));
}

// Makes a token field that only displays attendees: no frame, no editing, one line. What a token
// says, its colours and its menu come from the delegate, which for both fields is the card itself.
void setupField(MTTokenField* field, MTTokenFieldDelegate* delegate) {
    field->editable = false;
    field->setFrameShape(QFrame::NoFrame);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setTitleMargin(QSizeF(4, 1));
    field->setTokenPadding(QSizeF(4, 0));
    field->setTokenStyle(0);
    field->setSingleLine(true);
    QFont font = field->font();
    font.setPixelSize(12);
    field->setTokenFont(font);
    // The field gets a plain pointer to the card, so the card's destructor has to take it back.
    field->setDelegate(delegate);
}

}  // namespace

// children, readMail and matchNames look up the module and the first account at every call instead
// of once here, so a change of account is noticed by the next call. The services member keeps its
// default.
CalendarSessionEnvironment defaultCalendarSessionEnvironment() {
    CalendarSessionEnvironment e;
    e.children = [](const WANSession& session) -> std::pair<std::shared_ptr<acd::Model>, std::shared_ptr<void>> {
        const auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // Without a module or an account the pair is empty, and the list's constructor passes two
        // null pointers on to setModel.
        if (!module || !account) return {};
        std::shared_ptr<WANSessionSQLModel> list(module->bizSessionSQLModel(*account, session));
        if (!list) return {};
        // The model is handed out together with the object it was taken from; the second pointer
        // has no other use than to keep that object alive while the list uses the model.
        return {list->imp(), list};
    };
    e.readMail = [](const QString& bizKey, const QString& sessionId) {
        const auto module = WANMailModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        return module && account ? module->readmailWithBizKey(bizKey, sessionId, *account) : WANMail();
    };
    e.openSession = [](const WANSession& session) {
        DetachedReaderWindow::openSession(QStringLiteral("1001:") + session.sessionID(), session);
    };
    e.makeContactCard = [](const QString& name, const QString& email) { return makeContactCard(name, email); };
    e.matchNames = [](const WANDisplayNameMaps& people, std::function<void()> learned) {
        const auto module = WANDisplayNameModule::GetInstance();
        const auto account = sdkContext().firstAccount();
        // With nobody to ask, this returns without ever running `learned`, so the card simply
        // keeps the name it already shows.
        if (!module || !account || people.isEmpty()) return;
        // Every source: contacts, the organisation and the service.
        constexpr qint32 kAllMatchDomains = 255;
        module->matchDisplayNames(people, kAllMatchDomains, *account, nullptr,
                                  WANMatchDisplayNamesCallbackImp::create([learned](const WANDisplayNameMaps&) {
                                      // The names found are not passed on: `learned` carries no
                                      // argument, and the card reads the name again through
                                      // wan_displayName.
                                      if (learned) learned();
                                  }));
    };
    e.toast = [](const QString& text) {
        biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationShowFailed"), {{QStringLiteral("msg"), text}});
    };
    return e;
}

// ---- the card

KVMCalendarSessionCell::KVMCalendarSessionCell(const CalendarSessionEnvironment& environment, QWidget* parent)
    : QWidget(parent), environment_(environment) {
    // Builds every control once; nothing here depends on an invitation. setupWithViewModel later
    // fills in the texts and picks the visible controls, which is what lets one card serve many
    // rows in turn.
    const auto& ui = KVMUIConfiguration::shared();
    setObjectName(QStringLiteral("KVMCalendarSessionCell"));
    setAccessibleName(localized(QStringLiteral("mail.calendar.invitation")));
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("boxView"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names the box by its object name. Without the selector the border and the rounding
    // would cascade to the labels and buttons inside it too.
    box->setStyleSheet(QStringLiteral("#boxView { background: white; border: 1px solid rgb(221,221,221); border-radius: 8px; }"));
    auto* outer = new QVBoxLayout(this);
    // The margin around the box is the part of the row where the selection tint, painted by the
    // list behind the cards, stays visible.
    outer->setContentsMargins(boxMargins());
    outer->addWidget(box);

    month_ = plainLabel(box, ui.m18Font());
    day_ = plainLabel(box, ui.l64Font());
    weekDay_ = plainLabel(box, ui.r14Font());
    subject_ = plainLabel(box, ui.r28Font());
    sender_ = plainLabel(box, ui.r16Font());
    requiredTitle_ = plainLabel(box, ui.r12Font());
    requiredTitle_->setText(localized(QStringLiteral("mail.calendar.required")));
    optionalTitle_ = plainLabel(box, ui.r12Font());
    optionalTitle_->setText(localized(QStringLiteral("mail.calendar.optional")));
    timeTitle_ = plainLabel(box, ui.r12Font());
    timeTitle_->setText(localized(QStringLiteral("mail.calendar.time")));
    locationTitle_ = plainLabel(box, ui.r12Font());
    locationTitle_->setText(localized(QStringLiteral("mail.calendar.location")));
    time_ = plainLabel(box, ui.r12Font());
    location_ = plainLabel(box, ui.r12Font());
    more_ = plainLabel(box, ui.r12Font());
    required_ = new MTTokenField(box);
    optional_ = new MTTokenField(box);
    setupField(required_, this);
    setupField(optional_, this);
    required_->setAccessibleName(localized(QStringLiteral("mail.calendar.required")));
    optional_->setAccessibleName(localized(QStringLiteral("mail.calendar.optional")));
    accept_ = answerButton(QStringLiteral("calendar.response.accept"), box);
    suspend_ = answerButton(QStringLiteral("calendar.response.tentative"), box);
    decline_ = answerButton(QStringLiteral("calendar.response.decline"), box);
    status_ = new KVMCalendarMailStatusPopupButton(box);
    status_->setFocusPolicy(Qt::StrongFocus);
    // The status codes are 1 for accept, 2 for decline and 3 for tentative. The pop-up's blocks
    // below send the same three, so both forms of the control end in answer().
    connect(accept_, &QPushButton::clicked, this, [this] { answer(1); });
    connect(suspend_, &QPushButton::clicked, this, [this] { answer(3); });
    connect(decline_, &QPushButton::clicked, this, [this] { answer(2); });
    status_->setAcceptBlock([this] { answer(1); });
    status_->setDeclineBlock([this] { answer(2); });
    status_->setSuspendBlock([this] { answer(3); });
    showMail_ = new QPushButton(localized(QStringLiteral("mail.calendar.showMail")), box);
    showMail_->setObjectName(QStringLiteral("showOriginMailButton"));
    showMail_->setFont(ui.r12Font());
    showMail_->setCursor(Qt::PointingHandCursor);
    showMail_->setStyleSheet(showMailStyle(true));
    connect(showMail_, &QPushButton::clicked, this, [this] {
        if (viewModel_ && environment_.openSession) environment_.openSession(viewModel_->session());
    });
    avatar_ = new QToolButton(box);
    avatar_->setObjectName(QStringLiteral("senderAvatarButton"));
    avatar_->setAutoRaise(true);
    avatar_->setFixedSize(32, 32);
    avatar_->setIconSize(QSize(32, 32));
    avatar_->setAccessibleName(localized(QStringLiteral("mail.detail.sender")));
    connect(avatar_, &QToolButton::clicked, this, [this] {
        // One card at a time: a second press while it is open does nothing.
        if (contactCard_.isOpen() || !viewModel_ || !environment_.makeContactCard) return;
        const WANAttendee sender = viewModel_->sender();
        contactCard_.show(environment_.makeContactCard(sender.name(), sender.email()), avatar_, avatar_->rect(),
                          Qt::BottomEdge);
    });
    reader_ = new zorvel::KVMMailReaderView(box);
    // The invitation's body stands in the card without the reader's padding.
    reader_->setBodyInset(zorvel::BodyInset{0, 0, 0, 0});
    // Until a page reports its height the body stands at 400 - 339 = 61 pixels, which makes
    // cellHeight() 400.
    reader_->webView().setFixedHeight(static_cast<int>(bodyHeight_));
    reader_->setLinkDispatch(readerLinkDispatch());
    // The page's measured height drives the height of the whole row. A height of 120.3 is rounded
    // up to 121, so the last line isn't cut, and the card then reports 121 + 339 = 460. Zero or
    // negative heights are ignored and leave the former size in place.
    connect(reader_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
        if (height <= 0) return;
        bodyHeight_ = qCeil(height);
        reader_->webView().setFixedHeight(static_cast<int>(bodyHeight_));
        initialed_ = true;
        // Called last, since cellHeight() reads the bodyHeight_ stored above and the list may lay
        // out its rows within this call.
        if (heightDidChange) heightDidChange(this, cellHeight());
    });

    // The date block on the left, the invitation on the right.
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(kCardMargin, kCardMargin, kCardMargin, kCardMargin);
    row->setSpacing(kRoomyColumnSpacing);
    columns_ = row;
    auto* date = new QVBoxLayout;
    date->setSpacing(0);
    for (QLabel* label : {month_, day_, weekDay_}) {
        label->setAlignment(Qt::AlignHCenter);
        date->addWidget(label);
    }
    date->addStretch(1);
    auto* dateBox = new QWidget(box);
    dateBox->setLayout(date);
    dateBox->setFixedWidth(120);
    row->addWidget(dateBox);
    auto* rule = new QWidget(box);
    rule->setFixedWidth(1);
    view::setBackgroundColor(rule, ui.t7Color());
    row->addWidget(rule);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(subject_);
    auto* who = new QHBoxLayout;
    who->setSpacing(8);
    who->addWidget(avatar_);
    who->addWidget(sender_, 1);
    column->addLayout(who);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    grid->addWidget(requiredTitle_, 0, 0);
    grid->addWidget(required_, 0, 1);
    // The count of hidden attendees sits beside the required field but covers both fields. The
    // time and location rows have no such label, so their texts span its column as well.
    grid->addWidget(more_, 0, 2);
    grid->addWidget(optionalTitle_, 1, 0);
    grid->addWidget(optional_, 1, 1);
    grid->addWidget(timeTitle_, 2, 0);
    grid->addWidget(time_, 2, 1, 1, 2);
    grid->addWidget(locationTitle_, 3, 0);
    grid->addWidget(location_, 3, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // Hidden widgets take no room in a layout, so the pop-up appears at the left where the three
    // buttons would stand, and the stretch keeps the show-mail button at the right edge in either
    // case.
    auto* answers = new QHBoxLayout;
    answers->setSpacing(8);
    for (QWidget* w : {static_cast<QWidget*>(accept_), static_cast<QWidget*>(suspend_),
                       static_cast<QWidget*>(decline_), static_cast<QWidget*>(status_)}) {
        answers->addWidget(w);
    }
    answers->addStretch(1);
    answers->addWidget(showMail_);
    column->addLayout(answers);
    column->addWidget(reader_);
    column->addStretch(1);
    row->addLayout(column, 1);
    setTabOrder(accept_, suspend_);
    setTabOrder(suspend_, decline_);
    setTabOrder(decline_, status_);
    setTabOrder(status_, showMail_);
    // The invitation's texts can be selected and copied; a press on them
    // selects the card's row too.
    for (QLabel* label : {subject_, sender_, time_, location_}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A label with selectable text takes the mouse press itself, so the card's mousePressEvent
        // would not see it. The filter reports the press and lets the label go on with its
        // selection.
        label->installEventFilter(this);
    }
}

// Adds the selection rim to the row's inset: left 7 + 4 = 11, top 5 + 4 = 9, right 12 + 4 = 16,
// bottom 9. Taking the inset from rowView() keeps the frame and the tint in step when either
// changes.
QMargins KVMCalendarSessionCell::boxMargins() {
    const QMarginsF inset = KVMCalendarSessionViewController::rowView().edgeInset;
    return (inset + QMarginsF(kSelectionRim, kSelectionRim, kSelectionRim, kSelectionRim)).toMargins();
}

// Accepting the event ends it here; otherwise it would travel on to the list's content widget.
void KVMCalendarSessionCell::mousePressEvent(QMouseEvent* event) {
    if (pressed) pressed(this);
    event->accept();
}

// Watches the four selectable labels only. It passes the base class's result on, because returning
// true would swallow the press and stop text selection.
bool KVMCalendarSessionCell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress && pressed) pressed(this);
    return QWidget::eventFilter(watched, event);
}

// Takes the card apart while it is still whole. The token fields are child widgets and are deleted
// by QWidget's destructor, after the delegate part of this object is gone, so they must let go of
// it first. The reader is disconnected before it is deleted, so a late frameLoaded can't run the
// height handler on a dying card.
KVMCalendarSessionCell::~KVMCalendarSessionCell() {
    *alive_ = false;
    disconnect(reader_, nullptr, this, nullptr);
    required_->setDelegate(nullptr);
    optional_->setDelegate(nullptr);
    delete reader_;
    reader_ = nullptr;
}

// Binds the card to an invitation; the view model must not be null. The list calls this again for
// a card already on screen, for example after an answer, so every text, icon and visibility is set
// in both directions instead of relying on a fresh card. Only the body is spared: it is loaded
// again when the conversation differs from boundSession_ or the card has been through
// prepareForReuse.
void KVMCalendarSessionCell::setupWithViewModel(std::shared_ptr<KVMCalendarSessionViewModel> viewModel, uint32_t row) {
    viewModel_ = std::move(viewModel);
    row_ = row;
    KVMCalendarSessionViewModel& m = *viewModel_;
    const QString sessionId = m.session().isNull() ? QString() : m.session().sessionID();
    // Another conversation in this card starts over with its own body.
    if (sessionId != boundSession_) {
        initialed_ = false;
        boundSession_ = sessionId;
    }
    const auto& ui = KVMUIConfiguration::shared();
    const bool expired = m.isExpired();
    month_->setText(m.monthOfYear());
    day_->setText(localized(QStringLiteral("mail.common.dayformat")).arg(m.dayOfMonth()));
    weekDay_->setText(m.weekDay());
    subject_->setText(m.subject());
    subject_->setToolTip(m.subject());
    const WANAttendee sender = m.sender();
    const bool hasSender = !sender.isNull() && !sender.email().isEmpty();
    if (hasSender) {
        avatar::wan_setImageWithAttendee(avatar_, sender);
    } else {
        // A card bound again shows no avatar of the invitation it showed.
        avatar_->setIcon(QIcon());
    }
    sender_->setText(senderLine());
    if (hasSender && environment_.matchNames) {
        // A name the directory learns later replaces the first one; an answer
        // for an invitation this card no longer shows changes nothing.
        std::weak_ptr<bool> alive = alive_;
        QPointer<KVMCalendarSessionCell> self(this);
        const WANDisplayNameMaps people{QMap<QString, QString>{{sender.email(), wan_displayName(sender)}}};
        // The answer may arrive on any thread, so the work is queued to the application object's
        // thread, where widgets may be touched. The checks are made there, when the label is about
        // to change: the flag fails once the card was reused or destroyed. The line is built anew
        // from the current view model instead of from anything captured here.
        environment_.matchNames(people, [alive, self] {
            QMetaObject::invokeMethod(
                qApp,
                [alive, self] {
                    const auto flag = alive.lock();
                    if (flag && *flag && self && self->viewModel_) self->sender_->setText(self->senderLine());
                },
                Qt::QueuedConnection);
        });
    }
    QVariantList required, optional;
    // The attendees are boxed with their own type, which the delegate methods test before they
    // unbox a token.
    for (const auto& a : m.requiredRecipients()) required << QVariant::fromValue(a);
    for (const auto& a : m.optionalRecipients()) optional << QVariant::fromValue(a);
    required_->setObjectValue(required);
    optional_->setObjectValue(optional);
    const auto names = [](const QVariantList& list) {
        QStringList out;
        for (const QVariant& one : list) out << wan_displayName(one.value<WANCalendarAttendee>());
        return out.join(QStringLiteral(", "));
    };
    required_->setAccessibleDescription(names(required));
    optional_->setAccessibleDescription(names(optional));
    time_->setText(m.time());
    location_->setText(m.location());
    // An ended invitation is shown grey, its body half transparent.
    const QString colour = QStringLiteral("color: %1;").arg((expired ? kGrey : ui.t3Color()).name());
    for (QLabel* label : {month_, day_, weekDay_, sender_, subject_, requiredTitle_, optionalTitle_, timeTitle_, time_,
                          locationTitle_, location_}) {
        label->setStyleSheet(colour);
    }
    more_->setStyleSheet(QStringLiteral("color: %1;").arg((expired ? kGrey : ui.t2Color()).name()));
    // The widget owns its effect and deletes the old one when a new one is set, so a fresh effect
    // at every binding doesn't pile up.
    auto* fade = new QGraphicsOpacityEffect(reader_);
    fade->setOpacity(expired ? 0.5 : 1.0);
    reader_->setGraphicsEffect(fade);

    // An unread conversation's show-mail button carries a blue dot.
    showMail_->setStyleSheet(showMailStyle(m.isRead()));
    if (m.isRead()) {
        showMail_->setIcon(QIcon());
    } else {
        QPixmap dot(16, 16);
        dot.fill(Qt::transparent);
        QPainter paint(&dot);
        paint.setRenderHint(QPainter::Antialiasing, true);
        paint.setPen(Qt::NoPen);
        paint.setBrush(QColor(58, 145, 252));
        paint.drawRoundedRect(QRectF(4, 4, 8, 8), 4, 4);
        // The painter has to finish before the pixmap is copied into an icon.
        paint.end();
        showMail_->setIcon(QIcon(dot));
    }
    showMail_->setAccessibleDescription(m.isRead() ? QString() : localized(QStringLiteral("mail.filter.unread")));
    const CardAnswerControls controls = cardAnswerControls(m.canResponse(), expired, m.responseStatus());
    // The buttons and the pop-up never show together, and a result that is neither Buttons nor
    // PopUp hides both.
    for (QPushButton* button : {accept_, suspend_, decline_}) button->setVisible(controls == CardAnswerControls::Buttons);
    status_->setVisible(controls == CardAnswerControls::PopUp);
    if (controls == CardAnswerControls::PopUp) status_->setResponseStatus(m.responseStatus());
    // Runs after the tokens and label texts are set, because it counts the tokens and measures the
    // room the labels leave.
    fitAttendees();

    // A card bound again while its body is loaded keeps the page.
    if (initialed_ || !environment_.readMail) return;
    // Set before the mail is read, not when the page arrives, so a second binding while the page
    // is still loading doesn't start the load again.
    initialed_ = true;
    const WANMail mail = environment_.readMail(m.bizKey(), sessionId);
    if (mail.isNull()) return;
    // When the view model carries an event, the page is built with that event and its item id;
    // otherwise from the mail alone.
    const auto page = m.calendarEvent()
                          ? MailDetailViewModel::viewModelWithMail(mail, *m.calendarEvent(), m.calendarItemId())
                          : MailDetailViewModel::viewModelWithMail(mail);
    const zorvel::ReaderMailAddress address = MailDetailReaderMailSource::addressOf(*page);
    // The page is registered before the reader is pointed at its address, so the shared source
    // already knows it when the reader starts. An invalid address is not registered, but is still
    // passed to showMail.
    if (address.isValid()) sharedReaderMailSource()->registerViewModel(address, page);
    reader_->setBodyInset(zorvel::BodyInset{0, 0, 0, 0});
    reader_->showMail(address);
}

// Needs a bound view model; its callers make sure of that. Sender and from are compared by
// address, not by name: if they are equal the sender's name stands alone, otherwise an assistant
// writing for a manager gives "Assistant on behalf of Manager" in the user's language.
QString KVMCalendarSessionCell::senderLine() const {
    const WANAttendee sender = viewModel_->sender();
    const WANAttendee from = viewModel_->from();
    const QString name = wan_displayName(sender);
    // Sent for someone else: "sender on behalf of from".
    if (sender.email() == from.email()) return name;
    return QStringLiteral("%1 %2 %3").arg(name, localized(QStringLiteral("mail.detail.on_behalf_of")),
                                          wan_displayName(from));
}

void KVMCalendarSessionCell::prepareForReuse() {
    viewModel_.reset();
    initialed_ = false;
    boundSession_.clear();
    // Late callbacks hold only a weak pointer to the old flag. Replacing it drops the last owner,
    // so their lock() fails, while callbacks of the next invitation get the new flag.
    alive_ = std::make_shared<bool>(true);
    contactCard_.close();
    reader_->prepareForReuse();
}

// Sends the answer and reports the outcome later. Both callbacks hold a bare `this`, so they must
// test the flag before touching any member. A card reused or destroyed in the meantime neither
// informs the list nor shows a toast for the old invitation.
void KVMCalendarSessionCell::answer(int status) {
    if (!viewModel_) return;
    std::weak_ptr<bool> alive = alive_;
    viewModel_->responseCalendarEvent(
        status, this,
        [this, alive] {
            const auto flag = alive.lock();
            if (flag && *flag && responseStatusChanged) responseStatusChanged(this);
        },
        [this, alive](const WANError&) {
            const auto flag = alive.lock();
            if (flag && *flag && environment_.toast) environment_.toast(localized(QStringLiteral("calendar.response.failed")));
        });
}

// Fits both attendee fields into the width left beside their titles and the count label, and
// counts what doesn't fit. It runs after each binding and each change of width.
void KVMCalendarSessionCell::fitAttendees() {
    if (!viewModel_) return;
    // In a card 700 wide whose title ends at 200 and whose count label is 60 wide, the room is 700
    // - 200 - 16 - 60 - 32 = 392. The lower bound of 40 keeps it positive in a very narrow card or
    // before the first layout.
    const double room = qMax(40.0, 1.0 * width() - (requiredTitle_->geometry().x() + requiredTitle_->width()) - 16 -
                                       more_->width() - 32);
    required_->setPreferredMaxWidth(room);
    optional_->setPreferredMaxWidth(room);
    required_->showTokensWithinWidth(room);
    optional_->showTokensWithinWidth(room);
    // The count can be read only after both fields have chosen their visible tokens. With 5
    // required and 2 optional attendees, of which 3 and 1 fit, it is 7 - 4 = 3.
    const int hidden = static_cast<int>(required_->originalTokens().size() + optional_->originalTokens().size()) -
                       required_->visibleTokens() - optional_->visibleTokens();
    more_->setVisible(hidden >= 1);
    more_->setText(hidden >= 1 ? localized(QStringLiteral("mail.detail.recipientCountFormat")).arg(hidden) : QString());
    optionalTitle_->setVisible(!optional_->originalTokens().isEmpty());
    optional_->setVisible(!optional_->originalTokens().isEmpty());
}

void KVMCalendarSessionCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height changes whenever the body reports its size, and none of the fitting depends on
    // it.
    if (event->size().width() == event->oldSize().width()) return;
    // 639 is compact, 640 is roomy. Style sheets are costly to apply, so they are set only when
    // the card crosses this limit and not at each step of a drag.
    const bool compact = event->size().width() < kRoomyAnswersWidth;
    if (compact != compactAnswers_) {
        compactAnswers_ = compact;
        columns_->setSpacing(compact ? kCompactColumnSpacing : kRoomyColumnSpacing);
        for (QPushButton* button : {accept_, suspend_, decline_}) button->setStyleSheet(answerButtonStyle(compact));
    }
    fitAttendees();
}

std::optional<QString> KVMCalendarSessionCell::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                                const QVariant& object) {
    // Returns an empty string inside the optional, not an empty optional: the delegate does
    // answer, with no text.
    if (object.metaType() != QMetaType::fromType<WANCalendarAttendee>()) return QString();
    return wan_displayName(object.value<WANCalendarAttendee>());
}

std::optional<QColor> KVMCalendarSessionCell::colorForToken(MTTokenFieldTokens&, const QVariant&) { return kCardTokenColor; }

// The view model is tested because a card kept as a spare has none; its tokens then get the normal
// colour.
std::optional<QColor> KVMCalendarSessionCell::titleColorForToken(MTTokenFieldTokens&, const QVariant&) {
    return viewModel_ && viewModel_->isExpired() ? kGrey : KVMUIConfiguration::shared().t2Color();
}

std::optional<QMenu*> KVMCalendarSessionCell::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    // Another kind of token gets the menu without an address.
    const WANCalendarAttendee attendee = object.metaType() == QMetaType::fromType<WANCalendarAttendee>()
                                             ? object.value<WANCalendarAttendee>()
                                             : WANCalendarAttendee();
    return attendeeTokenMenu(attendee, this);
}

// ---- the list

// The list's content: the rows' room behind the cards, where the selected
// row's tint is drawn.
class KVMCalendarSessionViewController::Rows final : public QWidget {
public:
    explicit Rows(KVMCalendarSessionViewController& list) : list_(list) {}

protected:
    // A parent paints before its children, so the tint lies under the cards and shows only in the
    // margin they leave free.
    void paintEvent(QPaintEvent*) override {
        const auto row = list_.selectedRow();
        if (!row) return;
        QPainter painter(this);
        rowView().drawSelection(painter, QRectF(list_.rowRect(*row)), false);
    }

private:
    KVMCalendarSessionViewController& list_;
};

KVMCalendarSessionViewController::KVMCalendarSessionViewController(WANSession session,
                                                                   CalendarSessionEnvironment environment,
                                                                   QWidget* parent)
    : QScrollArea(parent),
      session_(std::move(session)),
      environment_(std::move(environment)),
      content_(new Rows(*this)),
      empty_(new QLabel(localized(QStringLiteral("mail.calendar.noInvitations")), this)),
      controller_(std::make_unique<CalendarSessionListController>(*this)) {
    setObjectName(QStringLiteral("KVMCalendarSessionViewController"));
    setAccessibleName(localized(QStringLiteral("mail.calendar.invitations")));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The view sizes the content itself from the controller's total height; a resizable widget
    // would be fitted to the viewport instead.
    setWidgetResizable(false);
    view::setBackgroundColor(this, kBackground);
    view::setBackgroundColor(content_, kBackground);
    setWidget(content_);
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setStyleSheet(QStringLiteral("color: rgb(153,153,153);"));
    empty_->hide();
    verticalScrollBar()->setSingleStep(40);
    // Scrolling brings other rows into the band. Cards that stay in it keep their binding and
    // their loaded page.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateBand(false); });
    auto children = environment_.children ? environment_.children(session_)
                                          : std::pair<std::shared_ptr<acd::Model>, std::shared_ptr<void>>{};
    // The model is set last, in the constructor's body, because calls coming back into this view
    // do nothing while controller_ is still null.
    controller_->setModel(children.first, children.second);
}

// reset() empties the pointer before it deletes the object. A call coming from the controller's
// own destructor therefore finds controller_ null and returns at once, while the widgets are still
// there.
KVMCalendarSessionViewController::~KVMCalendarSessionViewController() {
    // The controller's last calls reach this view; it goes first.
    controller_.reset();
}

void KVMCalendarSessionViewController::reloadAllRows() {
    if (!controller_) return;
    // Asked while a row binds (a row found showing another conversation):
    // the whole list is bound again right after.
    if (placing_) {
        reloadPending_ = true;
        return;
    }
    updateBand(true);
}

// The row number isn't needed, since a new height moves every row below it and all cards are
// placed again. During a pass the call is dropped: placeCards reads the current heights at its
// end.
void KVMCalendarSessionViewController::rowHeightChanged(uint32_t) {
    if (!controller_ || placing_) return;
    updateBand(false);
}

void KVMCalendarSessionViewController::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The label belongs to the scroll area, not to its content, so it stays centred in the view
    // and has to follow its size by hand.
    empty_->setGeometry(rect());
    updateBand(false);
}

// Brings the set of live cards in line with the rows near the viewport: releases cards that left,
// binds cards for rows that came in, then places them all. With `rebind` the cards that stay are
// bound again too, which a reload needs and scrolling doesn't.
void KVMCalendarSessionViewController::updateBand(bool rebind) {
    if (!controller_ || placing_) return;
    // Resizing the content can move the scroll bar, and binding a card can call back into the
    // list; both would enter this method again while cards_ is being changed. The flag turns those
    // calls away until the pass is over.
    placing_ = true;
    const uint32_t count = controller_->numberOfRows();
    empty_->setVisible(count == 0);
    // A selection keeps its row while the list holds it.
    if (selectedRow_ && *selectedRow_ >= count) selectedRow_.reset();
    // Sized before the scroll position is read, because a shorter list can pull the scroll bar
    // back. The minimum of 1 keeps the size valid for an empty list.
    content_->resize(viewport()->width(), qMax(1, static_cast<int>(controller_->totalHeight())));
    const auto rows = controller_->liveRows(verticalScrollBar()->value(), viewport()->height());
    // Cards leaving the band are kept for the rows coming into it, a few
    // of them; the rest go with their web views. The rows' heights stay.
    bool released = false;
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (std::find(rows.begin(), rows.end(), it->first) == rows.end() || it->first >= count) {
            it->second->hide();
            // If six cards leave at once and no spare is kept yet, four become spares and two are
            // deleted.
            if (spare_.size() < kSpareCards) {
                it->second->prepareForReuse();
                spare_.push_back(it->second);
            } else {
                // This pass may have been started by a callback of this very card, such as its new
                // height, so it is deleted only after control returns to the event loop.
                it->second->deleteLater();
                released = true;
            }
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    if (released) kvm::trimHeapAfterRest();
    for (uint32_t row : rows) {
        auto found = cards_.find(row);
        const bool bound = found != cards_.end();
        // A bound row is left alone unless a rebind is asked for, so scrolling by a few pixels
        // reloads nothing.
        if (bound && !rebind) continue;
        KVMCalendarSessionCell* card = bound ? found->second : nullptr;
        if (!card && !spare_.empty()) {
            card = spare_.back();
            spare_.pop_back();
            cards_[row] = card;
        }
        if (!card) {
            card = new KVMCalendarSessionCell(environment_, content_);
            cards_[row] = card;
            // The callbacks are set once, when the card is made, and stay valid when it is reused:
            // they ask the card for its row at the time of the call instead of capturing the
            // number.
            card->heightDidChange = [this](KVMCalendarSessionCell* c, double height) {
                if (controller_) controller_->cardHeightChanged(c->row(), height);
            };
            card->pressed = [this](KVMCalendarSessionCell* c) { selectRow(c->row()); };
            card->responseStatusChanged = [this](KVMCalendarSessionCell*) {
                // After this turn: the card that answered is bound again.
                QMetaObject::invokeMethod(this, [this] { if (controller_) controller_->responseStatusChanged(); },
                                          Qt::QueuedConnection);
            };
        }
        // Comes before the row's session is read. A reload requested from within it is only noted
        // in reloadPending_, as placing_ is set.
        controller_->willBindRow(row);
        // A new view model each time, so the stored answer is read again.
        card->setupWithViewModel(
            std::make_shared<KVMCalendarSessionViewModel>(controller_->sessionAtRow(row), environment_.services), row);
    }
    // Placed only after all rows are bound, since the heights may have changed on the way.
    placeCards();
    placing_ = false;
    // Several reloads asked for during one pass end in a single one. It is queued, so this call
    // finishes before the whole list is bound again.
    if (reloadPending_) {
        reloadPending_ = false;
        QMetaObject::invokeMethod(this, [this] { reloadAllRows(); }, Qt::QueuedConnection);
    }
}

// Sets the content's height once more, because the total may have changed since updateBand first
// used it, and moves each live card to its row. New and reused cards become visible here, when
// they already have their place.
void KVMCalendarSessionViewController::placeCards() {
    content_->resize(viewport()->width(), qMax(1, static_cast<int>(controller_->totalHeight())));
    // The rows follow each other as a table's do, each card filling its
    // row; the room between the cards' frames is their rows' inset.
    for (auto& [row, card] : cards_) {
        card->setGeometry(rowRect(row));
        card->show();
    }
    // The selected row may have moved or changed its height.
    if (selectedRow_) content_->update();
}

// The single source for the row's look, used by the cards' margins and by the painting of the
// tint. In a row 800 wide the tint is 800 - 7 - 12 = 781 wide and the card's frame 800 - 11 - 16 =
// 773, which leaves a rim of 4 on each side.
KVMTableRowView KVMCalendarSessionViewController::rowView() {
    return KVMTableRowView(KVMUIConfiguration::shared().t8Color(), QMarginsF(7, 5, 12, 5), 8, 0);
}

// The rectangle is in the content's coordinates, so scrolling doesn't change it. Rows without a
// live card have one too, which lets the selection stay on a row scrolled out of view.
QRect KVMCalendarSessionViewController::rowRect(uint32_t row) const {
    return QRect(0, static_cast<int>(controller_->topOfRow(row)), viewport()->width(),
                 static_cast<int>(controller_->heightOfRow(row)));
}

// Rows past the end and the row already selected are ignored. The old row's area is marked for
// repainting before selectedRow_ changes, as its number is lost afterwards; then the new row's
// area is marked.
void KVMCalendarSessionViewController::selectRow(uint32_t row) {
    if (!controller_ || row >= controller_->numberOfRows() || selectedRow_ == row) return;
    if (selectedRow_) content_->update(rowRect(*selectedRow_));
    selectedRow_ = row;
    content_->update(rowRect(row));
}

}  // namespace kvm::calendar
