#include "UI/Calendar/Editor/event_editor_view.h"

#include <cmath>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QIcon>
#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Editor/calendar_editor_drawing.h"
#include "UI/Calendar/Editor/calendar_folder_chooser.h"
#include "UI/Calendar/Editor/calendar_folder_menu_item_view.h"
#include "UI/Calendar/Editor/event_date_view.h"
#include "UI/Calendar/Editor/event_description_reader.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Calendar/Shared/calendar_event_kind.h"
#include "UI/Calendar/Shared/calendar_popover.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/MTTokenField/mt_token_text_view.h"
#include "UI/Components/Common/kvm_popup_button.h"
#include "UI/Components/Common/kvm_button1.h"
#include "UI/Components/Common/kvm_buttons.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Zorvel/Attachment/attachment_chip.h"
#include "UI/Components/Zorvel/Attachment/attachment_preview_dialog.h"
#include "UI/Components/Zorvel/Attachment/wan_calendar_attachment_view_model.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_source.h"
#include "UI/Mail/Session/folder_display_rules.h"
#include "bridge/assistant/wan_display_name.h"
#include "bridge/presenters/wan_attachments_ui.h"

namespace kvm {
namespace {

Q_LOGGING_CATEGORY(lcEventEditor, "quenrak.calendar.editor")

// The editor's flat buttons paint themselves; this frame shows which of
// them has the keyboard.
template <class Button>
class EditorFocusFramedButton final : public Button {
public:
    using Button::Button;

protected:
    void paintEvent(QPaintEvent* event) override {
        Button::paintEvent(event);
        if (!this->hasFocus()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(KVMUIConfiguration::shared().t5Color(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5), this->cornerRadius,
                                this->cornerRadius);
    }
};

// The add-attachment and answer buttons: grey on a thin grey frame, blue
// with a white title while pressed.
KVMButton1* editorButton1(const char* key, QWidget* parent) {
    auto* button = new EditorFocusFramedButton<KVMButton1>(parent);
    button->setText(localized(QString::fromLatin1(key)));
    button->setAccessibleName(button->text());
    button->setFont(KVMUIConfiguration::systemFont(12));
    button->borderColor = QColor(221, 221, 221);
    // The frame's width is the interface's own: one pixel.
    button->borderWidth = 1;
    button->textColor = QColor(99, 99, 99);
    button->cornerRadius = 4;
    button->highlightTextColor = Qt::white;
    button->highlightColor = QColor(58, 145, 252);
    button->titlePadding = QMarginsF(4, 3, 8, 6);  // left, top, right, bottom
    button->imagePadding = QMarginsF(8, 5, 4, 3);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* chooserButton(const char* key, QWidget* parent) {
    auto* button = new QPushButton(localized(QString::fromLatin1(key)), parent);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgb(221, 221, 221); border-radius: 4px; color: rgb(99, 99, 99);"
        " padding: 3px 8px; font-size: 12px; }"
        "QPushButton:pressed { background: rgb(58, 145, 252); color: white; }"
        "QPushButton:disabled { color: rgb(187, 187, 187); }"));
    return button;
}

// A named picture of the editor's, drawn from its SVG at twice its side so
// that it stays sharp on a dense screen; kept once drawn.
QImage editorSvgImage(const QString& name, int side) {
    static QHash<QString, QImage> drawn;
    if (const auto found = drawn.constFind(name); found != drawn.constEnd()) return *found;
    constexpr int kScale = 2;
    QImage image(side * kScale, side * kScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/calendar/%1.svg").arg(name));
    if (!svg.isValid()) return {};
    {
        QPainter painter(&image);
        svg.render(&painter);
    }
    image.setDevicePixelRatio(kScale);
    drawn.insert(name, image);
    return image;
}

// The room the area table's rows leave around their fields: 24 above an
// existing event's subject, the interface's own above a new event's (under
// its window's title), and above the location's and attendees' fields.
constexpr int kSubjectTopOfExisting = 24;
constexpr int kSubjectTopOfNew = 12;
constexpr int kSubjectBottom = 4;
constexpr int kLocationTop = 14;
constexpr int kAttendeesTop = 12;
constexpr int kAttachmentsBottom = 8;
constexpr int kOwnerAvatarSide = 32;
// The attendees' tokens wrap within this width in an existing event.
constexpr double kAttendeesMaxWidth = 448;
// The areas' room at the editor's sides, and the attendee field's within
// its row.
constexpr int kColumnSide = 16;
constexpr int kAttendeesLeft = 16;

// A row of the area table holding one field, with room above and below.
QWidget* editorAreaRow(QWidget* field, int top, int bottom, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, top, 0, bottom);
    layout->setSpacing(0);
    field->setParent(row);
    layout->addWidget(field);
    return row;
}

}  // namespace

QImage attendeeStatusImage(EventEditorController::StatusIcon icon) {
    switch (icon) {
        case EventEditorController::StatusIcon::Accept:
            return editorSvgImage(QStringLiteral("invite_accept_green_16"), kAttendeeStatusImageSide);
        case EventEditorController::StatusIcon::Refuse:
            return editorSvgImage(QStringLiteral("invite_refuse_red_16"), kAttendeeStatusImageSide);
        case EventEditorController::StatusIcon::Suspend:
            return editorSvgImage(QStringLiteral("invite_notsure_yellow_16"), kAttendeeStatusImageSide);
        case EventEditorController::StatusIcon::None: break;
    }
    return {};
}

QImage addAttachmentImage() { return editorSvgImage(QStringLiteral("send_ add_attachment_16"), 16); }

EventEditorWidget::EventEditorWidget(std::unique_ptr<EventEditorController> controller, QWidget* parent,
                                     std::shared_ptr<AttendeeSearchSeams> searches, bool editableDescription)
    : QWidget(parent), controller_(std::move(controller)), editableDescription_(editableDescription) {
    completion_ = std::make_unique<WANAttendeeCompletionFromContacts>(std::move(searches));
    if (controller_->account()) completion_->setAccount(*controller_->account());
    completion_->setDelegate(this);
    completion_->setSearchFromMailAttendees(true);
    controller_->setView(this);
    build();
    connect(controller_.get(), &EventEditorController::changed, this, [this] { refresh(); });
}

EventEditorWidget::~EventEditorWidget() {
    controller_->setView(nullptr);
    if (attendees_) {
        attendees_->setDelegate(nullptr);
        attendees_->completionSource = nullptr;
    }
    if (body_) {
        body_->setDelegate(nullptr);
        body_->clear();
    }
    // The description's page goes first: a page torn down while it loads
    // still reports its height.
    if (readOnlyBody_) {
        disconnect(readOnlyBody_, nullptr, this, nullptr);
        delete readOnlyBody_;
        readOnlyBody_ = nullptr;
    }
}

void EventEditorWidget::build() {
    // White with rounded corners (`paintEvent`): nothing beneath fills.
    setAutoFillBackground(false);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    const bool attendeeMode = controller_->mode() == EventEditorController::AttendeeMode;
    const auto& ui = KVMUIConfiguration::shared();

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(scroll_);
    column_ = new QVBoxLayout(content);
    // The areas follow each other at their own heights.
    column_->setContentsMargins(kColumnSide, 0, kColumnSide, 0);
    column_->setSpacing(0);
    scroll_->setWidget(content);
    // After `setWidget`, which turns the fill on.
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);

