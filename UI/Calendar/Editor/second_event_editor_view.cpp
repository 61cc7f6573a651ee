/*
 * Builds the event form around a SecondEventEditor and serves as the delegate of its attendee
 * token field. The constructor creates the widgets, sets what the mode shows or locks, and then
 * fills in the event's data, in that order because each step uses the widgets of the first. Text
 * edits, token changes and button clicks go straight to the editor, which decides what is sent and
 * asks for closing through onClose. The description is a read-only reader for an invitation and a
 * text edit otherwise, and its reported height passes through the editor's limits before it is
 * applied.
 */
#include "UI/Calendar/Editor/second_event_editor_view.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_popup_button.h"
#include "UI/Calendar/Editor/event_date_view.h"
#include "UI/Calendar/Editor/event_description_reader.h"
#include "UI/Calendar/Editor/event_editor_view.h"
#include "UI/Components/Common/MTTokenField/mt_token_field.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/kvm_view_kinds.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_mail_reader_view.h"
#include "UI/Mail/Session/folder_display_rules.h"

namespace kvm {

namespace {

// The codes SecondEventEditor::respond takes. It refuses values outside 1 to 3 and closes the host
// on 2, so these must stay in step with it.
constexpr int kStatusAccepted = 1;
constexpr int kStatusDeclined = 2;
constexpr int kStatusTentative = 3;

// QColor::name() gives #rrggbb, so any alpha in the colours passed here is lost.
QString buttonStyle(const QColor& text, const QColor& border, const QColor& highlight, const QColor& highlightText) {
    return QStringLiteral("QPushButton{font-size:12px;color:%1;border:1px solid %2;border-radius:4px;padding:0px;"
                          "background:white;}QPushButton:pressed{background:%3;color:%4;}")
        .arg(text.name(), border.name(), highlight.name(), highlightText.name());
}

QImage swatch(const QColor& color) {
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

}  // namespace

// Takes ownership of the editor, which must not be null. The completion source gets the account
// only when the editor has one.
KVMCalendarComposeViewController::KVMCalendarComposeViewController(std::unique_ptr<SecondEventEditor> editor,
                                                                   QWidget* parent,
                                                                   std::shared_ptr<AttendeeSearchSeams> searches)
    : QWidget(parent), editor_(std::move(editor)),
      completion_(std::make_unique<WANAttendeeCompletionFromContacts>(std::move(searches))) {
    setAccessibleName(QStringLiteral("Event"));
    if (editor_->account()) completion_->setAccount(*editor_->account());
    completion_->setDelegate(this);
    // paintEvent fills just a rounded rectangle; as a top-level window, the area outside its
    // corners would otherwise not be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    editor_->onClose = [this] { close(); };
    setupUI();
    setupUIStatus();
    setupUIData();
}

KVMCalendarComposeViewController::~KVMCalendarComposeViewController() {
    // The editor may outlast this body, as a member destroyed after it, so its way back into the
    // view is cut first.
    editor_->onClose = nullptr;
    // The completion source is a member and dies before the child widgets do, so the token field
    // must not keep its pointer to it.
    tokens_->completionSource = nullptr;
    // The description's page goes first: a page torn down while it loads
    // still reports its height.
    if (reader_) {
        disconnect(reader_, nullptr, this, nullptr);
        delete reader_;
        reader_ = nullptr;
    }
    if (tokenMenu_) delete tokenMenu_.data();
}

void KVMCalendarComposeViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(path, Qt::white);
}

void KVMCalendarComposeViewController::setupUI() {
    const auto& ui = KVMUIConfiguration::shared();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(16, 36, 16, 16);
    column_->setSpacing(8);

    topSeperator_ = new KVMBrokenLineSeperator(this);
    topSeperator_->setStyle(5);
    topSeperator_->setFixedHeight(1);
    column_->addWidget(topSeperator_);
    auto* owner = new QHBoxLayout;
    ownerAvatar_ = new QLabel(this);
    ownerAvatar_->setFixedSize(32, 32);
    ownerAvatar_->setAccessibleName(QStringLiteral("Organizer"));
    desc_ = new QLabel(this);
    ui.formatTextField(desc_, 13);
    owner->addWidget(ownerAvatar_);
    owner->addWidget(desc_, 1);
    column_->addLayout(owner);

    title_ = new QLineEdit(this);
    title_->setAccessibleName(QStringLiteral("Subject"));
    title_->setPlaceholderText(localized("calendar.compose.subject.placeholder"));
    title_->setFrame(false);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::Text, ui.t3Color());
    title_->setPalette(titlePalette);
    location_ = new QLineEdit(this);
    location_->setAccessibleName(QStringLiteral("Location"));
    location_->setPlaceholderText(localized("calendar.compose.location.placeholder"));
    location_->setFrame(false);
    location_->setFont(ui.r14Font());
    location_->setPalette(titlePalette);
    column_->addWidget(title_);
    column_->addWidget(location_);
    // textEdited fires for typing but not for setText, so filling the fields in setupUIData writes
    // nothing back to the editor.
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_->setSubject(text); });
    connect(location_, &QLineEdit::textEdited, this, [this](const QString& text) { editor_->setLocation(text); });

    auto* attendees = new QHBoxLayout;
    attendeeRow_ = attendees;
    recipientLabel_ = new QLabel(localized("calendar.compose.attendees"), this);
    ui.formatTextField(recipientLabel_, 13);
    tokens_ = new MTTokenField(this);
    tokens_->setAccessibleName(QStringLiteral("Attendees"));
    tokens_->setDelegate(this);
    tokens_->setTokenFont(ui.r14Font());
    tokens_->setTitleMargin(QSizeF(12, 3));
    tokens_->setTokenPadding(QSizeF(8, 1));
    tokens_->setCornerRadius(12);
    // The field borrows this pointer; completion_ keeps ownership and the destructor clears it.
    tokens_->completionSource = completion_.get();
    tokens_->setMinimumHeight(30);
    // The field's placeholder, shown while it holds no token.
    placeholder_ = new QLabel(localized("calendar.compose.recipient.placeholder"), tokens_);
    // The label lies on top of the token field, so clicks have to pass through it for the field to
    // get focus.
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    placeholder_->setFont(ui.r14Font());
    placeholder_->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    // Starts where a token's title would, at the margin set above: 12 across and 3 down.
    placeholder_->move(int(tokens_->titleMargin().width()), int(tokens_->titleMargin().height()));
    tokens_->setToolTip(placeholder_->text());
    // Focus changes reach eventFilter, which decides again whether the placeholder shows.
    tokens_->installEventFilter(this);
    attendees->addWidget(recipientLabel_);
    attendees->addWidget(tokens_, 1);
    column_->addLayout(attendees);
    seperator_ = new KVMBrokenLineSeperator(this);
    seperator_->setStyle(5);
    seperator_->setFixedHeight(1);
    column_->addWidget(seperator_);

    dateView_ = new EventDateView(editor_->dateModel(), this);
    dateView_->setAccessibleName(QStringLiteral("When"));
    // The date block expands with no text field still editing.
    dateView_->shouldExpand = [this] {
        // Focus is taken away only from a widget inside this view; a field in another window keeps
        // it.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
    };
    column_->addWidget(dateView_);
    // Editing a text field folds the date block again.
    for (QLineEdit* field : {title_, location_}) field->installEventFilter(this);

    // Exactly one of reader_ and body_ is created here. The rest of the class tells the cases
    // apart by testing which pointer is set, so a new mode must also create one of them.
    if (editor_->mode() == SecondEventEditor::AttendeeMode) {
        // Written by whoever sent the invitation: shown as the reader shows
        // a mail.
        reader_ = makeEventDescriptionReader(this);
        reader_->setFixedHeight(50);
        column_->addWidget(reader_);
        connect(reader_, &zorvel::KVMMailReaderView::frameLoaded, this, [this](double height) {
            // A height of 0 or less is ignored, so the reader keeps its last height.
            if (height > 0) webFrameHeightDidUpdate(height);
        });
    } else {
        body_ = new QTextEdit(this);
        body_->setAccessibleName(QStringLiteral("Description"));
        body_->setFixedHeight(50);
        column_->addWidget(body_);
        // Each change of the text measures the document again, so the box grows and shrinks with
        // its content within the editor's limits.
        connect(body_->document(), &QTextDocument::contentsChanged, this, [this] {
            webFrameHeightDidUpdate(body_->document()->size().height());
        });
    }

    auto* foot = new QHBoxLayout;
    folder_ = new QComboBox(this);
    folder_->setAccessibleName(QStringLiteral("Calendar"));
    // The box only displays the event's folder; the user can't pick another.
    folder_->setEnabled(false);
    addAttachment_ = new QPushButton(localized("calendar.compose.addAttachment"), this);
    addAttachment_->setStyleSheet(buttonStyle(QColor(99, 99, 99), QColor(221, 221, 221), ui.t10Color(), QColor(99, 99, 99)));
    connect(addAttachment_, &QPushButton::clicked, this, &KVMCalendarComposeViewController::addAttachment);
    foot->addWidget(folder_);
    foot->addWidget(addAttachment_);
    foot->addStretch(1);

    // The three answer buttons share one style, which turns blue with white text while pressed.
    const QString answer = buttonStyle(QColor(99, 99, 99), QColor(221, 221, 221), QColor(58, 145, 252), Qt::white);
    accept_ = new QPushButton(localized("calendar.response.popup.accept"), this);
    tentative_ = new QPushButton(localized("calendar.response.popup.tentative"), this);
    decline_ = new QPushButton(localized("calendar.response.popup.decline"), this);
    for (QPushButton* button : {accept_, tentative_, decline_}) {
        button->setStyleSheet(answer);
        foot->addWidget(button);
    }
    connect(accept_, &QPushButton::clicked, this, [this] { editor_->respond(kStatusAccepted); });
    connect(tentative_, &QPushButton::clicked, this, [this] { editor_->respond(kStatusTentative); });
    connect(decline_, &QPushButton::clicked, this, [this] { editor_->respond(kStatusDeclined); });

    auto* changeResponse = new KVMPopUpButton(this);
    // A pop-up that shows as a pull-down.
    changeResponse->forcePulldown = true;
    changeResponse_ = changeResponse;
    changeResponse_->setAccessibleName(QStringLiteral("Your answer"));
    foot->addWidget(changeResponse_);
    // activated comes from the user's choice alone, so setCurrentIndex in setupChangeResponseBtn
    // sends no answer.
    connect(changeResponse_, &QComboBox::activated, this, [this](int index) {
        // The positions follow the order of the choices in setupChangeResponseBtn, which differs
        // from the order of the codes: index 1 sends 3 (tentative) and index 2 sends 2 (declined).
        // Change both tables together.
        static const int byIndex[] = {kStatusAccepted, kStatusTentative, kStatusDeclined};
        if (index >= 0 && index < 3) editor_->respond(byIndex[index]);
    });

    send_ = new QPushButton(localized("calendar.compose.send"), this);
    send_->setFont(ui.r12Font());
    send_->setStyleSheet(QStringLiteral("QPushButton{color:%1;border:1px solid #dddddd;border-radius:4px;"
                                        "padding:4px 2px 4px 2px;background:white;}"
                                        "QPushButton:hover{background:%2;color:white;}"
                                        "QPushButton:pressed{background:#fafafa;}")
                             .arg(ui.t9Color().name(), ui.t5Color().name()));
    // body_ is null for an invitation, where the button is hidden and the editor's send returns
    // early as well.
    connect(send_, &QPushButton::clicked, this, [this] { editor_->send(body_ ? body_->toHtml() : QString()); });
    foot->addWidget(send_);
    column_->addLayout(foot);
}

