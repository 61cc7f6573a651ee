/*
 * Builds the widget for a calendar invitation in the reading pane and passes events between its
 * parts and the cell's controller. Data comes in through `bindContent`, `loadBody` and the
 * attachment calls, which fill labels, token fields, list and web view. Presses, answers and the
 * body page's load results go back to the controller, which decides what follows. The token fields
 * use the cell as their delegate, so texts, colours, styles and menus are worked out on request
 * from `sender_`, `from_` and the controller's expanded state. Those values therefore have to be
 * current before a field is refilled or refitted.
 */
#include "UI/Calendar/Invitation/kvm_calendar_mail_detail_cell_view.h"

#include <QAction>
#include <QClipboard>
#include <QEnterEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtMath>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_fields.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_view_categories.h"
#include "UI/Components/Common/nsview_wanex.h"
#include "UI/Components/Common/wan_ui_util.h"
#include "UI/Components/Zorvel/Attachment/wan_attachment_view_model.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_attachments_list_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_floating_detail_header_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_action_buttons.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_cell_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_link_dispatch.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"

namespace kvm::calendar {

namespace {

// The attendee grid, the answer row and the attachment list are indented by 36 + 8 = 44, the
// avatar's width plus the top line's spacing, so that they line up under the sender's name.
constexpr int kAvatarSide = 36;
constexpr int kSide = 16;
// Height of the web view until its page reports one, and the least it takes afterwards.
constexpr int kInitialBodyHeight = 60;
const QColor kTokenColor(202, 225, 251);

// Common look of the required and optional fields, starting in the collapsed style 0. The line
// mode is left to the caller, because the two fields differ in it.
void setupAttendeeField(MTTokenField* field, MTTokenFieldDelegate* delegate) {
    const auto& ui = KVMUIConfiguration::shared();
    field->editable = false;
    field->setFrameShape(QFrame::NoFrame);
    field->setAutoFillBackground(false);
    field->setAttribute(Qt::WA_TranslucentBackground);
    field->setTitleMargin(QSizeF(4, 1));
    field->setTokenPadding(QSizeF(4, 0));
    field->setTokenStyle(0);
    field->setTokenFont(ui.r12Font());
    field->forceUpdateWhenLineModeChanged = true;
    field->setDelegate(delegate);
}

// Both tests compare the exact stored type. A variant that could merely be converted does not
// match, so the delegate methods below can tell the two attendee types apart before they unpack
// the value.
bool isCalendarAttendee(const QVariant& object) { return object.metaType() == QMetaType::fromType<WANCalendarAttendee>(); }
bool isAttendee(const QVariant& object) { return object.metaType() == QMetaType::fromType<WANAttendee>(); }

}  // namespace

// Makes the compose link for one recipient. A blank name, or one equal to the address, adds
// nothing, and the link then carries the bare address.
QUrl namedMailtoLink(const QString& email, const QString& name) {
    QString recipient = email;
    if (!name.trimmed().isEmpty() && name.trimmed() != email) {
        // Quoted, so that a comma or angle bracket in the name stays the name's.
        QString quoted = name.trimmed();
        // Backslashes are doubled before the quotes are escaped. In the other order the backslash
        // put before a quote would itself be doubled, and the quote would end the name early.
        // `Sales "EU"` becomes `Sales \"EU\"`.
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        // Both values go into one `arg` call. Chained calls would replace a `%2` that happens to
        // stand in the name.
        recipient = QStringLiteral("\"%1\" <%2>").arg(quoted, email);
    }
    // Percent-encoding keeps a `?`, `&` or `#` in the name from being read as the start of the
    // link's query or fragment. A space becomes `%20`, `<` becomes `%3C`, and `@` stays readable.
    // The string is fully encoded by then, so strict parsing takes it as it stands.
    return QUrl(QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(recipient, "@")),
                QUrl::StrictMode);
}

// Builds the menu shown for a token: the address as a caption, then copy, new mail and add to
// contacts. A null attendee still gives a menu, with an empty address. The actions capture copies
// of the strings, so they don't depend on `attendee`, which the caller may overwrite at the next
// press.
QMenu* attendeeTokenMenu(const WANCalendarAttendee& attendee, QWidget* parent) {
    auto* menu = new QMenu(localized(QStringLiteral("mail.detail.recipient.menu.title")), parent);
    // One menu per press: it goes once it has closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString email = attendee.isNull() ? QString() : attendee.email();
    const QString name = attendee.isNull() ? QString() : attendee.name();
    // Ticked but disabled: it shows whose menu this is and cannot be chosen.
    QAction* address = menu->addAction(email);
    address->setCheckable(true);
    address->setChecked(true);
    address->setEnabled(false);
    menu->addSeparator();
    QObject::connect(menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.copy"))),
                     &QAction::triggered, menu, [email] {
                         // The clipboard takes ownership of `data`, so it is not deleted here.
                         auto* data = new QMimeData;
                         data->setText(email);
                         QGuiApplication::clipboard()->setMimeData(data);
                     });
    WANMutableAttendee person;
    person.setEmail(email);
    person.setName(name);
    // The new mail's recipient carries the attendee's name with the address.
    menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.createMail")), menu,
                    [email, name] { openMailComposeLink(namedMailtoLink(email, name), {}); });
    menu->addSeparator();
    // One already in the default folder is not added again; the outcome is
    // not shown.
    menu->addAction(localized(QStringLiteral("mail.detail.recipient.menu.addToContact")), menu,
                    [person] { MailCellController::saveContactToDefaultFolder(person); });
    return menu;
}