    // 0 organizer: the organizer's picture and line.
    auto* organizerRow = new QWidget(content);
    auto* organizerLayout = new QHBoxLayout(organizerRow);
    organizerLayout->setContentsMargins(0, 0, 0, 0);
    organizerLayout->setSpacing(8);
    ownerAvatar_ = new QLabel(organizerRow);
    ownerAvatar_->setFixedSize(kOwnerAvatarSide, kOwnerAvatarSide);
    ownerAvatar_->setAccessibleName(localized(QStringLiteral("calendar.detail.organizer")));
    organizerLayout->addWidget(ownerAvatar_);
    organizer_ = new QLabel(organizerRow);
    organizer_->setAccessibleName(localized(QStringLiteral("calendar.detail.organizer")));
    ui.formatTextField(organizer_, 13);
    organizerLayout->addWidget(organizer_, 1);
    // 1 subject, 2 location.
    subject_ = new QLineEdit(content);
    subject_->setPlaceholderText(localized(QStringLiteral("calendar.compose.subject.placeholder")));
    subject_->setAccessibleName(localized(QStringLiteral("calendar.compose.subject.placeholder")));
    QFont subjectFont = subject_->font();
    subjectFont.setPixelSize(18);
    subject_->setFont(subjectFont);
    location_ = new QLineEdit(content);
    location_->setPlaceholderText(controller_->mode() == EventEditorController::CreateMode
                                      ? localized(QStringLiteral("calendar.compose.location.placeholder"))
                                      : localized(QStringLiteral("calendar.detail.location.empty")));
    location_->setAccessibleName(localized(QStringLiteral("calendar.compose.location.placeholder")));
    location_->setFont(ui.r14Font());
    for (QLineEdit* field : {subject_, location_}) {
        field->setFrame(false);
        QPalette text = field->palette();
        text.setColor(QPalette::Text, ui.t3Color());
        field->setPalette(text);
        field->installEventFilter(this);
    }
    const int subjectTop = controller_->mode() == EventEditorController::CreateMode ? kSubjectTopOfNew : kSubjectTopOfExisting;
    auto* subjectRow = editorAreaRow(subject_, subjectTop, kSubjectBottom, content);
    auto* locationRow = editorAreaRow(location_, kLocationTop, 28 - kLocationTop, content);
    connect(subject_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->setSubject(t); });
    connect(location_, &QLineEdit::textEdited, this, [this](const QString& t) { controller_->setLocation(t); });
    // 3 time.
    dateView_ = new EventDateView(controller_->dateModel(), content);
    dateView_->shouldExpand = [this] {
        // Ends the typing in the text fields.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    };
    connect(dateView_, &EventDateView::heightChanged, this, [this] { refreshAreas(); });
    // 4 attendees.
    attendees_ = new MTTokenField(content);
    attendees_->setDelegate(this);
    attendees_->setTokenFont(KVMUIConfiguration::shared().r14Font());
    attendees_->setTitleMargin(QSizeF(12, 3));
    attendees_->setTokenPadding(attendeeMode ? QSizeF(1, 1) : QSizeF(8, 1));
    attendees_->setCornerRadius(12);
    attendees_->setTokenStyle(attendeeMode ? 2 : 3);
    attendees_->completionSource = completion_.get();
    if (controller_->mode() != EventEditorController::CreateMode) attendees_->setPreferredMaxWidth(kAttendeesMaxWidth);
    attendees_->installEventFilter(this);
    attendees_->setFrameShape(QFrame::StyledPanel);
    attendees_->setMinimumHeight(30);
    auto* attendeeRow = new QWidget(content);
    auto* attendeeLayout = new QHBoxLayout(attendeeRow);
    // Until the fields are filled (`refresh`).
    attendeeLayout->setContentsMargins(kAttendeesLeft, kAttendeesTop, 0, 24 - kAttendeesTop);
    attendees_->setPlaceholderString(localized(QStringLiteral("calendar.compose.recipient.placeholder")));
    attendees_->setAccessibleName(attendees_->placeholderString());
    attendees_->setParent(attendeeRow);
    attendeeLayout->addWidget(attendees_, 1);
    // 5 attachments.
    attachmentList_ = new attachment::WANAttachmentsListView(content);
    attachmentList_->setAccessibleName(localized(QStringLiteral("calendar.compose.attachments")));
    attachmentList_->setDelegate(this);
    attachmentList_->setEditable(controller_->mode() != EventEditorController::AttendeeMode);
    if (controller_->account()) attachmentList_->setAccount(*controller_->account());
    // As high as its chips; the editor as a whole stops growing at the
    // screen's height less 150.
    attachmentList_->setAutoFillBackground(false);
    auto* attachmentRow = editorAreaRow(attachmentList_, 0, kAttachmentsBottom, content);
    // 6 description.
    if (attendeeMode || !editableDescription_) {
        // Written by whoever sent the invitation: shown as the reader shows
        // a mail, in its locked page after its sanitiser, so no script runs
        // and nothing but the event's own pictures loads.
        // The page is as high as its text; in a window's band the rest of a
        // long description scrolls into view here.
        descriptionScroll_ = new QScrollArea(content);
        descriptionScroll_->setFrameShape(QFrame::NoFrame);
        descriptionScroll_->setWidgetResizable(true);
        descriptionScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        descriptionScroll_->setAccessibleName(localized(QStringLiteral("calendar.compose.description")));
        readOnlyBody_ = makeEventDescriptionReader(descriptionScroll_);
        descriptionScroll_->setWidget(readOnlyBody_);
        // Shown inside another window (the quick search), the page must not
        // take the keyboard from that window's field.
        readOnlyBody_->webView().setFocusPolicy(editableDescription_ ? Qt::ClickFocus : Qt::NoFocus);
        connect(readOnlyBody_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
            // No height: the page is not there yet.
            if (height <= 0) return;
            readOnlyBody_->setMinimumHeight(static_cast<int>(std::ceil(height)));
            webFrameHeightDidUpdate(height);
        });
    } else {
        body_ = new compose::ComposeEditorView(content);
        // A description is edited as a signature is: no default area of the
        // mail font, quoted part or signature of its own after it.
        body_->setEditorMode(1);
        body_->setPlaceholder(localized(QStringLiteral("calendar.compose.description")));
        body_->setDelegate(this);
        body_->setAccessibleName(localized(QStringLiteral("calendar.compose.description")));
    }
    // 7 buttons.
    auto* buttons = new QWidget(content);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    addAttachment_ = editorButton1("calendar.compose.addAttachment", buttons);
    addAttachment_->setImage(addAttachmentImage());
    connect(addAttachment_, &QAbstractButton::clicked, this, &EventEditorWidget::chooseFiles);
    auto* folderButton = new KVMCalendarPopUpButton(buttons);
    folder_ = folderButton;
    folder_->setItemDelegate(new FolderSwatchDelegate(folder_));
    // The names are measured in this font, in the items and on the button.
    folder_->view()->setFont(ui.r12Font());
    folder_->setAccessibleName(localized(QStringLiteral("calendar.folder.choose")));
    folder_->setToolTip(folder_->accessibleName());
    // The chosen folder shows as its item does, with its swatch, in a view
    // that never highlights; the pop-up draws no title of its own beneath.
    folder_->textColor = Qt::transparent;
    chosenFolder_ = new KVMChooseCalendarFolderMenuItemView(folder_);
    chosenFolder_->setCanHover(false);
    chosenFolder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    {
        auto* over = new QHBoxLayout(folder_);
        over->setSizeConstraint(QLayout::SetNoConstraint);
        // The name ends 28 before the button's right edge, where the arrow
        // is; the view's own room after the name reaches under the arrow.
        over->setContentsMargins(0, 0, 28 - KVMChooseCalendarFolderMenuItemView::kNameRight, 0);
        over->addWidget(chosenFolder_);
    }
    connect(folder_, &QComboBox::currentIndexChanged, this, [this](int index) {
        chosenFolder_->setVisible(index >= 0 && index < folders_.size());
        if (chosenFolder_->isVisibleTo(folder_)) chosenFolder_->setFolder(folders_[index]);
        fitFolderButton();
    });
    connect(folder_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < folders_.size()) controller_->chooseFolder(folders_[index]);
    });
    // The same choice from a list at the pointer.
    chooseFolder_ = chooserButton("calendar.folder.title", buttons);
    chooseFolder_->setAccessibleName(chooseFolder_->text());
    connect(chooseFolder_, &QPushButton::clicked, this, [this] { showFolderChooser(mapFromGlobal(QCursor::pos())); });
    accept_ = editorButton1("calendar.response.accept", buttons);
    tentative_ = editorButton1("calendar.response.tentative", buttons);
    decline_ = editorButton1("calendar.response.decline", buttons);
    connect(accept_, &QAbstractButton::clicked, this, [this] { controller_->respond(1); });
    connect(tentative_, &QAbstractButton::clicked, this, [this] { controller_->respond(3); });
    connect(decline_, &QAbstractButton::clicked, this, [this] { controller_->respond(2); });
    auto* response = new KVMPopUpButton(buttons);
    // A pop-up that shows as a pull-down: its flat frame and 8-pixel arrow.
    response->forcePulldown = true;
    response->setFont(KVMUIConfiguration::systemFont(12));
    response->textColor = QColor(99, 99, 99);
    response_ = response;
    response_->addItem(QIcon(QStringLiteral(":/calendar/Calendar_accept_16.png")),
                       localized(QStringLiteral("calendar.response.popup.accept")), 1);
    response_->addItem(QIcon(QStringLiteral(":/calendar/Calendar_undetermined_16.png")),
                       localized(QStringLiteral("calendar.response.popup.tentative")), 3);
    response_->addItem(QIcon(QStringLiteral(":/calendar/Calendar_refuse_16.png")),
                       localized(QStringLiteral("calendar.response.popup.decline")), 2);
    response_->setAccessibleName(localized(QStringLiteral("calendar.response.change")));
    connect(response_, &QComboBox::activated, this,
            [this](int index) { controller_->respond(EventEditorController::responseOfRow(index)); });
    send_ = new EditorFocusFramedButton<KVMButton>(buttons);
    send_->setText(controller_->mode() == EventEditorController::OrganizerMode
                       ? localized(QStringLiteral("calendar.compose.update"))
                       : localized(QStringLiteral("calendar.compose.send")));
    send_->setAccessibleName(send_->text());
    send_->setFont(ui.r12Font());
    // No fill of its own on the editor's white, so that its frame shows;
    // blue with a white title under the pointer, near white while pressed.
    send_->colors.background = QColor();
    send_->colors.hoverBackgroundColor = ui.t5Color();
    send_->hoverTextColor = Qt::white;
    send_->colors.highlightColor = QColor(250, 250, 250);
    send_->colors.highlightBorderColor = QColor(221, 221, 221);
    send_->colors.borderColor = QColor(221, 221, 221);
    send_->textColor = ui.t9Color();
    send_->highlightTextColor = ui.t9Color();
    send_->cornerRadius = 4;
    send_->padding = QMarginsF(2, 4, 2, 4);  // left, top, right, bottom
    // The interface's width, wider than the title with its padding.
    send_->setMinimumWidth(72);
    send_->setCursor(Qt::PointingHandCursor);
    connect(send_, &QAbstractButton::clicked, this, [this] { controller_->send(); });
    row->addWidget(addAttachment_);
    row->addWidget(folder_);
    row->addWidget(chooseFolder_);
    row->addStretch();
    row->addWidget(accept_);
    row->addWidget(tentative_);
    row->addWidget(decline_);
    row->addWidget(response_);
    row->addWidget(send_);

    areas_ = {organizerRow, subjectRow, locationRow, dateView_, attendeeRow, attachmentRow,
              body_ ? static_cast<QWidget*>(body_) : descriptionScroll_, buttons};
    for (QWidget* area : areas_) column_->addWidget(area);
    column_->addStretch();
    // Rows whose content can grow: the attendees as tokens wrap, the
    // attachments as chips come.
    attendeeRow->installEventFilter(this);
    attachmentRow->installEventFilter(this);
    applyMode();
}