// Applies the mode to widgets that already exist. An invitation locks the fields and shows its
// organizer; the other modes show the send and attachment buttons instead.
void KVMCalendarComposeViewController::setupUIStatus() {
    const auto mode = editor_->mode();
    const bool attendee = mode == SecondEventEditor::AttendeeMode;
    // For an invitation either the three answer buttons or the pop-up shows, never both; in the
    // other modes neither does, since this is then false.
    const bool answered = attendee && editor_->answered();
    title_->setReadOnly(attendee);
    location_->setReadOnly(attendee);
    dateView_->setEditable(!attendee);
    for (QPushButton* button : {accept_, tentative_, decline_}) button->setVisible(attendee && !answered);
    changeResponse_->setVisible(answered);
    send_->setVisible(!attendee);
    addAttachment_->setVisible(!attendee);
    if (mode == SecondEventEditor::OrganizerMode) send_->setText(localized("更新"));
    ownerAvatar_->setVisible(attendee);
    desc_->setVisible(attendee);
    topSeperator_->setVisible(attendee);
    const bool withAttendees = !editor_->tokens().isEmpty();
    // The larger top margin goes with the new event, whose organizer row and top line are hidden.
    column_->setContentsMargins(16, mode == SecondEventEditor::CreateMode ? 36 : 25, 16, 16);
    // The field's distance from its caption: less beside an invitation's
    // tokens, which carry their answer pictures.
    attendeeRow_->setSpacing(attendee && withAttendees ? 4 : 16);
    // 448 is the scroll area's width of 480 less the two side margins of 16.
    if (mode != SecondEventEditor::CreateMode) tokens_->setPreferredMaxWidth(448);
    // An invitation's attendees are only shown: the field is disabled and not editable, and its
    // tokens get a style and padding of their own.
    if (attendee) {
        tokens_->setEnabled(false);
        tokens_->editable = false;
        tokens_->setTokenStyle(3);
        tokens_->setTokenPadding(QSizeF(1, 1));
        if (!withAttendees) {
            placeholder_->setText(localized("calendar.compose.norecipient.placeholder"));
            tokens_->setToolTip(placeholder_->text());
        }
    }
    // No layout manages the label, so it has to be resized by hand once its final text is set.
    placeholder_->adjustSize();
    if (answered) setupChangeResponseBtn();
}