// The action bar holds its delegate weakly: the cell keeps this one.
class KVMCalendarMailDetailCellView::ActionForwarder final : public KVMActionButtonsDelegate {
public:
    // Holds the cell by plain reference, so a strong pointer to the forwarder must not be kept
    // beyond the cell's life.
    explicit ActionForwarder(KVMCalendarMailDetailCellView& cell) : cell_(cell) {}
    void actionButtonsPerformAction(KVMActionButtons&, int64_t action) override {
        cell_.controller().performAction(action);
    }

private:
    KVMCalendarMailDetailCellView& cell_;
};

// The controller receives `*this` while the cell is still being built: its constructor may keep
// the reference but must not call the view, whose widgets may not exist yet. Members are
// initialised in the order the class declares them, so `attachmentBg_` has to be declared before
// `attachments_`, which takes it as its parent.
KVMCalendarMailDetailCellView::KVMCalendarMailDetailCellView(InvitationCellEnvironment environment, QWidget* parent)
    : QWidget(parent),
      controller_(std::make_unique<InvitationCellController>(*this, std::move(environment))),
      forwarder_(std::make_shared<ActionForwarder>(*this)),
      avatar_(new QToolButton(this)),
      senderField_(new MTTokenField(this)),
      date_(new QLabel(this)),
      unreadDot_(new KVMDotView(QColor(), this)),
      actions_(new KVMMailActionButtons(this)),
      requiredTitle_(headerLabel(QStringLiteral("mail.calendar.required"))),
      requiredField_(new MTTokenField(this)),
      showAll_(new QPushButton(this)),
      optionalTitle_(headerLabel(QStringLiteral("mail.calendar.optional"))),
      optionalField_(new MTTokenField(this)),
      timeTitle_(headerLabel(QStringLiteral("mail.calendar.time"))),
      time_(new QLabel(this)),
      locationTitle_(headerLabel(QStringLiteral("mail.calendar.location"))),
      location_(new QLabel(this)),
      popup_(new KVMCalendarMailStatusPopupButton(this)),
      viewCalendar_(new QPushButton(localized(QStringLiteral("mail.calendar.showInCalendar")), this)),
      separator_(new QWidget(this)),
      loading_(new QLabel(this)),
      bodyFailure_(new QLabel(this)),
      attachmentBg_(new QWidget(this)),
      attachments_(new attachment::WANAttachmentsListView(attachmentBg_)),
      reader_(new zorvel::KVMMailReaderView(this)),
      answerRow_(new QWidget(this)),
      cellSeparator_(new QWidget(this)) {
    const auto& ui = KVMUIConfiguration::shared();
    setObjectName(QStringLiteral("KVMCalendarMailDetailCellView"));
    setAccessibleName(localized(QStringLiteral("mail.calendar.invitation")));
    view::setBackgroundColor(this, Qt::white);

    avatar_->setObjectName(QStringLiteral("senderAvatarButton"));
    avatar_->setAutoRaise(true);
    avatar_->setFixedSize(kAvatarSide, kAvatarSide);
    avatar_->setIconSize(QSize(kAvatarSide, kAvatarSide));
    avatar_->setAccessibleName(localized(QStringLiteral("mail.detail.sender")));
    connect(avatar_, &QToolButton::clicked, this, [this] { controller_->senderAvatarPressed(); });

    senderField_->setObjectName(QStringLiteral("senderNameLabel"));
    setUpSenderTokenField(senderField_, ui.m14Font(), this);
    date_->setObjectName(QStringLiteral("sendDateLabel"));
    date_->setTextFormat(Qt::PlainText);
    ui.formatTextField(date_, 7);
    unreadDot_->setFixedSize(10, 10);
    // The blocks and connections set up here capture `this` and look up `controller_` when they
    // run, so they must not fire once the controller is destroyed.
    unreadDot_->clickedBlock = [this] { controller_->readDotPressed(); };

    actions_->setObjectName(QStringLiteral("actionButtons"));
    actions_->setStyle(1);
    actions_->delegate = forwarder_;
    actions_->updateWithVisibleActions(
        {KVMMailActionReply, KVMMailActionReplyAll, KVMMailActionForward},
        {KVMMailActionReplyAllWithAttachments, KVMMailActionDelete, KVMMailActionSave, KVMMailActionPrint});
    // The bar appears while the pointer is over the cell; see `enterEvent` and `leaveEvent`.
    actions_->hide();

    requiredField_->setObjectName(QStringLiteral("requiredTokenField"));
    setupAttendeeField(requiredField_, this);
    // The required attendees start on one line with the show-all button beside them. The optional
    // ones may wrap from the start and have no such button.
    requiredField_->setSingleLine(true);
    requiredField_->setAccessibleName(localized(QStringLiteral("mail.calendar.required")));
    optionalField_->setObjectName(QStringLiteral("optionalTokenField"));
    setupAttendeeField(optionalField_, this);
    optionalField_->setSingleLine(false);
    optionalField_->setAccessibleName(localized(QStringLiteral("mail.calendar.optional")));
    showAll_->setObjectName(QStringLiteral("showAllButton"));
    showAll_->setFlat(true);
    showAll_->setCursor(Qt::PointingHandCursor);
    showAll_->setFont(ui.r12Font());
    showAll_->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 2px; color: %1; }")
                                .arg(ui.linkMoreTextColor().name()));
    showAll_->setAccessibleName(localized(QStringLiteral("mail.detail.more_recipients")));
    // A provisional count: `fitRequiredLine` puts in the real one once the tokens and the width
    // are known.
    showAll_->setText(WANUIUtil::showMoreTitleWithRemainCount(1).text);
    connect(showAll_, &QPushButton::clicked, this, [this] { controller_->toggleShowAll(); });

    for (QLabel* field : {time_, location_}) {
        // Time and place are event data. With QLabel's automatic format, text that looks like
        // markup would be rendered as rich text instead of being shown as written.
        field->setTextFormat(Qt::PlainText);
        field->setFont(ui.r12Font());
        field->setStyleSheet(QStringLiteral("color: %1;").arg(ui.t2Color().name()));
        field->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    time_->setObjectName(QStringLiteral("timeTextField"));
    location_->setObjectName(QStringLiteral("locationTextField"));

    popup_->setObjectName(QStringLiteral("statusPopupBotton"));
    popup_->setFocusPolicy(Qt::StrongFocus);
    // The three blocks carry the answer codes: 1 accept, 2 decline, 3 suspend. None changes the
    // pop-up here; its new state comes back through `setResponseStatus`.
    popup_->setAcceptBlock([this] { controller_->answer(1); });
    popup_->setDeclineBlock([this] { controller_->answer(2); });
    popup_->setSuspendBlock([this] { controller_->answer(3); });
    viewCalendar_->setObjectName(QStringLiteral("viewCalendarButton"));
    viewCalendar_->setFlat(true);
    viewCalendar_->setCursor(Qt::PointingHandCursor);
    viewCalendar_->setFont(ui.r12Font());
    viewCalendar_->setStyleSheet(QStringLiteral("QPushButton { border: none; color: rgb(99,99,99); }"));
    connect(viewCalendar_, &QPushButton::clicked, this, [this] { controller_->showInCalendar(); });

    separator_->setObjectName(QStringLiteral("seperator"));
    separator_->setFixedHeight(1);
    view::setBackgroundColor(separator_, QColor(238, 238, 238));
    loading_->setObjectName(QStringLiteral("loadingLabel"));
    loading_->setTextFormat(Qt::PlainText);
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setText(tr("Loading…"));
    bodyFailure_->setObjectName(QStringLiteral("bodyFailureLabel"));
    bodyFailure_->setTextFormat(Qt::PlainText);
    bodyFailure_->setAlignment(Qt::AlignCenter);
    bodyFailure_->setWordWrap(true);
    bodyFailure_->setFont(ui.r12Font());
    bodyFailure_->setStyleSheet(QStringLiteral("color: %1;").arg(ui.t2Color().name()));
    bodyFailure_->setText(localized(QStringLiteral("mail.detail.loadFailed")));
    bodyFailure_->hide();

    attachmentBg_->setObjectName(QStringLiteral("attachmentBgView"));
    view::setBackgroundColor(attachmentBg_, ui.t10Color());
    attachments_->setObjectName(QStringLiteral("attachmentView"));
    attachments_->setAttachmentStyle(1);
    // The list asks the cell which attachments it opens itself (`canHandleAttachment`) and hands
    // those over to `openAttachment`.
    attachments_->setDelegate(this);
    attachments_->setAccessibleName(localized(QStringLiteral("mail.calendar.attachments")));
    auto* attachmentArea = new QVBoxLayout(attachmentBg_);
    // `attachmentListHeight` reads these margins back from the layout, so a change here carries
    // through to the cell's height.
    attachmentArea->setContentsMargins(kAvatarSide + 8, 6, 0, 6);
    attachmentArea->addWidget(attachments_);
    attachmentBg_->hide();

    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->setLinkDispatch(readerLinkDispatch());
    // The body's page fails when its fetch from the service failed.
    connect(&reader_->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // Success is not reported from here: a finished load says nothing about the height, which
        // arrives with `frameLoaded`.
        if (!ok) controller_->bodyFailed();
    });
    connect(reader_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
        // No height: the page is not there yet.
        if (height > 0) {
            // The web view keeps its minimum while the controller gets the content's own height,
            // rounded up so that no part of a pixel row is cut off. A reported 35.2 gives a view
            // of 60 and a body height of 36; 812.4 gives 813 for both.
            reader_->webView().setFixedHeight(qMax(kInitialBodyHeight, static_cast<int>(qCeil(height))));
            controller_->bodyLoaded(qCeil(height));
        }
    });

    // Layout: the sender line, the attendees, time and place, the answer,
    // a line, the body.
    auto* column = new QVBoxLayout(this);
    // `attachmentListHeight` and `showBodyFailed` subtract `kSide` twice to get the width left
    // inside these margins, so the side margins and that arithmetic have to change together.
    column->setContentsMargins(kSide, 12, kSide, 12);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(avatar_);
    top->addWidget(senderField_, 1);
    top->addWidget(actions_);
    top->addWidget(date_);
    top->addWidget(unreadDot_);
    column->addLayout(top);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(kAvatarSide + 8, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    auto* requiredLine = new QHBoxLayout;
    requiredLine->setSpacing(4);
    requiredLine->addWidget(requiredField_, 1);
    requiredLine->addWidget(showAll_);
    grid->addWidget(requiredTitle_, 0, 0, Qt::AlignVCenter);
    grid->addLayout(requiredLine, 0, 1);
    grid->addWidget(optionalTitle_, 1, 0, Qt::AlignTop);
    grid->addWidget(optionalField_, 1, 1);
    grid->addWidget(timeTitle_, 2, 0);
    grid->addWidget(time_, 2, 1);
    grid->addWidget(locationTitle_, 3, 0);
    grid->addWidget(location_, 3, 1);
    // The title column keeps its natural width and the fields take the rest.
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    // `bindContent` looks this layout up again as a `QHBoxLayout` to move its left margin. With
    // another layout type that step would be skipped silently.
    auto* answer = new QHBoxLayout(answerRow_);
    answer->setContentsMargins(kAvatarSide + 8, 0, 0, 0);
    answer->setSpacing(12);
    answer->addWidget(popup_);
    answer->addWidget(viewCalendar_);
    answer->addStretch(1);
    column->addWidget(answerRow_);
    column->addWidget(separator_);
    column->addWidget(attachmentBg_);
    column->addWidget(loading_);
    column->addWidget(bodyFailure_);
    column->addWidget(reader_);
    // Takes up spare height, so a cell taller than its content leaves the room at the bottom
    // instead of spreading its rows.
    column->addStretch(1);
    setTabOrder(popup_, viewCalendar_);
    // Has to follow the creation of the column, whose spacing it reads. It sets the gaps for a
    // cell without attachments, the state the cell starts in.
    placeBodyBelowSeparator(false);
    // Outside the layout: it runs along the cell's bottom edge, below the
    // column's margin (`resizeEvent`).
    cellSeparator_->setObjectName(QStringLiteral("cellSeparatorView"));
    view::setBackgroundColor(cellSeparator_, QColor(238, 238, 238));
    cellSeparator_->show();
}