void EventEditorWidget::applyMode() {
    const auto mode = controller_->mode();
    const bool attendeeMode = mode == EventEditorController::AttendeeMode;
    folder_->setEnabled(mode == EventEditorController::CreateMode);
    // Only where the folder may be chosen.
    chooseFolder_->setVisible(mode == EventEditorController::CreateMode);
    addAttachment_->setVisible(!attendeeMode);
    subject_->setReadOnly(attendeeMode);
    location_->setReadOnly(attendeeMode);
    dateView_->setEditable(!attendeeMode);
    attendees_->setEnabled(!attendeeMode);
    send_->setVisible(!attendeeMode);
    accept_->setVisible(false);
    tentative_->setVisible(false);
    decline_->setVisible(false);
    response_->setVisible(false);
}

void EventEditorWidget::load(const QDateTime& now, bool takeFocus, const QString& newDescription) {
    newDescription_ = newDescription;
    loadDescription();
    controller_->load(now);
    showReadOnlyDescription();
    if (!takeFocus) return;
    // The first field takes the keyboard once the window is up, its text
    // selected, so that typing replaces it.
    QTimer::singleShot(200, this, [this] {
        if (subject_->isReadOnly()) return;
        subject_->setFocus(Qt::OtherFocusReason);
        subject_->selectAll();
    });
}