// Fills the pop-up with the three answers and selects the current one. It clears the list first,
// so another call does not double the entries.
void KVMCalendarComposeViewController::setupChangeResponseBtn() {
    changeResponse_->clear();
    struct Choice {
        const char* key;
        const char* image;
        int status;
    };
    // The order here must match byIndex in setupUI, which turns the chosen position back into a
    // code.
    static const Choice choices[] = {{"calendar.response.popup.accept", "Calendar_accept_16", kStatusAccepted},
                                     {"calendar.response.popup.tentative", "Calendar_undetermined_16", kStatusTentative},
                                     {"calendar.response.popup.decline", "Calendar_refuse_16", kStatusDeclined}};
    for (const Choice& c : choices) {
        changeResponse_->addItem(QIcon(QStringLiteral(":/calendar/%1.png").arg(QLatin1String(c.image))),
                                 localized(QLatin1String(c.key)), c.status);
    }
    const int current = editor_->currentResponse();
    // Turns the code into a position: 1 gives 0, 3 gives 1, 2 gives 2. Anything else gives -1,
    // which selects no entry.
    changeResponse_->setCurrentIndex(current == kStatusAccepted ? 0 : current == kStatusTentative ? 1
                                                                : current == kStatusDeclined  ? 2
                                                                                              : -1);
}