// Takes the callbacks apart before the members go. Child widgets left to QWidget's destructor are
// deleted after `controller_` and the other members are already destroyed, so a late signal or
// delegate call would reach dead objects.
KVMCalendarMailDetailCellView::~KVMCalendarMailDetailCellView() {
    // The body view goes first: a page torn down while it loads still
    // reports.
    disconnect(reader_, nullptr, this, nullptr);
    // The page is a sender of its own; disconnecting the reader does not cut this connection.
    disconnect(&reader_->page(), nullptr, this, nullptr);
    // The list and the fields outlive this destructor's body, being deleted as children later, so
    // they must stop calling the cell now.
    attachments_->setDelegate(nullptr);
    senderField_->setDelegate(nullptr);
    requiredField_->setDelegate(nullptr);
    optionalField_->setDelegate(nullptr);
    delete reader_;
    reader_ = nullptr;
}

// Used in the constructor's initialiser list, so it may rely on the QWidget base as parent but not
// on other members of the cell.
QLabel* KVMCalendarMailDetailCellView::headerLabel(const QString& key) {
    auto* label = new QLabel(localized(key), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(KVMUIConfiguration::shared().r12Font());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(KVMUIConfiguration::shared().t2Color().name()));
    return label;
}

// ---- binding

void KVMCalendarMailDetailCellView::setupWithViewModel(const std::shared_ptr<MailDetailViewModel>& viewModel,
                                                       uint32_t row, double width, int) {
    controller_->setup(viewModel, row, width);
}

