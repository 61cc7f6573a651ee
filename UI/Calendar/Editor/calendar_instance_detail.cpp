/*
 * Builds the window that shows one occurrence of a calendar event. The window makes the detail
 * view, and on request a header above it, and assigns the event, the instance and the folder to
 * the detail view's fields; these must be set before the first show, which is when the view reads
 * them. The header names the organiser and shows one of three answers, and slides all three apart
 * when the pointer reaches its right part. A clicked answer is kept in `status_`, which decides
 * the button left showing once the pointer is gone.
 */
#include "UI/Calendar/Editor/calendar_instance_detail.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <utility>

#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Components/Common/kvm_avatar_views.h"

namespace kvm {

CalendarDescriptionBrowser::CalendarDescriptionBrowser(QWidget* parent) : QTextBrowser(parent) {
    // With both off, a clicked link neither loads in this browser nor opens outside it; the click
    // is only announced by the anchorClicked signal.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Relative references resolve among the program's own resources.
    document()->setBaseUrl(QUrl(QStringLiteral("qrc:/")));
}

QVariant CalendarDescriptionBrowser::loadResource(int type, const QUrl& name) {
    // A description comes from other people: it reads no file and no
    // address, only what the program carries.
    const QUrl url = document()->baseUrl().resolved(name);
    // Checked after resolving: "logo.png" has become "qrc:/logo.png" and passes, while an absolute
    // "https" or "file" address has kept its scheme and gets an empty answer.
    if (url.scheme() != QLatin1String("qrc")) return {};
    return QTextBrowser::loadResource(type, url);
}

KVMCalendarInstanceDetailViewController::KVMCalendarInstanceDetailViewController(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    subject_ = new QLineEdit(this);
    // Read-only rather than disabled, so the subject can still be selected and copied.
    subject_->setReadOnly(true);
    subject_->setFrame(false);
    subject_->setAccessibleName(localized(QStringLiteral("calendar.compose.subject.placeholder")));
    QFont big = subject_->font();
    big.setPixelSize(18);
    big.setBold(true);
    subject_->setFont(big);
    layout->addWidget(subject_);
    date_ = new QLabel(this);
    date_->setAccessibleName(localized(QStringLiteral("calendar.instance.date")));
    time_ = new QLabel(this);
    time_->setAccessibleName(localized(QStringLiteral("calendar.instance.time")));
    for (QLabel* label : {date_, time_}) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(date_);
    layout->addWidget(time_);
    // The operation bar: the three answers side by side as one segmented
    // control, with no actions of their own.
    operations_ = new QWidget(this);
    operations_->setObjectName(QStringLiteral("operationSegments"));
    operations_->setAccessibleName(localized(QStringLiteral("calendar.response.change")));
    auto* segments = new QHBoxLayout(operations_);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    const auto segment = [this, segments](const char* key) {
        auto* b = new QPushButton(localized(QString::fromLatin1(key)), operations_);
        b->setAccessibleName(b->text());
        b->setFixedHeight(26);
        segments->addWidget(b);
        return b;
    };
    accept_ = segment("calendar.response.accept");
    tentative_ = segment("calendar.response.tentative");
    decline_ = segment("calendar.response.decline");
    // Takes up the spare width, so the three segments stay together at the left.
    segments->addStretch();
    // Disabling the parent disables the three buttons in it too.
    operations_->setEnabled(false);
    layout->addWidget(operations_);
    body_ = new CalendarDescriptionBrowser(this);
    body_->setAccessibleName(localized(QStringLiteral("calendar.compose.description")));
    layout->addWidget(body_, 1);
}

void KVMCalendarInstanceDetailViewController::showEvent(QShowEvent* shown) {
    QWidget::showEvent(shown);
    // exchange sets the flag and answers its old value: the first show goes on to load, later ones
    // return here, so fields assigned after that do not reach the widgets.
    if (std::exchange(loaded_, true)) return;
    setupData();
}

void KVMCalendarInstanceDetailViewController::setupData() {
    subject_->setText(event.isNull() ? QString() : event.subject());
    // setText leaves the cursor at the end, which would scroll a long subject to its tail; at 0
    // its beginning shows.
    subject_->setCursorPosition(0);
    body_->setHtml(event.isNull() ? QString() : event.body());
    // The occurrence's own times, not the series' first.
    const qint64 startSecs = instance.isNull() ? 0 : instance.startTime();
    const qint64 endSecs = instance.isNull() ? 0 : instance.endTime();
    const QDateTime start = QDateTime::fromSecsSinceEpoch(startSecs).toLocalTime();
    const QDateTime end = QDateTime::fromSecsSinceEpoch(endSecs).toLocalTime();
    // The day is taken from the start alone: an occurrence from 23:00 to 01:00 shows its first day
    // and "23:00:00 - 01:00:00".
    date_->setText(start.toString(QStringLiteral("yyyy-MM-dd")));
    time_->setText(QStringLiteral("%1 - %2").arg(start.toString(QStringLiteral("HH:mm:ss")),
                                                 end.toString(QStringLiteral("HH:mm:ss"))));
}

KVMCalendarInstanceHeaderView::KVMCalendarInstanceHeaderView(QWidget* parent) : QWidget(parent) {
    // Moves must arrive with no mouse button pressed, as pointerAt decides from them when to
    // expand.
    setMouseTracking(true);
    setFixedHeight(56);
    setAccessibleName(localized(QStringLiteral("calendar.instance.invitation")));
    avatar_ = new QToolButton(this);
    avatar_->setAutoRaise(true);
    avatar_->setFixedSize(32, 32);
    avatar_->setIconSize(QSize(32, 32));
    avatar_->setAccessibleName(localized(QStringLiteral("calendar.detail.organizer")));
    from_ = new QLabel(this);
    QPalette palette = from_->palette();
    palette.setColor(QPalette::WindowText, QColor(30, 47, 76));
    from_->setPalette(palette);
    QFont bold = from_->font();
    bold.setPixelSize(14);
    bold.setBold(true);
    from_->setFont(bold);
    const auto button = [this](const char* key, qint64 status) {
        auto* b = new QPushButton(localized(QString::fromLatin1(key)), this);
        b->setAccessibleName(b->text());
        b->setFixedSize(72, 26);
        // A push button ignores the moves it has no use for, and they go on to its parent; with
        // tracking on, the header keeps following the pointer over the buttons as well.
        b->setMouseTracking(true);
        // All three buttons stay in view after the click; pointerLeft then collapses the header to
        // the answer just chosen.
        connect(b, &QPushButton::clicked, this, [this, status] { status_ = status; });
        return b;
    };
    // The status numbers do not follow the order of the buttons: accept is 1, decline 2 and
    // tentative 3. refreshView relies on the same numbers.
    accept_ = button("calendar.response.accept", 1);
    tentative_ = button("calendar.response.tentative", 3);
    decline_ = button("calendar.response.decline", 2);
    slide_ = new QVariantAnimation(this);
    slide_->setDuration(200);
    // Both offsets travel in one point, x for accept and y for tentative, so a single animation
    // moves the two buttons in step.
    connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const QPointF offsets = value.toPointF();
        acceptOffset_ = int(offsets.x());
        tentativeOffset_ = int(offsets.y());
        placeButtons();
    });
    refreshView();
}