void EventEditorWidget::resetData(const QDateTime& now) {
    loadDescription();
    controller_->fillFields(now);
    showReadOnlyDescription();
}

void EventEditorWidget::loadDescription() {
    // The description's page first: the web engine lays it out while the
    // other fields, the tokens and the attachments are filled.
    if (!body_) return;
    body_->onLoadBodyString(controller_->mode() == EventEditorController::OrganizerMode ? controller_->loadedEvent().body()
                                                                                        : newDescription_);
    descriptionChanged_ = false;
}

void EventEditorWidget::showReadOnlyDescription() {
    if (readOnlyBody_)
        descriptionModel_ = showEventDescription(readOnlyBody_, controller_->loadedEvent(),
                                                 controller_->calendarItem().itemID(), controller_->account());
}

void EventEditorWidget::setSendShortcut(const QKeySequence& keys) {
    // One shortcut, its keys replaced: two with the same keys would be
    // ambiguous, and neither would fire.
    if (!sendKey_) {
        sendKey_ = new QShortcut(this);
        sendKey_->setContext(Qt::WindowShortcut);
        connect(sendKey_, &QShortcut::activated, this, [this] {
            if (send_->isVisible() && send_->isEnabled()) send_->click();
        });
    }
    sendKey_->setKey(keys);
}