// Clears the reader and the attendee fields before the controller drops its own state. The sender,
// the dates and the other labels keep their content until the next `bindContent`.
void KVMCalendarMailDetailCellView::prepareForReuse() {
    reader_->prepareForReuse();
    // Otherwise the next mail would start with the room the last body needed.
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    requiredField_->prepareForReuse();
    optionalField_->prepareForReuse();
    controller_->prepareForReuse();
    showAll_->setText(WANUIUtil::showMoreTitleWithRemainCount(1).text);
}

void KVMCalendarMailDetailCellView::bindContent(const InvitationCellContent& content) {
    const auto& ui = KVMUIConfiguration::shared();
    date_->setText(content.dateText);
    date_->setToolTip(content.dateToolTip);
    // The sender field's text and address come from `sender_` and `from_`, not from the token's
    // object, so both are set before that field is filled and before its accessible name is asked
    // for below.
    sender_ = content.sender.value_or(WANAttendee());
    // Without a view model `from_` is null, which leaves out the "on behalf of" wording.
    from_ = controller_->viewModel() ? controller_->viewModel()->from() : WANAttendee();
    if (content.sender) {
        avatar::wan_setImageWithAttendee(avatar_, *content.sender);
    } else {
        // A filled icon replaces the previous sender's picture; without it a reused cell would
        // still show that one.
        QPixmap white(avatar_->size());
        white.fill(Qt::white);
        avatar_->setIcon(QIcon(white));
    }
    senderField_->setTokenFont(content.isRead ? ui.r14Font() : ui.m14Font());
    senderField_->setObjectValue(content.sender ? QVariantList{QVariant::fromValue(*content.sender)} : QVariantList{});
    // A read mail shows a white dot with a grey ring. An unread one is filled with the unread tint
    // and gets an invalid colour for the ring.
    unreadDot_->borderColor = content.isRead ? QColor(230, 230, 230) : QColor();
    unreadDot_->tintColor = content.isRead ? QColor(Qt::white) : ui.unreadTintColor();
    unreadDot_->setAccessibleName(localized(content.isRead ? QStringLiteral("mail.calendar.dot.read")
                                                           : QStringLiteral("mail.calendar.dot.unread")));
    unreadDot_->update();

    requiredField_->setObjectValue(content.required);
    optionalField_->setObjectValue(content.optional);
    // The tokens are painted: assistive tools read who is invited here.
    const auto names = [](const QVariantList& list) {
        QStringList out;
        for (const QVariant& one : list) out << wan_displayName(one.value<WANCalendarAttendee>());
        return out.join(QStringLiteral(", "));
    };
    requiredField_->setAccessibleDescription(names(content.required));
    optionalField_->setAccessibleDescription(names(content.optional));
    // The empty object is enough, because the sender's branch ignores it. That function returns a
    // string on every path, so the result can be dereferenced.
    senderField_->setAccessibleName(content.sender ? *displayStringForRepresentedObject(senderField_->tokens(), {})
                                                   : QString());
    optionalHeight_ = content.showsOptional ? 18 : 0;
    optionalTitle_->setVisible(content.showsOptional);
    optionalField_->setVisible(content.showsOptional);
    // Without an event there is no time, place or answer to show.
    for (QWidget* part : {static_cast<QWidget*>(timeTitle_), static_cast<QWidget*>(time_),
                          static_cast<QWidget*>(locationTitle_), static_cast<QWidget*>(location_), answerRow_}) {
        // Hiding `answerRow_` also hides the two buttons in it, whatever their own flags say.
        part->setVisible(content.hasEvent);
    }
    time_->setText(content.time);
    location_->setText(content.location);
    calendarMargin_ = content.calendarButtonLeftMargin;
    popupWidth_ = content.responseButtonWidth;
    // Sets the pop-up's own flag; it shows only if the row around it is shown too.
    popup_->setVisible(content.showsResponse);
    if (auto* row = qobject_cast<QHBoxLayout*>(answerRow_->layout())) {
        // With the pop-up the row starts at 36 + 8 = 44, in line with the fields. Without it the
        // calendar button is the first item, and the margin the controller chose puts it in place.
        row->setContentsMargins(content.showsResponse ? kAvatarSide + 8 : calendarMargin_, 0, 0, 0);
    }
    // Comes last, since the number of tokens that fit depends on the attendees bound above.
    fitRequiredLine();
}