QAbstractButton* KVMCalendarInstanceHeaderView::acceptButton() const { return accept_; }
QAbstractButton* KVMCalendarInstanceHeaderView::tentativeButton() const { return tentative_; }
QAbstractButton* KVMCalendarInstanceHeaderView::declineButton() const { return decline_; }

void KVMCalendarInstanceHeaderView::setupWithEmail(const QString& email, const QString& name, qint64 status) {
    avatar::wan_setImageWithEmail(avatar_, email, name);
    // The texts trimmed: "的邀请" also ends the series question, whose
    // English needs the space before it; the name stands as given.
    from_->setText(QStringLiteral("%1 %2 %3")
                       .arg(localized(QStringLiteral("来自")).trimmed(), name,
                            localized(QStringLiteral("的邀请")).trimmed()));
    status_ = status;
    refreshView();
}

void KVMCalendarInstanceHeaderView::refreshView() {
    // Exactly one answer shows while the header is collapsed.
    accept_->setVisible(status_ == 1);
    decline_->setVisible(status_ == 2);
    // Any number other than 1 and 2 falls to tentative, not just 3, so a button is left whatever
    // the status.
    tentative_->setVisible(status_ != 1 && status_ != 2);
}

// Expands when x, in the header's coordinates, lies in the strip at the right, both ends included.
// Nothing collapses here: a pointer that moves left out of the strip leaves the buttons open until
// it leaves the header.
void KVMCalendarInstanceHeaderView::pointerAt(int x) {
    if (x < width() - kRightStrip || x > width()) return;
    expanded_ = true;
    // Made visible before the slide starts. Decline was created last and so lies on top, and the
    // other two come out from behind it.
    for (QPushButton* b : {accept_, tentative_, decline_}) b->setVisible(true);
    slideTo(96, 56);
}