void EventEditorWidget::refresh() {
    const auto& c = *controller_;
    if (subject_->text() != c.subject()) subject_->setText(c.subject());
    if (location_->text() != c.location()) location_->setText(c.location());
    organizer_->setText(c.organizerLine());
    // The organizer's picture, loaded once for the address shown.
    const QString organizerEmail = c.loadedEvent().isNull() ? QString() : c.loadedEvent().organizerEmail();
    if (organizerEmail != ownerAvatarEmail_) {
        ownerAvatarEmail_ = organizerEmail;
        ownerAvatar_->setAccessibleDescription(organizerEmail);
        if (organizerEmail.isEmpty()) {
            avatar::sd_cancelCurrentImageLoad(ownerAvatar_);
            ownerAvatar_->clear();
        } else {
            avatar::setImageWithEmail(ownerAvatar_, organizerEmail, c.loadedEvent().organizerName());
        }
    }
    QVariantList tokens;
    for (const WANAttendeeToken& token : c.tokens()) tokens.push_back(token.toVariant());
    if (attendees_->tokenArray() != tokens) attendees_->setObjectValue(tokens);
    // An invitation's tokens stand further left than an editor's field
    // (4 in place of 16), and an invitation without attendees says so.
    const bool attendeeMode = c.mode() == EventEditorController::AttendeeMode;
    const bool listed = attendeeMode && c.hasAttendees();
    areas_[EventEditorController::AttendeesArea]->layout()->setContentsMargins(listed ? 4 : kAttendeesLeft, kAttendeesTop,
                                                                                0, 24 - kAttendeesTop);
    attendees_->setPlaceholderString(localized(attendeeMode && !listed
                                                   ? QStringLiteral("calendar.compose.norecipient.placeholder")
                                                   : QStringLiteral("calendar.compose.recipient.placeholder")));
    attendees_->setAccessibleName(listed ? localized(QStringLiteral("calendar.compose.attendees"))
                                         : attendees_->placeholderString());
    attendees_->setToolTip(attendees_->accessibleName());
    dateView_->refresh();
    if (c.mode() == EventEditorController::AttendeeMode) {
        const bool answered = c.answered();
        accept_->setVisible(!answered);
        tentative_->setVisible(!answered);
        decline_->setVisible(!answered);
        response_->setVisible(answered);
        const int row = EventEditorController::responseRow(c.currentResponse());
        if (row >= 0) response_->setCurrentIndex(row);
    }
    refreshFolders();
    refreshAttachments();
}

void EventEditorWidget::refreshFolders() {
    folders_ = controller_->calendarFolders();
    const QSignalBlocker blocker(folder_);
    folder_->clear();
    for (const WANFolder& folder : folders_) {
        folder_->addItem(mailsession::calendarFolderName(folder));
        folder_->setItemData(folder_->count() - 1, mailsession::FolderColorCache::shared().bkColorForFolderRID(folder.rid()),
                             Qt::DecorationRole);
        folder_->setItemData(folder_->count() - 1, mailsession::calendarFolderName(folder), Qt::AccessibleTextRole);
    }
    if (!folders_.isEmpty()) folder_->setCurrentIndex(controller_->selectedFolderIndex(folders_));
    // The signals were held: the chosen folder's view follows here. It
    // names the folder the event is saved to, also when that folder is not
    // among the listed ones and the pop-up selects the first.
    const WANFolder saved = controller_->folder();
    chosenFolder_->setVisible(!folders_.isEmpty() && !saved.isNull());
    if (chosenFolder_->isVisibleTo(folder_)) chosenFolder_->setFolder(saved);
    static_cast<KVMCalendarPopUpButton*>(folder_)->itemWidth = folderItemWidth();
    fitFolderButton();
}