void KVMCalendarMailDetailCellView::setResponseStatus(int status) { popup_->setResponseStatus(status); }

// Switches both attendee fields between one trimmed line and the full list. `fitRequiredLine` and
// `styleForToken` ask the controller's `isShowingAll`, not `expanded`, so that flag must already
// agree with the argument when this is called.
void KVMCalendarMailDetailCellView::setAttendeesExpanded(bool expanded) {
    const unsigned style = expanded ? 2 : 0;
    requiredField_->setTokenStyle(style);
    optionalField_->setTokenStyle(style);
    requiredField_->setSingleLine(!expanded);
    showAll_->setVisible(!expanded);
    requiredField_->update();
    optionalField_->update();
    fitRequiredLine();
}

// Fits the attendee fields to the cell's width. It runs after a bind, a switch between collapsed
// and expanded, and a resize, since each can change how many tokens fit.
void KVMCalendarMailDetailCellView::fitRequiredLine() {
    // The computed room can be tiny or negative in a narrow cell; 40 is the least a field is
    // given.
    const double room = qMax(40.0, maxWidthForTokenFieldBasedOnWidth(width()));
    requiredField_->setPreferredMaxWidth(room);
    optionalField_->setPreferredMaxWidth(room);
    // Expanded fields need the new width for wrapping, so it is set before this return, but no
    // token is left out and the button's count has no use.
    if (controller_->isShowingAll()) return;
    // The collapsed line shows the tokens that fit and says how many it
    // leaves out; with none left out the button shows the glyph alone.
    requiredField_->showTokensWithinWidth(room);
    // With 8 required attendees and 5 that fit, the button is given 3. The lower bound of 0 keeps
    // a negative difference from turning into a huge unsigned count.
    const int hidden =
        qMax(0, static_cast<int>(requiredField_->originalTokens().size()) - requiredField_->visibleTokens());
    showAll_->setText(WANUIUtil::showMoreTitleWithRemainCount(static_cast<unsigned>(hidden)).text);
}