// Copies the editor's data into the widgets. resetData runs it again, so whatever it adds to a
// list has to be cleared first.
void KVMCalendarComposeViewController::setupUIData() {
    const WANFolder& folder = editor_->folder();
    folder_->clear();
    // The entry has no text, just a colour square; a null folder asks for the colour of id 0.
    folder_->addItem(QIcon(QPixmap::fromImage(swatch(mailsession::FolderColorCache::shared().bkColorForFolderRID(
                         folder.isNull() ? 0 : folder.rid())))),
                     QString(), QVariant::fromValue(folder));
    // A new event has nothing to load, so the subject, location and attendees are left alone.
    // body_ exists here because create mode never makes a reader.
    if (editor_->mode() == SecondEventEditor::CreateMode) {
        dateView_->refresh();
        body_->setHtml(QStringLiteral("<br>"));
        return;
    }
    const WANCalendarEvent& event = editor_->calendarEvent();
    // The reader's model is kept in a member along with the reader; in organizer mode the stored
    // HTML goes into the text edit.
    if (reader_) readerModel_ = showEventDescription(reader_, event, editor_->calendarItem().itemID(), editor_->account());
    else body_->setHtml(event.body());
    if (!event.organizerEmail().isEmpty()) {
        avatar::setImageWithEmail(ownerAvatar_, event.organizerEmail(), event.organizerName());
        desc_->setText(localized("calendar.detail.desc.fmt").arg(event.organizerName()));
    } else {
        desc_->clear();
    }
    title_->setText(event.subject());
    // The text for an empty location is display only. setText does not emit textEdited, so the
    // editor's own location stays empty.
    location_->setText(event.location().isEmpty() ? localized("calendar.detail.location.empty") : event.location());
    QVariantList shown;
    for (const auto& token : editor_->tokens()) shown.push_back(token.toVariant());
    // The tokens come from the editor, which built them from the event's attendees in
    // loadExisting.
    tokens_->setTokenArray(shown);
    showPlaceholderWhileEmpty();
    dateView_->refresh();
}

// The placeholder shows only while the field has no token and is not being edited. It reads the
// field's present state, so callers that react to a change still in progress defer it.
void KVMCalendarComposeViewController::showPlaceholderWhileEmpty() {
    placeholder_->setVisible(tokens_->tokenArray().isEmpty() && !tokens_->isEditing());
}