int EventEditorWidget::folderItemWidth() const {
    const QFontMetricsF metrics(KVMUIConfiguration::shared().r12Font());
    double widest = 0;
    for (const WANFolder& folder : folders_)
        widest = std::max(widest, metrics.horizontalAdvance(mailsession::calendarFolderName(folder)));
    return widest == 0 ? 200 : static_cast<int>(std::ceil(widest)) + 36;
}

void EventEditorWidget::fitFolderButton() {
    // No folder chosen: the button keeps its width.
    if (!chosenFolder_->isVisibleTo(folder_)) return;
    // The chosen name as it shows, its swatch before it and the arrow after.
    const QLabel* name = chosenFolder_->folderNameText();
    folder_->setFixedWidth(name->sizeHint().width() + 28 + 22);
}

CalendarFolderChooser* EventEditorWidget::showFolderChooser(const QPoint& at) {
    const QList<WANFolder> folders = controller_->calendarFolders();
    auto* chooser = new CalendarFolderChooser(folders, controller_->folder().rid());
    QPointer<EventEditorWidget> self(this);
    QPointer<CalendarFolderChooser> shown(chooser);
    chooser->chooseFolderBlock = [self, shown](const WANFolder& folder) {
        if (!self) return;
        self->controller_->chooseFolder(folder);
        // The pop-up shows the folder the event goes to: left as it was, it
        // would name another folder than the one the event is saved to.
        self->refreshFolders();
        if (shown) popover::close(shown);
    };
    calendarui::showCalendarPopover(chooser, this, QRect(at, QSize(1, 1)));
    return chooser;
}

void EventEditorWidget::refreshAttachments() {
    // The event's own attachments only, inline pictures left out.
    const auto& c = *controller_;
    attachmentList_->refreshAttachments(WANCalendarAttachmentViewModel::modelsOf(
        c.attachments(), c.calendarItem(), c.loadedEvent(), c.account() ? *c.account() : WANAccount()));
    refreshAreas();
}

void EventEditorWidget::removeAttachments(const QList<WANAttachmentViewModelPtr>& removed) {
    if (locked_ || controller_->mode() == EventEditorController::AttendeeMode) return;
    QStringList paths;
    for (const auto& model : removed) {
        if (model) paths.push_back(model->localUrl());
    }
    controller_->removeAttachments(paths);
    refreshAttachments();
}

void EventEditorWidget::refreshAreas() {
    const QList<int> shown = controller_->shownAreas();
    for (int area = 0; area < areas_.size(); ++area) {
        const bool visible = shown.contains(area);
        if (visible) areas_[area]->setFixedHeight(static_cast<int>(std::ceil(areaHeight(area))));
        areas_[area]->setVisible(visible);
    }
    if (controller_->restrictBodyHeight()) setFixedHeight(static_cast<int>(std::ceil(viewHeight())));
}

void EventEditorWidget::refreshAreasLater() {
    if (refreshQueued_) return;
    refreshQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        refreshQueued_ = false;
        refreshAreas();
    });
}

QWidget* EventEditorWidget::areaWidget(int area) const { return areas_.value(area); }

double EventEditorWidget::areaHeight(int area) const {
    switch (area) {
        case EventEditorController::OrganizerArea: return 49;
        case EventEditorController::SubjectArea: {
            const auto* margins = areas_[area]->layout();
            return std::max(subject_->sizeHint().height(), 27) + margins->contentsMargins().top() +
                   margins->contentsMargins().bottom();
        }
        case EventEditorController::LocationArea: return location_->sizeHint().height() + 28;
        case EventEditorController::TimeArea: return dateView_->sizeHint().height();
        case EventEditorController::AttendeesArea:
            return std::max(attendees_->sizeHint().height(), attendees_->minimumHeight()) + 24;
        case EventEditorController::AttachmentsArea:
            return attachmentList_->sizeHint().height() + kAttachmentsBottom;
        case EventEditorController::BodyArea: return controller_->bodyHeight();
        case EventEditorController::ButtonsArea: return 60;
        default: return 0;
    }
}

double EventEditorWidget::viewHeight() const {
    QList<double> heights;
    for (int area : controller_->shownAreas()) heights.push_back(areaHeight(area));
    const QScreen* screen = QApplication::primaryScreen();
    const double screenHeight = screen ? screen->geometry().height() : 900;
    return EventEditorController::viewHeight(heights, screenHeight);
}

void EventEditorWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new event's tokens wrap at the view's width less its sides, and less
    // the row's own room: the view's width less 32 alone would lay them out
    // 16 past the field's right edge, where they are cut off.
    if (controller_->mode() == EventEditorController::CreateMode)
        attendees_->setPreferredMaxWidth(std::max(1, width() - 2 * kColumnSide - kAttendeesLeft));
}

void EventEditorWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void EventEditorWidget::prepareBody(bool unwrap, bool includeInline, BodyAnswer done) {
    if (!body_) {
        done(controller_->loadedEvent().body(), false);
        return;
    }
    QPointer<EventEditorWidget> guard(this);
    body_->ensureInlineImages([guard, unwrap, includeInline, done](const QStringList& cids) {
        if (!guard) return;
        guard->controller_->didEnsureInlineImages(cids);
        guard->body_->getPrepareSendBody(unwrap, includeInline, [guard, done](const auto& result) {
            if (!guard) return;
            // A page that cannot answer keeps what was loaded.
            if (!result) {
                done(guard->controller_->loadedEvent().body(), false);
                return;
            }
            done(result->body, result->isChanged);
        });
    });
}