// Room to the right of the titles, less the show-all button and two gaps of 16. For a width of
// 600, a button of 40 and a title ending at 110 it gives 600 - 40 - 16 - 110 - 16 = 418. The title
// is a direct child of the cell, so its geometry is already in the cell's coordinates.
double KVMCalendarMailDetailCellView::maxWidthForTokenFieldBasedOnWidth(double width) const {
    const QRect label = requiredTitle_->geometry();
    return width - showAll_->width() - 16 - (label.x() + label.width()) - 16;
}

void KVMCalendarMailDetailCellView::loadBody(const std::shared_ptr<MailDetailViewModel>& model) {
    const zorvel::ReaderMailAddress address = MailDetailReaderMailSource::addressOf(*model);
    // Registered before `showMail`, so that the shared source can already find the model by this
    // address when the reader turns to it. An invalid address is not registered but still goes to
    // the reader.
    if (address.isValid()) sharedReaderMailSource()->registerViewModel(address, model);
    reader_->webView().setFixedHeight(kInitialBodyHeight);
    reader_->showMail(address);
}

// Moves between the loading text and the body. The failure text is hidden in both cases, so a new
// load clears an earlier failure.
void KVMCalendarMailDetailCellView::setBodyLoaded(bool loaded) {
    loading_->setVisible(!loaded);
    bodyFailure_->hide();
    reader_->webView().setVisible(loaded);
}

// Third state beside loading and loaded: both of those are hidden, and `setBodyLoaded` leads out
// of it again.
double KVMCalendarMailDetailCellView::showBodyFailed() {
    loading_->hide();
    reader_->webView().hide();
    bodyFailure_->show();
    // The text wraps, so its height depends on the width inside the side margins: a cell of 600
    // leaves 568. If the label gives no height for that width, its size hint stands in.
    const int room = qMax(1, width() - 2 * kSide);
    return bodyFailure_->heightForWidth(room) > 0 ? bodyFailure_->heightForWidth(room)
                                                  : bodyFailure_->sizeHint().height();
}

// ---- attachments

void KVMCalendarMailDetailCellView::showAttachments(const WANMail& mail, const QList<WANAttachment>& rows) {
    // With no account found, the list keeps the one it had. The account is set before the rows are
    // refreshed, so that they are built with it.
    if (const auto account = mailDetailSources().firstAccount()) attachments_->setAccount(*account);
    attachments_->controller().refreshAttachmentsFromMail(mail, rows);
    attachmentBg_->show();
    // Tells the layout that the list's wanted size has changed with its rows.
    attachments_->updateGeometry();
    placeBodyBelowSeparator(true);
}