void KVMCalendarInstanceHeaderView::pointerLeft() {
    expanded_ = false;
    // Two buttons are hidden at once, so the slide back is seen only on the one that stays.
    refreshView();
    slideTo(kCollapsedOffset, kCollapsedOffset);
}

void KVMCalendarInstanceHeaderView::slideTo(int accept, int tentative) {
    slide_->stop();
    // Starts from where the buttons stand now, so a pointer that turns back in mid-slide reverses
    // them without a jump.
    slide_->setStartValue(QPointF(acceptOffset_, tentativeOffset_));
    slide_->setEndValue(QPointF(accept, tentative));
    slide_->start();
}

void KVMCalendarInstanceHeaderView::placeButtons() {
    // The decline button sits at the right edge; expanded, the tentative
    // and accept buttons stand one and two buttons further left; collapsed,
    // all three share the decline button's place. The buttons are twice as
    // wide as the offsets count.
    const int y = (height() - decline_->height()) / 2;
    const int right = width() - 16 - decline_->width();
    decline_->move(right, y);
    // The expanded offsets 96 and 56 differ by 40, doubled 80: a button's 72 and a gap of 8
    // between accept and tentative.
    tentative_->move(right - (tentativeOffset_ - kCollapsedOffset) * 2, y);
    accept_->move(right - (acceptOffset_ - kCollapsedOffset) * 2, y);
    avatar_->move(16, (height() - avatar_->height()) / 2);
    // right() is the last pixel inside the avatar, 16 + 32 - 1 = 47, so the name starts at 57.
    const int left = avatar_->geometry().right() + 10;
    // Keeps 3 * (72 + 8) = 240 free for the expanded buttons even while collapsed, so the name
    // keeps its width as they slide. A header 520 wide leaves it 520 - 57 - 16 - 240 = 207; a very
    // narrow one gives 0, not a negative width.
    from_->setGeometry(left, 0, qMax(0, width() - left - 16 - 3 * (decline_->width() + 8)), height());
}

void KVMCalendarInstanceHeaderView::mouseMoveEvent(QMouseEvent* event) {
    pointerAt(int(event->position().x()));
    QWidget::mouseMoveEvent(event);
}

void KVMCalendarInstanceHeaderView::enterEvent(QEnterEvent* event) {
    pointerAt(int(event->position().x()));
    QWidget::enterEvent(event);
}

void KVMCalendarInstanceHeaderView::leaveEvent(QEvent* event) {
    pointerLeft();
    QWidget::leaveEvent(event);
}

void KVMCalendarInstanceHeaderView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every place is worked out from the width and height, so a resize must place the buttons
    // again. The first placement comes from here too, as the constructor makes none.
    placeButtons();
}

void KVMCalendarInstanceHeaderView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
}

KVMCalendarInstanceDetailWindow::KVMCalendarInstanceDetailWindow(const WANCalendarEvent& event,
                                                                 const WANCalendarInstance& instance,
                                                                 const WANFolder& folder, bool header, qint64 status)
    : QWidget(nullptr, Qt::Window) {
    // Closing deletes the window and its child views, so it must be created with new, and a plain
    // pointer to it is void after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(event.isNull() || event.subject().isEmpty() ? localized(QStringLiteral("calendar.instance.title"))
                                                               : event.subject());
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (header) {
        header_ = new KVMCalendarInstanceHeaderView(this);
        // An organiser without a name is named by the address.
        const QString name = event.organizerName().isEmpty() ? event.organizerEmail() : event.organizerName();
        header_->setupWithEmail(event.organizerEmail(), name, status);
        layout->addWidget(header_);
    }
    detail_ = new KVMCalendarInstanceDetailViewController(this);
    // Assigning after construction is early enough: the detail view cannot be shown before this
    // window is, and that comes after this constructor.
    detail_->event = event;
    detail_->instance = instance;
    detail_->folder = folder;
    layout->addWidget(detail_, 1);
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
    resize(520, 460);
}

}  // namespace kvm