bool EventEditorWidget::sendEnabled() const { return send_->isEnabled(); }

void EventEditorWidget::lockInputs() {
    locked_ = true;
    disabledViews_.clear();
    uneditableViews_.clear();
    for (QWidget* w : std::initializer_list<QWidget*>{folder_, chooseFolder_, addAttachment_, send_, accept_, decline_, tentative_,
                                                      response_}) {
        if (w->isEnabled()) {
            disabledViews_.insert(w);
            w->setEnabled(false);
        }
    }
    for (QLineEdit* field : {subject_, location_}) {
        if (!field->isReadOnly()) {
            uneditableViews_.insert(field);
            field->setReadOnly(true);
        }
    }
    if (dateView_->isEditable()) {
        uneditableViews_.insert(dateView_);
        dateView_->setEditable(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{attendees_, attachmentList_}) {
        if (w->isEnabled()) {
            uneditableViews_.insert(w);
            w->setEnabled(false);
        }
    }
}

void EventEditorWidget::unlockInputs() {
    locked_ = false;
    for (QWidget* w : disabledViews_) w->setEnabled(true);
    for (QWidget* w : uneditableViews_) {
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            field->setReadOnly(false);
        } else if (w == dateView_) {
            dateView_->setEditable(true);
        } else {
            w->setEnabled(true);
        }
    }
    disabledViews_.clear();
    uneditableViews_.clear();
}

void EventEditorWidget::askScope(const QString& subject, std::function<void(int code)> answer) {
    auto* box = new QMessageBox(window());
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setText(QStringLiteral("%1\"%2\"%3").arg(localized(QStringLiteral("你即将发送")), subject,
                                                  localized(QStringLiteral("的邀请"))));
    box->setInformativeText(localized(QStringLiteral("你希望仅修改当前事件还是修改整个重复序列？")));
    QPushButton* series = box->addButton(localized(QStringLiteral("修改整个重复序列")), QMessageBox::AcceptRole);
    QPushButton* one = box->addButton(localized(QStringLiteral("仅修改当前事件")), QMessageBox::AcceptRole);
    QPushButton* keep = box->addButton(localized(QStringLiteral("继续编辑")), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    connect(box, &QMessageBox::finished, this, [box, series, one, answer](int) {
        const QAbstractButton* clicked = box->clickedButton();
        answer(clicked == series ? EventEditorController::kScopeSeries
               : clicked == one  ? EventEditorController::kScopeOccurrence
                                 : EventEditorController::kScopeKeepEditing);
    });
    box->open();
}

void EventEditorWidget::closeEditor() {
    if (onClose) {
        onClose();
        return;
    }
    // A Save has handed the event over and the editor sends nothing more:
    // a window left open would offer a Save that does nothing.
    window()->close();
}

void EventEditorWidget::addFiles(const QStringList& paths) {
    QList<EventFileAsset> assets;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.isFile()) continue;
        assets.push_back({info.absoluteFilePath(), info.fileName(), info.size()});
    }
    if (assets.isEmpty()) return;
    controller_->addFileAssets(assets);
    refreshAttachments();
}

void EventEditorWidget::chooseFiles() {
    auto* panel = new QFileDialog(window());
    panel->setWindowModality(Qt::WindowModal);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setLabelText(QFileDialog::Accept, localized(QStringLiteral("choose files as attachments")));
    QPointer<EventEditorWidget> guard(this);
    connect(panel, &QFileDialog::filesSelected, this, [guard](const QStringList& files) {
        if (guard) guard->addFiles(files);
    });
    panel->open();
}

void EventEditorWidget::focusNext(QObject* from) {
    if (from == subject_) {
        location_->setFocus(Qt::TabFocusReason);
    } else if (from == location_) {
        attendees_->setFocus(Qt::TabFocusReason);
    } else if (body_) {
        body_->setEditorFocus(true);
        body_->setFocus(Qt::TabFocusReason);
    }
}

bool EventEditorWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest &&
        (watched == areas_.value(EventEditorController::AttendeesArea) ||
         watched == areas_.value(EventEditorController::AttachmentsArea))) {
        refreshAreasLater();
    }
    // Heard from while the view is built (the fields move into their rows).
    if (areas_.isEmpty()) return QWidget::eventFilter(watched, event);
    const bool field = watched == subject_ || watched == location_;
    if (field && event->type() == QEvent::FocusIn) dateView_->setViewMode(0);
    const bool tokens = watched == attendees_ || (attendees_->textView() && watched == attendees_->textView());
    if ((field || tokens) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                           key->modifiers() == Qt::NoModifier;
        // In the attendee field Return first turns typed text into a token.
        const bool typing = tokens && attendees_->textView() && !attendees_->textView()->toPlainText().trimmed().isEmpty();
        if (tab || (enter && !typing)) {
            focusNext(field ? watched : attendees_);
            return true;
        }
    }
    if (watched == attendees_ && event->type() == QEvent::FocusIn && attendees_->textView()) {
        attendees_->textView()->installEventFilter(this);
    }
    return QWidget::eventFilter(watched, event);
}