// Undoes `showAttachments`: the list is emptied as well as hidden, and the body returns to its
// wider gap below the separator.
void KVMCalendarMailDetailCellView::hideAttachments() {
    attachmentBg_->hide();
    attachments_->controller().prepareForReuse();
    placeBodyBelowSeparator(false);
}

void KVMCalendarMailDetailCellView::placeBodyBelowSeparator(bool afterAttachments) {
    // Without attachments the loading text stands 45 px and the body 12 px
    // below the separator; the column's spacing gives the first 6 of each.
    // After attachments both follow the column's spacing.
    const int spacing = static_cast<QBoxLayout*>(layout())->spacing();
    // With the column's spacing of 6, the loading text gets a margin of 45 - 6 = 39 and the body
    // 12 - 6 = 6. A change to the spacing is absorbed here, and the totals stay as they are.
    loading_->setContentsMargins(0, afterAttachments ? 0 : kLoadingBelowSeparator - spacing, 0, 0);
    reader_->setContentsMargins(0, afterAttachments ? 0 : kBodyBelowSeparator - spacing, 0, 0);
}

std::optional<double> KVMCalendarMailDetailCellView::attachmentListHeight() const {
    // `isHidden` reads the widget's own flag. `isVisible` would also be false while the cell
    // itself is not on screen, and the height would then lack the list.
    if (attachmentBg_->isHidden()) return std::nullopt;
    const QMargins margins = attachmentBg_->layout()->contentsMargins();
    // The list's height follows from its width. A cell of 600 leaves 600 - 32 - 44 = 524, and the
    // top and bottom margins add 12 to the height found for it.
    const int width = qMax(1, this->width() - 2 * kSide - margins.left() - margins.right());
    return attachments_->heightForWidth(width) + margins.top() + margins.bottom();
}

// A null model is refused; otherwise the file name decides, by the same rule the controller
// applies.
bool KVMCalendarMailDetailCellView::canHandleAttachment(const WANAttachmentViewModelPtr& model) {
    return model && InvitationCellController::canOpenAttachment(model->fileName());
}

void KVMCalendarMailDetailCellView::openAttachment(const WANAttachmentViewModelPtr& model) {
    if (model) controller_->openAttachment(model->dataModel().attachmentID(), model->fileName());
}

// The avatar shares this line, so the line is at least 36 high even when the field needs less.
double KVMCalendarMailDetailCellView::senderFieldHeight() const { return qMax(kAvatarSide, senderField_->sizeHint().height()); }
double KVMCalendarMailDetailCellView::requiredFieldHeight() const { return requiredField_->sizeHint().height(); }
double KVMCalendarMailDetailCellView::optionalFieldHeight() const {
    // A hidden field still has a size hint, so it has to be counted as 0 explicitly. The time and
    // place heights do the same.
    return optionalField_->isHidden() ? 0 : optionalField_->sizeHint().height();
}
double KVMCalendarMailDetailCellView::timeFieldHeight() const {
    return time_->isHidden() ? 0 : qMax(time_->sizeHint().height(), popup_->sizeHint().height());
}
double KVMCalendarMailDetailCellView::locationFieldHeight() const {
    return location_->isHidden() ? 0 : location_->sizeHint().height();
}

double KVMCalendarMailDetailCellView::bodyTop() const { return reader_->y(); }

void KVMCalendarMailDetailCellView::printCell() {
    // Remembers the bar's own flag, so printing while the pointer is over the cell brings the bar
    // back, and a bar that was hidden stays hidden.
    const bool hidden = actions_->isHidden();
    actions_->hide();
    // When set, this hook replaces the normal A4 printing, and `toast` below does the same for
    // messages.
    if (printer) {
        printer(this);
    } else {
        view::A4SizePrint(this);
    }
    actions_->setHidden(hidden);
}

// Takes a localisation key, not finished text. Without the hook the text goes out on the
// notification bus, and showing it is left to whoever listens there.
void KVMCalendarMailDetailCellView::showToast(const QString& key) {
    const QString text = localized(key);
    if (toast) {
        toast(text);
        return;
    }
    biz::NotificationBus::shared().post(QStringLiteral("kMailNotificationShowFailed"), {{QStringLiteral("msg"), text}});
}

// Passes a press on to the controller with the point converted from the field's coordinates to the
// cell's. A press in the sender's field is not reported as collapsed, whatever its style, since
// that field has no attendee list to expand.
void KVMCalendarMailDetailCellView::pressToken(MTTokenField* field, const QVariant& object, QPointF at) {
    controller_->tokenPressed(object, field->tokenStyle() == 0 && field != senderField_,
                              field->mapTo(this, at.toPoint()));
}