bool KVMCalendarComposeViewController::eventFilter(QObject* watched, QEvent* event) {
    // Beginning to edit a text field folds the date block.
    if (event->type() == QEvent::FocusIn && (watched == title_ || watched == location_)) dateView_->setViewMode(0);
    // The filter runs before the field itself handles the focus event. The zero timer puts the
    // check after that, when isEditing() can reflect the change.
    if (watched == tokens_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        QTimer::singleShot(0, this, [this] { showPlaceholderWhileEmpty(); });
    // Nothing is swallowed here: the watched fields still get their focus events.
    return QWidget::eventFilter(watched, event);
}

void KVMCalendarComposeViewController::resetData() { setupUIData(); }

// Wraps the view once and returns the same scroll area on later calls. The area is made without a
// parent, so the caller has to give it an owner.
QScrollArea* KVMCalendarComposeViewController::wrappedScrollView() {
    if (wrapped_) return wrapped_;
    // Lifts the 50 to 150 limit, since a long description can now scroll. The description's height
    // changes only with the next height report.
    editor_->wrapInScrollView();
    auto* scroll = new QScrollArea;
    scroll->resize(480, 380);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the form follow the width of the scroll area, which shows no horizontal bar.
    scroll->setWidgetResizable(true);
    // QScrollArea takes ownership of its widget, so from here on deleting the area deletes this
    // view.
    scroll->setWidget(this);
    wrapped_ = scroll;
    return scroll;
}

// Passes the height through the editor and reads the limited value back. A report of 200 gives 150
// before wrapping and 200 after it; fractions are cut, so 72.8 gives 72.
void KVMCalendarComposeViewController::webFrameHeightDidUpdate(double height) {
    editor_->webFrameHeightDidUpdate(height);
    if (reader_) reader_->setFixedHeight(int(editor_->bodyHeight()));
    else body_->setFixedHeight(int(editor_->bodyHeight()));
}

// Closes the window that holds the view, which matters when it sits inside a scroll area or
// another host. As a top-level widget it is its own window, and the qualified call to
// QWidget::close keeps this method from calling itself.
void KVMCalendarComposeViewController::close() {
    if (QWidget* host = window(); host && host != this) {
        host->close();
    } else {
        QWidget::close();
    }
}

// Null until addAttachment has run for the first time.
QFileDialog* KVMCalendarComposeViewController::chooseFilePanel() const { return chooseFilePanel_.data(); }

void KVMCalendarComposeViewController::addAttachment() {
    // A sheet on the editor's window, made once and kept. Turning files into
    // attachments is not settled for this editor: the choice is taken and
    // nothing is added.
    if (!chooseFilePanel_) {
        // The dialog's parent is the window the view is in at the first call, and that window owns
        // it.
        chooseFilePanel_ = new QFileDialog(window());
        chooseFilePanel_->setWindowModality(Qt::WindowModal);
        chooseFilePanel_->setFileMode(QFileDialog::ExistingFiles);
        chooseFilePanel_->setLabelText(QFileDialog::Accept, localized("choose files as attachments"));
    }
    // open() returns at once; window modality blocks only the editor's window while the dialog is
    // up.
    chooseFilePanel_->open();
}

// An object that holds no token gives an empty string, not an empty optional.
std::optional<QString> KVMCalendarComposeViewController::displayStringForRepresentedObject(MTTokenFieldTokens&,
                                                                                          const QVariant& object) {
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    return token.isNull() ? QString() : token.name();
}

std::optional<QString> KVMCalendarComposeViewController::valueStringForRepresentedObject(MTTokenFieldTokens& t,
                                                                                        const QVariant& object) {
    return displayStringForRepresentedObject(t, object);
}

// Typed text serves as both address and name. It is not checked here; the editor's shouldAddTokens
// drops a token that is not valid.
std::optional<QVariant> KVMCalendarComposeViewController::representedObjectForEditingString(MTTokenFieldTokens&,
                                                                                           const QString& text) {
    return WANAttendeeToken::GenerateAttendeeToken(text, text).toVariant();
}

std::optional<QColor> KVMCalendarComposeViewController::colorForToken(MTTokenFieldTokens&, const QVariant&) {
    return QColor(240, 247, 255);
}

std::optional<QColor> KVMCalendarComposeViewController::titleColorForToken(MTTokenFieldTokens&, const QVariant&) {
    return QColor(60, 59, 79);
}

// Picks the answer picture beside an attendee. Accepted (1) and declined (2) have their own;
// everything else, such as tentative (3) or an address the editor has no answer for (0), gets the
// suspended one. A new event has no answers yet, so its tokens get an empty image.
std::optional<QImage> KVMCalendarComposeViewController::attachImageForToken(MTTokenFieldTokens&, const QVariant& object) {
    if (editor_->mode() == SecondEventEditor::CreateMode) return QImage();
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    const int status = token.isNull() ? 0 : editor_->statusOf(token.email());
    using Icon = EventEditorController::StatusIcon;
    return attendeeStatusImage(status == kStatusDeclined ? Icon::Refuse : status == kStatusAccepted ? Icon::Accept
                                                                                                   : Icon::Suspend);
}

// The editor filters the proposal and records what it keeps, so its list holds the attendees that
// send writes. The position argument is not used.
std::optional<QVariantList> KVMCalendarComposeViewController::shouldAddTokens(MTTokenFieldTokens&,
                                                                             const QVariantList& tokens, int) {
    const QVariantList kept = editor_->shouldAddTokens(tokens);
    // If every token was refused, the placeholder stays as it was.
    if (!kept.isEmpty()) placeholder_->hide();
    return kept;
}

bool KVMCalendarComposeViewController::didRemoveTokens(MTTokenFieldTokens&, const QVariantList& tokens) {
    editor_->didRemoveTokens(tokens);
    // Waits until this call has returned, so the field's token list is read after the removal and
    // not in the middle of it.
    QTimer::singleShot(0, this, [this] { showPlaceholderWhileEmpty(); });
    return true;
}

// A contact without a name is shown by its address, as in loadExisting.
QVariant KVMCalendarComposeViewController::selectAnContactFromResults(const QString& email, const QString& name) {
    return WANAttendeeToken::GenerateAttendeeToken(email, name.isEmpty() ? email : name).toVariant();
}

bool KVMCalendarComposeViewController::isRepresentedObjectsExistedEmail(const QVariantList& objects,
                                                                        const QString& email) {
    for (const QVariant& object : objects) {
        const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
        // The comparison is exact, so addresses that differ in letter case count as different.
        // Objects that hold no token are skipped.
        if (!token.isNull() && token.email() == email) return true;
    }
    return false;
}

// Gives the menu for a token by its position, or null when the index is out of range.
QMenu* KVMCalendarComposeViewController::menuForTokenAt(int index) {
    const QVariantList& shown = tokens_->tokenArray();
    if (index < 0 || index >= shown.size()) return nullptr;
    MTTokenFieldTokens& t = tokens_->tokens();
    return menuForToken(t, shown[index], index).value_or(nullptr);
}

// Builds the context menu of one token. The previous menu is deleted first, so one exists at a
// time and a pointer returned earlier is no longer valid after this call.
std::optional<QMenu*> KVMCalendarComposeViewController::menuForToken(MTTokenFieldTokens&, const QVariant& object, int) {
    if (tokenMenu_) delete tokenMenu_.data();
    const WANAttendeeToken token = WANAttendeeToken::fromVariant(object);
    // The actions run after this method has returned, so the token is kept in a member for them to
    // read.
    if (!token.isNull()) attendeeOnMenu_ = token;
    auto* menu = new QMenu(QStringLiteral("Contextual Menu"), this);
    QAction* address = menu->addAction(token.isNull() ? QString() : token.email());
    // The address heads the menu as a ticked entry with no action attached.
    address->setCheckable(true);
    address->setChecked(true);
    menu->addSeparator();
    // The keys are the zh-Hans texts "拷贝地址" and "添加到通讯录", looked up
    // as every text of the interface is: the English and zh-Hant interfaces
    // show no zh-Hans text of their own.
    menu->addAction(localized("拷贝地址"), this, [this] {
        auto* data = new QMimeData;
        data->setText(attendeeOnMenu_.email());
        QApplication::clipboard()->clear();
        // The clipboard takes ownership of the data, so it must not be deleted here.
        QApplication::clipboard()->setMimeData(data);
    });
    menu->addSeparator();
    menu->addAction(localized("添加到通讯录"), this, [this] {
        // Adding a contact needs an account to put it in; without one the entry does nothing.
        if (const auto& account = editor_->account())
            editor_->services().addContactToDefaultFolder(attendeeOnMenu_.name(), attendeeOnMenu_.email(), *account);
    });
    tokenMenu_ = menu;
    return menu;
}

}  // namespace kvm