std::optional<QString> EventEditorWidget::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                           const QVariant& object) {
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return QString();
    auto module = WANDisplayNameModule::GetInstance();
    const auto& account = controller_->account();
    if (!module || !account) return token.name().isEmpty() ? token.email() : token.name();
    return module->displayNameFromMemoryCache(token.email(), token.name(), 255, *account);
}

std::optional<QString> EventEditorWidget::valueStringForRepresentedObject(MTTokenFieldTokens&, const QVariant& object) {
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    if (token.isNull()) return std::nullopt;
    return token.email();
}

std::optional<QColor> EventEditorWidget::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return QColor(240, 247, 255);
}

std::optional<QColor> EventEditorWidget::titleColorForToken(MTTokenFieldTokens&, const QVariant&) {
    return QColor(60, 59, 79);
}

std::optional<QImage> EventEditorWidget::attachImageForToken(MTTokenFieldTokens&, const QVariant& object) {
    const QImage icon = attendeeStatusImage(controller_->iconForToken(object));
    if (icon.isNull()) return std::nullopt;
    return icon;
}

std::optional<QVariantList> EventEditorWidget::shouldAddTokens(MTTokenFieldTokens&, const QVariantList& tokens, int) {
    const QVariantList kept = controller_->shouldAddTokens(tokens);
    afterTokenChange();
    return kept;
}

bool EventEditorWidget::didRemoveTokens(MTTokenFieldTokens&, const QVariantList& removed) {
    controller_->didRemoveTokens(removed);
    afterTokenChange();
    return true;
}

void EventEditorWidget::afterTokenChange() {
    // The areas on the next turn, and on the turn after that the focus back
    // in the attendee field, which the relayout may have taken it from.
    QTimer::singleShot(0, this, [this] {
        refreshAreas();
        QTimer::singleShot(0, this, [this] {
            if (attendees_->isEnabled() && attendees_->isVisible()) attendees_->setFocus(Qt::OtherFocusReason);
        });
    });
}

std::optional<QMenu*> EventEditorWidget::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* address = menu->addAction(token.isNull() ? QString() : token.email());
    address->setCheckable(true);
    address->setChecked(true);
    address->setEnabled(false);
    menu->addSeparator();
    // The keys are the zh-Hans texts "拷贝地址" and "添加到通讯录", looked up
    // as every text of the interface is: the English and zh-Hant interfaces
    // show no zh-Hans text of their own.
    QAction* copy = menu->addAction(localized(QStringLiteral("拷贝地址")));
    connect(copy, &QAction::triggered, this, [token] {
        if (!token.isNull()) QApplication::clipboard()->setText(token.email());
    });
    menu->addSeparator();
    QAction* save = menu->addAction(localized(QStringLiteral("添加到通讯录")));
    connect(save, &QAction::triggered, this, [this, token] { controller_->saveAttendee(token); });
    return menu;
}

std::optional<QVariant> EventEditorWidget::representedObjectForEditingString(MTTokenFieldTokens&,
                                                                            const QString& text) {
    return EventEditorController::tokenForEditingString(text).toVariant();
}

QVariant EventEditorWidget::selectAnContactFromResults(const QString& email, const QString& name) {
    return WANAttendeeToken::GenerateAttendeeToken(email, name.isEmpty() ? email : name).toVariant();
}

bool EventEditorWidget::isRepresentedObjectsExistedEmail(const QVariantList& objects, const QString& email) {
    for (const QVariant& object : objects) {
        if (WANAttendeeToken::fromVariant(object).email() == email) return true;
    }
    return false;
}

QList<zorvel::KVMInlineImageSource> EventEditorWidget::inlineResources() {
    // The organizer's own description shows its stored pictures, found as
    // the reader finds an event's (the calendar item is their host).
    QList<zorvel::KVMInlineImageSource> sources;
    const auto& c = *controller_;
    const auto& resolve = mailDetailSources().inlineImageSources;
    if (c.mode() != EventEditorController::OrganizerMode || !c.account() || c.inlineAttachments().isEmpty() || !resolve) {
        return sources;
    }
    for (const MailInlineImageSource& found : resolve(*c.account(), c.calendarItem().itemID(), QString(), c.inlineAttachments())) {
        sources.push_back({found.cid, found.src, found.download});
    }
    return sources;
}

void EventEditorWidget::webFrameHeightDidUpdate(double height) {
    qCInfo(lcEventEditor) << "webFrameHeightDidUpdate";
    controller_->webFrameHeightDidUpdate(height);
    refreshAreas();
}

void EventEditorWidget::didAddFileFromWebView(const std::shared_ptr<zorvel::WANAsset>& asset, bool) {
    if (!asset) return;
    EventFileAsset file;
    file.localPath = asset->localUrl();
    file.name = asset->resourceName();
    file.byteSize = asset->byteSize();
    file.embedded = asset->isEmbedded();
    if (file.embedded) {
        file.contentID = WANAttachmentViewModel::GenerateCIDFromURL(file.localPath);
    }
    controller_->didAddFileFromWebView(file);
    refreshAttachments();
}

void EventEditorWidget::didEnsureInlineImages(const QStringList& cids) { controller_->didEnsureInlineImages(cids); }

}  // namespace kvm