// ---- hover, size

void KVMCalendarMailDetailCellView::enterEvent(QEnterEvent* event) {
    // A bar with no buttons stays hidden, so that it takes no room in the top line.
    actions_->setVisible(actions_->numberOfButtons() > 0);
    QWidget::enterEvent(event);
}

void KVMCalendarMailDetailCellView::leaveEvent(QEvent* event) {
    actions_->hide();
    QWidget::leaveEvent(event);
}

void KVMCalendarMailDetailCellView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A line one pixel high on the cell's last row. It is not in the layout, so it has to be
    // placed again after each resize, and raised so that no sibling covers it.
    cellSeparator_->setGeometry(0, height() - 1, width(), 1);
    cellSeparator_->raise();
    // A new width changes how many tokens fit, and with it the number on the show-all button.
    fitRequiredLine();
}

// ---- tokens

std::optional<QString> KVMCalendarMailDetailCellView::displayStringForRepresentedObject(MTTokenFieldTokens& tokens,
                                                                                       const QVariant& object) {
    // Fields are told apart by the identity of their token store, since a sender and an attendee
    // could otherwise look the same here.
    if (&tokens == &senderField_->tokens()) {
        const QString name = wan_displayName(sender_);
        // Sent for someone else: "sender on behalf of from".
        if (!from_.isNull() && from_.email() != sender_.email()) {
            return QStringLiteral("%1 %2 %3").arg(name, localized(QStringLiteral("mail.detail.on_behalf_of")),
                                                   wan_displayName(from_));
        }
        return name;
    }
    if (isCalendarAttendee(object)) return wan_displayName(object.value<WANCalendarAttendee>());
    if (isAttendee(object)) return wan_displayName(object.value<WANAttendee>());
    // An object of another type gets an empty string, not an empty optional.
    return QString();
}

std::optional<QString> KVMCalendarMailDetailCellView::valueStringForRepresentedObject(MTTokenFieldTokens& tokens,
                                                                                     const QVariant& object) {
    // The address comes from the bound sender, in step with the text shown for that token.
    if (&tokens == &senderField_->tokens()) return sender_.email();
    if (isCalendarAttendee(object)) return object.value<WANCalendarAttendee>().email();
    if (isAttendee(object)) return object.value<WANAttendee>().email();
    return QString();
}

std::optional<QColor> KVMCalendarMailDetailCellView::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return kTokenColor;
}

std::optional<QColor> KVMCalendarMailDetailCellView::titleColorForToken(MTTokenFieldTokens& tokens, const QVariant&) {
    const auto& ui = KVMUIConfiguration::shared();
    return &tokens == &senderField_->tokens() ? ui.t3Color() : ui.t2Color();
}

// The sender's token has style 1 of its own. The others follow the controller's flag with the same
// 2 and 0 that `setAttendeesExpanded` gives the fields, so the two places must change together.
std::optional<unsigned> KVMCalendarMailDetailCellView::styleForToken(MTTokenFieldTokens& tokens, const QVariant&) {
    if (&tokens == &senderField_->tokens()) return 1u;
    return controller_->isShowingAll() ? 2u : 0u;
}

// Brings both attendee types to one form, so that a single menu builder serves the sender and the
// invited. Any other object gets no menu from here.
std::optional<QMenu*> KVMCalendarMailDetailCellView::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    if (isCalendarAttendee(object)) {
        attendeeOnMenu_ = object.value<WANCalendarAttendee>();
    } else if (isAttendee(object)) {
        const WANAttendee sender = object.value<WANAttendee>();
        // Address and name are copied over, which is what the menu uses.
        WANMutableCalendarAttendee copy;
        copy.setEmail(sender.email());
        copy.setName(sender.name());
        attendeeOnMenu_ = copy;
    } else {
        return std::nullopt;
    }
    // The cell is the menu's parent, so a menu still open when the cell goes is deleted with it;
    // otherwise it deletes itself on closing.
    return attendeeTokenMenu(attendeeOnMenu_, this);
}

// Finds the field the pressed token belongs to and passes the press on. Tokens of no known field
// are answered with false and do not reach the controller.
bool KVMCalendarMailDetailCellView::didPressedToken(MTTokenFieldTokens& tokens, const QVariant& object,
                                                    QPointF position) {
    MTTokenField* field = &tokens == &requiredField_->tokens()   ? requiredField_
                          : &tokens == &optionalField_->tokens() ? optionalField_
                          : &tokens == &senderField_->tokens()   ? senderField_
                                                                 : nullptr;
    if (!field) return false;
    pressToken(field, object, position);
    return true;
}

}  // namespace kvm::calendar
