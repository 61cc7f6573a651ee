/*
 * Shows one week as a header of days, a strip of all-day bars and a scrolling grid of 24 hours,
 * and turns mouse and keys into selecting, opening, creating, deleting and forwarding. A date
 * change goes through the controller's reload, which reads the week's occurrences and their
 * events, splits them into all-day and timed, and hands both sets to the child widgets. The
 * children keep copies for painting and hit testing and pass input back, the grid by direct calls
 * and the strip through handlers. Layout frames are measured from the bottom up, so painting and
 * hit testing both flip y. A selection counts only while its stamp equals the controller's
 * generation, which every reload raises. The strip class also paints the week rows of the month
 * view, depending on its options.
 */
#include "UI/Calendar/Grid/week_view.h"

#include <algorithm>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Calendar/Grid/calendar_bar_painter.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace calendarui {
namespace {

// The week's colours and fonts are the UI configuration's.
QColor weekendBk() { return KVMUIConfiguration::shared().calendarWeekendBkColor(); }
QColor separator() { return KVMUIConfiguration::shared().tableRowSeperatorColor(); }
QColor t3() { return KVMUIConfiguration::shared().t3Color(); }
QColor t2() { return KVMUIConfiguration::shared().t2Color(); }
QFont labelFont() { return KVMUIConfiguration::shared().r14Font(); }
// The alpha comes to 20 of 255 (0.08 * 255 = 20.4, cut to an integer), so lines and boxes painted
// over the tint stay readable.
const QColor kTodayTint(58, 145, 252, int(0.08 * 255));
// The platform's red (Qt's palettes have none): the current time.
const QColor kSystemRed(255, 59, 48);

// Keeps the order of the list: frames and bars refer to occurrences by position, so item n of a
// layout must be entry n of the list it was built from.
std::vector<LayoutItem> itemsOf(const QList<WANCalendarInstance>& list) {
    std::vector<LayoutItem> items;
    items.reserve(size_t(list.size()));
    for (const auto& i : list) items.push_back({i.startTime(), i.endTime(), i.rid()});
    return items;
}

}  // namespace

// Day 0 is Sunday and 7 wraps round to Sunday again. The day must not be negative, since the
// remainder would then index before the array.
QString weekdayName(int day) {
    static const char* keys[] = {"calendar.list.common.sunday",   "calendar.list.common.monday", "calendar.list.common.tuesday",
                                 "calendar.list.common.wednesday", "calendar.list.common.thursday",
                                 "calendar.list.common.friday",   "calendar.list.common.saturday"};
    return kvm::localized(QString::fromLatin1(keys[day % 7]));
}

// --- controller ---------------------------------------------------------------

KVMCalendarWeeklyViewController::KVMCalendarWeeklyViewController(CalendarGridEnv env, const QDateTime& anchorDate,
                                                                 QWidget* parent)
    : QWidget(parent), env_(std::move(env)), weekStart_(startOfWeek(anchorDate)) {
    // Must come before the header is built, which receives this function, and before the first
    // question about the current time; calling an empty std::function throws.
    if (!env_.now) env_.now = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("calendarWeekView"));
    setAccessibleName(kvm::localized(QStringLiteral("calendar.list.weekView")));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new WeekHeaderView(env_.now, this);
    header_->setWeekStartDate(weekStart_);
    layout->addWidget(header_);
    WeekRowLayout::Options strip;
    // The strip leaves the same room on the left as the grid's time column, so that its seven
    // columns stand above the grid's.
    strip.leftMargin = kTimeColumnWidth;
    strip.preferredStyle = 1;
    WeekStripView::Handlers handlers;
    handlers.click = [this](const WANCalendarInstance& i, const WANCalendarEvent& e) { selectInstance(i, e); };
    handlers.doubleClick = [this](const WANCalendarInstance& i, const WANCalendarEvent& e) { openInstance(i, e); };
    handlers.rightClick = [this](const WANCalendarInstance& i, const WANCalendarEvent& e, const QPoint& at) {
        contextMenuFor(i, e, at);
    };
    handlers.clickSpace = [this] { deselectAllInstances(); };
    handlers.doubleClickSpace = [this](const QDateTime& day) { doubleClickSpace(day); };
    // In the week view a click on an overflow count only clears the selection; the hidden
    // occurrences passed in are not listed.
    handlers.showMore = [this](const QList<WANCalendarInstance>&, const QPoint&) { deselectAllInstances(); };
    handlers.isSelected = [this](quint64 rid) { return isSelected(rid); };
    handlers.folderColor = env_.folderColor;
    strip_ = new WeekStripView(strip, std::move(handlers), this);
    strip_->setObjectName(QStringLiteral("calendarAllDayStrip"));
    strip_->setAccessibleName(kvm::localized(QStringLiteral("calendar.week.allDay")));
    layout->addWidget(strip_);
    // The line between the all-day strip and the hours.
    lineView_ = new QWidget(this);
    lineView_->setObjectName(QStringLiteral("calendarWeekLine"));
    lineView_->setFixedHeight(1);
    lineView_->setAutoFillBackground(true);
    QPalette line = lineView_->palette();
    line.setColor(QPalette::Window, QColor(232, 236, 239));
    lineView_->setPalette(line);
    layout->addWidget(lineView_);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    grid_ = new WeekGridView(this);
    // Equal minimum and maximum heights pin the grid's height, while the resizable scroll area
    // still stretches its width to the viewport. Without them the 24 hours would be squeezed into
    // the visible part.
    grid_->setMinimumHeight(int(kRowHeight));
    grid_->setMaximumHeight(int(kRowHeight));
    scroll_->setWidget(grid_);
    // The frame is a child of the viewport and not of the grid, so it stays in place while the
    // grid scrolls beneath it. No layout sizes it; the event filter installed next does that.
    frame_ = new WeekFrameView(scroll_->viewport());
    scroll_->viewport()->installEventFilter(this);
    layout->addWidget(scroll_, 1);

    auto& bus = biz::NotificationBus::shared();
    // With this widget as the connection's context, the lambda is disconnected when the widget is
    // destroyed, although the bus lives on.
    connect(&bus, &biz::NotificationBus::postedWithInfo, this, [this](const QString& name, const QVariantMap& info) {
        if (name == QLatin1String(kViewDateChange)) onViewDateChanged(info);
        else if (name == QLatin1String(kFolderColorChange)) {
            grid_->update();
            strip_->update();
        } else if (name == QLatin1String("kSystemClockDidChange")) {
            onTimeUp();
        }
    });
    // Without an account or an instance provider the adapter is given no source here.
    if (env_.firstAccount && env_.instances) {
        if (auto account = env_.firstAccount()) adapter_.setSourceModel(env_.instances(*account));
    }
    adapter_.setView(this, [this] { refreshData(); });
    // The posted view date may lie in another week than the anchor date. In the same week
    // updateViewDate returns at once and loads nothing, so the expansion and the reload below are
    // still needed for the first fill.
    updateViewDate(KVMCalendarNotificationManager::sharedInstance().currentViewDate());
    expandCalendarForCurrentView();
    refreshData();
    scrollToShowDate(env_.now());
    scheduleUpdateAtNextMinute();
}

KVMCalendarWeeklyViewController::~KVMCalendarWeeklyViewController() = default;

bool KVMCalendarWeeklyViewController::isCurrentWeek() const { return startOfWeek(env_.now()) == weekStart_; }

// Any date of a week stands for that week. A date within the week already shown changes nothing,
// so scroll position and selection survive repeated posts; otherwise the week start is set first,
// because the expansion and the reload both read it.
void KVMCalendarWeeklyViewController::updateViewDate(const QDateTime& date) {
    const QDateTime week = startOfWeek(date);
    if (week == weekStart_) return;
    weekStart_ = week;
    header_->setWeekStartDate(week);
    expandCalendarForCurrentView();
    refreshData();
}

// Asks for the months of the week's first and last day. A week from 29 June to 5 July gives June
// and July; a week inside one month gives the same start twice, which the set keeps once.
void KVMCalendarWeeklyViewController::expandCalendarForCurrentView() {
    if (!env_.expandMonths || !env_.firstAccount) return;
    const auto account = env_.firstAccount();
    if (!account) return;
    QSet<qint64> months{startOfMonth(weekStart_).toSecsSinceEpoch()};
    months.insert(startOfMonth(weekStart_.addDays(6)).toSecsSinceEpoch());
    env_.expandMonths(months, *account);
}

// Rebuilds all that the week shows. Raising the generation first makes the present selection
// stale, and keepSelectionShown restamps it near the end, when the new lists and events are in
// place.
void KVMCalendarWeeklyViewController::refreshData() {
    ++refreshes_;
    ++generation_;
    // A week is exactly seven times 24 hours, also across a clock change.
    const qint64 a = weekStart_.toSecsSinceEpoch();
    const qint64 b = a + 604800;
    QList<WANCalendarInstance> week = adapter_.calendarInstancesInRange(a, b);
    // Cleared even when nothing is read afterwards, so that an empty week or a lost account leaves
    // no events of the week before. The system occurrences are merged after this read and before
    // the split below, which looks up each event in the cache.
    eventCache_.clear();
    if (env_.eventCache && env_.firstAccount && !week.isEmpty()) {
        if (const auto account = env_.firstAccount()) eventCache_ = env_.eventCache(week, *account);
    }
    // The system calendars' occurrences join the week read-only.
    system_.mergeInto(a, b, week, eventCache_);
    system_.ask(env_, a, b, this, [this] { refreshData(); });
    instances_.clear();
    allDay_.clear();
    for (const auto& instance : week) {
        // An occurrence whose event is not in the cache cannot be known as all-day, so it goes to
        // the timed list and still appears in the grid.
        const auto found = eventCache_.constFind(qint64(instance.eventRID()));
        if (found != eventCache_.constEnd() && found->isAllDayEvent()) allDay_.push_back(instance);
        else instances_.push_back(instance);
    }
    std::array<QList<WANCalendarInstance>, 7> days;
    for (int d = 0; d < 7; ++d) days[size_t(d)] = instancesForDay(weekStart_.addDays(d));
    grid_->setDays(days);
    // The strip shows only occurrences whose event is known.
    QList<WANCalendarInstance> known;
    for (const auto& i : allDay_)
        if (eventCache_.contains(qint64(i.eventRID()))) known.push_back(i);
    strip_->setInstances(weekStart_, known, eventCache_);
    strip_->updateGeometry();
    // Early enough for the painting, although grid and strip already have their data: they only
    // scheduled a repaint, and isSelected is asked when that runs.
    keepSelectionShown();
    updateAccessibleSummary();
}

void KVMCalendarWeeklyViewController::keepSelectionShown() {
    // A reload comes with every sync, often between a click and the key
    // that follows it: the selection follows its occurrence while the week
    // still shows it unchanged, and is gone otherwise.
    for (auto& s : selected_) {
        // The row id alone is not enough: the event id and both times must match too, so an
        // occurrence moved from 9:00 to 10:00 loses its selection.
        const auto same = [&s](const WANCalendarInstance& i) {
            return i.rid() == s.instanceRID && i.eventRID() == s.instance.eventRID() &&
                   i.startTime() == s.instance.startTime() && i.endTime() == s.instance.endTime();
        };
        const auto found = std::find_if(instances_.cbegin(), instances_.cend(), same);
        const auto allDay = std::find_if(allDay_.cbegin(), allDay_.cend(), same);
        const WANCalendarInstance* now = found != instances_.cend() ? &*found
                                         : allDay != allDay_.cend() ? &*allDay
                                                                    : nullptr;
        // The entry keeps its old generation and so counts as unselected. It is not erased, so a
        // later reload that shows the same occurrence again restamps it.
        if (!now) continue;
        s.instance = *now;
        s.event = eventCache_.value(qint64(now->eventRID()));
        s.generation = generation_;
    }
}

// Filters the timed occurrences by the 86400 seconds that begin at the given day's start. One that
// inRange accepts for two days is listed in both, and the grid then gives it a box in each column.
QList<WANCalendarInstance> KVMCalendarWeeklyViewController::instancesForDay(const QDateTime& day) const {
    const qint64 s = day.toSecsSinceEpoch();
    const qint64 e = s + 86400;
    QList<WANCalendarInstance> out;
    for (const auto& i : instances_)
        if (inRange(i.startTime(), i.endTime(), s, e)) out.push_back(i);
    return out;
}

void KVMCalendarWeeklyViewController::updateAccessibleSummary() {
    // What the week shows, for assistive tools (boxes are painted).
    QStringList shown;
    // An event that recurs within the week would be named once per occurrence; the duplicates are
    // dropped so that it is read out once.
    for (const auto& i : instances_ + allDay_) shown << subjectText(eventCache_.value(qint64(i.eventRID())));
    shown.removeDuplicates();
    grid_->setAccessibleDescription(shown.join(QStringLiteral("; ")));
}

double KVMCalendarWeeklyViewController::columnWidth() const { return (width() - kTimeColumnWidth) / 7.0; }

// Puts the time in the middle of the visible hours: 12:00 lies at half the grid's height, and half
// the viewport is taken off to get the top. Times too near midnight to be centred stop at the
// start, and the scroll bar keeps the value within its own range at the other end.
void KVMCalendarWeeklyViewController::scrollToShowDate(const QDateTime& date) {
    const QTime t = date.toLocalTime().time();
    const double h = kRowHeight;
    const double v = scroll_->viewport()->height();
    const double p = (t.hour() * 60 + t.minute()) * h / 1440.0;
    double y = std::max(0.0, p - v / 2);
    if (h < v / 2 + y) y = h - v / 2;
    scroll_->verticalScrollBar()->setValue(int(y));
}

// A null rectangle means that the current time is not in the week shown; the painting tests for it
// before it draws line and dot. Minutes are scaled to the grid's height, so 6:00 falls at 360 /
// 1440, a quarter of the way down.
QRectF KVMCalendarWeeklyViewController::timeLineFrame() const {
    if (!isCurrentWeek()) return {};
    const QTime t = env_.now().time();
    const double p = (t.hour() * 60 + t.minute()) * kRowHeight / 1440.0;
    return QRectF(47, p - 1, grid_->width() - 47, 1);
}

QRectF KVMCalendarWeeklyViewController::timeDotFrame() const {
    if (!isCurrentWeek()) return {};
    const QDateTime now = env_.now();
    const double p = (now.time().hour() * 60 + now.time().minute()) * kRowHeight / 1440.0;
    const int weekday = now.date().dayOfWeek() % 7;  // Sunday 0
    // An 8 by 8 square centred on the left edge of today's column and on the current time, hence
    // the 4 taken off both ways.
    return QRectF(kTimeColumnWidth + weekday * columnWidth() - 4, p - 4, 8, 8);
}

// Each timer sets the next one, timed to the turn of the minute: at second 0 it waits 60 seconds,
// at second 59 just one. Measuring anew each time keeps delays from adding up.
void KVMCalendarWeeklyViewController::scheduleUpdateAtNextMinute() {
    const quint64 token = ++timerToken_;
    const int second = env_.now().time().second();
    kvm::uiClock().schedule(qint64(60 - second) * 1000, this, [this, token] {
        // A newer call has raised the token, so this older timer ends here. Without the test two
        // chains would run side by side, each renewing itself.
        if (token != timerToken_) return;
        onTimeUp();
        scheduleUpdateAtNextMinute();
    });
}

// Runs each minute and when the system clock changes. A repaint is enough to move the time line,
// its label and the tint of today, because the grid works them out from the current time while
// painting; the week shown stays as it is.
void KVMCalendarWeeklyViewController::onTimeUp() {
    grid_->update();
    // A calendar imported meanwhile shows within the minute.
    const qint64 a = weekStart_.toSecsSinceEpoch();
    system_.ask(env_, a, a + 604800, this, [this] { refreshData(); });
}

// The week is changed first, since its reload fills the day lists searched below. An event to
// focus is then scrolled to, unless it lasts all day and so has no hour, and its first occurrence
// is selected, looking in the grid before the strip. If neither shows it, the selection stays as
// it was.
void KVMCalendarWeeklyViewController::onViewDateChanged(const QVariantMap& info) {
    const QDateTime date = viewDateOf(info);
    if (date.isValid()) updateViewDate(date);
    const WANCalendarEvent focus = focusEventOf(info);
    if (focus.isNull()) return;
    if (!focus.isAllDayEvent()) scrollToShowDate(fromSeconds(focus.startTime()));
    for (int d = 0; d < 7; ++d) {
        for (const auto& i : grid_->days()[size_t(d)]) {
            if (i.eventRID() == focus.rid()) return selectInstance(i, eventCache_.value(qint64(i.eventRID())));
        }
    }
    for (const auto& i : strip_->shown()) {
        if (i.eventRID() == focus.rid()) return selectInstance(i, eventCache_.value(qint64(i.eventRID())));
    }
}

// Clears before it adds, so at most one occurrence is selected. The arguments must therefore not
// refer into the selection list itself.
void KVMCalendarWeeklyViewController::selectInstance(const WANCalendarInstance& instance, const WANCalendarEvent& event) {
    deselectAllInstances();
    selected_.push_back({instance, event, instance.rid(), generation_});
    // Takes the keyboard focus so that a Delete pressed after the click reaches keyPressEvent.
    setFocus(Qt::MouseFocusReason);
    grid_->update();
    strip_->update();
}

void KVMCalendarWeeklyViewController::deselectAllInstances() {
    selected_.clear();
    grid_->update();
    strip_->update();
}

// An entry with an older generation was not found by the last reload and does not count, even if
// the row id is equal.
bool KVMCalendarWeeklyViewController::isSelected(quint64 instanceRid) const {
    for (const auto& s : selected_)
        if (s.generation == generation_ && s.instanceRID == instanceRid) return true;
    return false;
}

// Returns a null instance when nothing is selected or the entry is stale. Callers test for that
// before they read the event from the front of the list, which would be invalid on an empty one.
WANCalendarInstance KVMCalendarWeeklyViewController::selectedInstance() const {
    if (selected_.empty() || selected_.front().generation != generation_) return {};
    return selected_.front().instance;
}

void KVMCalendarWeeklyViewController::openInstance(const WANCalendarInstance& instance, const WANCalendarEvent& event) {
    if (!seamSet(bool(env_.openOccurrence), "CalendarGridEnv::openOccurrence")) return;
    env_.openOccurrence(event, instance);
}

// Called from both parts of the week: the grid passes the time under the mouse, the strip the day
// that was hit.
void KVMCalendarWeeklyViewController::doubleClickSpace(const QDateTime& quarter) {
    deselectAllInstances();
    if (!seamSet(bool(env_.newEventAt), "CalendarGridEnv::newEventAt")) return;
    env_.newEventAt(quarter);
}

void KVMCalendarWeeklyViewController::contextMenuFor(const WANCalendarInstance& instance, const WANCalendarEvent& event,
                                                     const QPoint& globalPos) {
    // Selects before anything else because the menu's actions work on the selection and not on
    // these arguments. It also means that a right click selects even where no menu follows.
    selectInstance(instance, event);
    // A system calendar's occurrence is neither deleted nor forwarded here.
    if (!delegate_ || isSystemOccurrence(instance)) return;
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("calendarEventMenu"));
    menu.addAction(kvm::localized(QStringLiteral("calendar.operation.delete")), this, &KVMCalendarWeeklyViewController::onDeleteCalendar);
    menu.addAction(kvm::localized(QStringLiteral("calendar.operation.forward")), this, &KVMCalendarWeeklyViewController::onForwardCalendar);
    // The menu runs its own event loop, so the week can reload while it is open. That is why both
    // actions ask for the selection again and do nothing if it has gone stale.
    menu.exec(globalPos);
}

void KVMCalendarWeeklyViewController::onDeleteCalendar() {
    const WANCalendarInstance instance = selectedInstance();
    if (instance.isNull() || !delegate_ || isSystemOccurrence(instance)) return;
    // Instance and event are copies, so a reload during the delegate's call cannot change them
    // underneath it.
    const WANCalendarEvent event = selected_.front().event;
    // The last argument is false for a deletion from the menu and true for one from the keyboard.
    delegate_->didDeleteCalendar(calendarOfEvent(env_, event), event, instance, false);
}

void KVMCalendarWeeklyViewController::onForwardCalendar() {
    const WANCalendarInstance instance = selectedInstance();
    if (instance.isNull() || !delegate_ || isSystemOccurrence(instance)) return;
    const WANCalendarEvent event = selected_.front().event;
    delegate_->didForwardCalendar(calendarOfEvent(env_, event), event, instance);
}

void KVMCalendarWeeklyViewController::keyPressEvent(QKeyEvent* event) {
    // Backspace counts as well, as some keyboards label that key as delete.
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    const WANCalendarInstance instance = selectedInstance();
    if (deleteKey && !instance.isNull() && delegate_ && !isSystemOccurrence(instance)) {
        const WANCalendarEvent selectedEvent = selected_.front().event;
        delegate_->didDeleteCalendar(calendarOfEvent(env_, selectedEvent), selectedEvent, instance, true);
        return;
    }
    // Keys not used here, including Delete with nothing selected, go to the base class, which
    // leaves them for the parent widget.
    QWidget::keyPressEvent(event);
}

void KVMCalendarWeeklyViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    grid_->update();
}

bool KVMCalendarWeeklyViewController::eventFilter(QObject* watched, QEvent* event) {
    // The frame covers the visible hours, whatever is scrolled under it.
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
        frame_->setGeometry(scroll_->viewport()->rect());
        // Siblings are stacked in order, so the frame is put back above the grid here; under it,
        // the opaque grid would hide the lines.
        frame_->raise();
    }
    return QWidget::eventFilter(watched, event);
}

// --- grid -----------------------------------------------------------------------

WeekGridView::WeekGridView(KVMCalendarWeeklyViewController* week) : QWidget(week), week_(week) {
    setObjectName(QStringLiteral("calendarWeekGrid"));
    setAccessibleName(QStringLiteral("Week grid"));
    // Promises Qt that every pixel is painted, so the background is not erased first. The white
    // fill that starts paintEvent keeps that promise and must stay.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Lists and layouts are replaced together, because frame n of a day is taken to be the box of
// occurrence n in its list.
void WeekGridView::setDays(const std::array<QList<WANCalendarInstance>, 7>& days) {
    days_ = days;
    const QDateTime week = week_->weekStartDate();
    for (int d = 0; d < 7; ++d) layouts_[size_t(d)].setItems(week.addDays(d), itemsOf(days_[size_t(d)]));
    update();
}

// The index must be a position in that day's list. The layout's y counts from the bottom: in a
// grid 960 high, a frame at y 700 and 40 high has its top at 960 - 700 - 40 = 220.
QRectF WeekGridView::boxFrame(int day, int index) const {
    const double colW = (width() - KVMCalendarWeeklyViewController::kTimeColumnWidth) / 7.0;
    const double h = height();
    const auto frames = layouts_[size_t(day)].frames(colW, h);
    const QRectF f = frames[size_t(index)];
    return QRectF(KVMCalendarWeeklyViewController::kTimeColumnWidth + day * colW + f.x(), h - f.y() - f.height(),
                  f.width(), f.height());
}

std::vector<WeekGridView::Label> WeekGridView::hourLabels() const {
    std::vector<Label> labels;
    const double h = height();
    const double w = KVMCalendarWeeklyViewController::kTimeColumnWidth;
    const bool current = week_->isCurrentWeek();
    const QTime now = week_->now().time();
    // Drawn top-down: a label's rectangle is centred on its hour's line and
    // the current time's on the time; a label too close to it gives way.
    const QRectF nowRect(w - 50, (now.hour() * 60 + now.minute()) * h / 1440.0 - 9, 50, 18);
    // Midnight is left out at both ends, as a label centred on the grid's edge would be cut in
    // half.
    for (int k = 1; k <= 23; ++k) {
        const QRectF r(w - 50, k * h / 24 - 9, 50, 18);
        // Both rectangles are 18 high, so tops less than 18 apart overlap. In a grid 960 high at
        // 10:20 the time's top is at about 404: the 10:00 label at 391 is dropped, the 11:00 label
        // at 431 stays.
        if (current && std::abs(r.y() - nowRect.y()) < 18) continue;
        labels.push_back({QStringLiteral("%1:00").arg(k, 2, 10, QLatin1Char('0')), r, current && r.y() < nowRect.y(), false});
    }
    if (current) {
        labels.push_back({QStringLiteral("%1:%2").arg(now.hour(), 2, 10, QLatin1Char('0')).arg(now.minute(), 2, 10, QLatin1Char('0')),
                          nowRect, false, true});
    }
    return labels;
}

void WeekGridView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width(), h = height();
    const double tcw = KVMCalendarWeeklyViewController::kTimeColumnWidth;
    const double colW = (w - tcw) / 7.0;
    p.fillRect(rect(), Qt::white);
    // Weekend and today tints.
    const QDate today = week_->now().date();
    const QDate first = week_->weekStartDate().date();
    // Negative for a day before this week and 7 or more for one after it, so the range test that
    // follows tells whether today has a column here.
    const int todayIndex = int(first.daysTo(today));
    const bool inWeek = todayIndex >= 0 && todayIndex < 7;
    // When today is a Sunday or Saturday its column gets only the tint of today; that colour is
    // translucent and would otherwise mix with the weekend's.
    if (!(inWeek && todayIndex == 0)) p.fillRect(QRectF(tcw, 0, colW, h), weekendBk());
    if (!(inWeek && todayIndex == 6)) p.fillRect(QRectF(tcw + 6 * colW, 0, colW, h), weekendBk());
    if (inWeek) p.fillRect(QRectF(tcw + todayIndex * colW, 0, colW, h), kTodayTint);
    // Hour and day lines; the frame of the day area stays over them
    // (`WeekFrameView`).
    p.setPen(separator());
    p.drawLine(QPointF(tcw, 0), QPointF(tcw, h));
    for (int i = 1; i < 24; ++i) p.drawLine(QPointF(tcw, i * h / 24), QPointF(w, i * h / 24));
    for (int i = 1; i < 7; ++i) p.drawLine(QPointF(tcw + i * colW, 0), QPointF(tcw + i * colW, h));
    p.setFont(labelFont());
    for (const Label& label : hourLabels()) {
        p.setPen(label.current ? kSystemRed : label.past ? t2() : t3());
        p.drawText(label.rect, Qt::AlignCenter, label.text);
    }
    // The boxes, later ones above earlier ones.
    const auto& cache = week_->eventCache();
    for (int d = 0; d < 7; ++d) {
        const auto& list = days_[size_t(d)];
        if (list.isEmpty()) continue;
        // Laid out once per day, before the loop over its boxes, instead of through boxFrame,
        // which lays out the whole day for each box it is asked for.
        const auto frames = layouts_[size_t(d)].frames(colW, h);
        for (int i = 0; i < list.size(); ++i) {
            const QRectF f = frames[size_t(i)];
            const QRectF r(tcw + d * colW + f.x(), h - f.y() - f.height(), f.width(), f.height());
            BarLook look;
            look.crossDayLen = 0;
            look.style = 1;
            look.maxDisplayHeight = layouts_[size_t(d)].maxDisplayHeight(size_t(i));
            look.selected = week_->isSelected(list[i].rid());
            const QColor color = week_->folderColor(list[i].folderRID());
            paintInstance(p, r, look, cache.value(qint64(list[i].eventRID())), list[i], color);
        }
    }
    // Drawn last so that the current time stays visible across the boxes.
    const QRectF line = week_->timeLineFrame();
    if (!line.isNull()) {
        p.fillRect(line, kSystemRed);
        p.setPen(Qt::NoPen);
        p.setBrush(kSystemRed);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawEllipse(week_->timeDotFrame());
    }
}

// --- frame -----------------------------------------------------------------------

WeekFrameView::WeekFrameView(QWidget* parent) : QWidget(parent) {
    // The frame covers the whole viewport, so without this it would take the clicks and wheel
    // turns meant for the grid below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("calendarWeekFrame"));
    raise();
}

// Paints four lines one pixel thick and no background, so the grid shows through everywhere else.
void WeekFrameView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const double w = width(), h = height();
    const double tcw = KVMCalendarWeeklyViewController::kTimeColumnWidth;
    p.fillRect(QRectF(tcw, 0, 1, h), separator());
    p.fillRect(QRectF(tcw, h - 1, w - tcw, 1), separator());
    p.fillRect(QRectF(w - 2, 0, 1, h), separator());
    p.fillRect(QRectF(tcw, 0, w - tcw, 1), separator());
}

// Finds the day column and the box under a point. The day is -1 over the time column, and a
// negative box with a valid day means free space in that column; callers test the day first
// because it indexes the lists.
std::pair<int, int> WeekGridView::hit(const QPointF& point) const {
    const double tcw = KVMCalendarWeeklyViewController::kTimeColumnWidth;
    const double colW = (width() - tcw) / 7.0;
    if (point.x() < tcw || colW <= 0) return {-1, -1};
    const int day = int((point.x() - tcw) / colW);
    // A point exactly on the right edge gives 7, which has no column.
    if (day < 0 || day > 6) return {-1, -1};
    const auto frames = layouts_[size_t(day)].frames(colW, height());
    // The column's own, unflipped coordinates.
    const QPointF local(point.x() - tcw - day * colW, height() - point.y());
    return {day, DayColumnLayout::hitTest(frames, local)};
}

void WeekGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto [day, box] = hit(event->position());
    if (day < 0) return;
    if (box >= 0) {
        const auto& i = days_[size_t(day)][box];
        week_->selectInstance(i, week_->eventCache().value(qint64(i.eventRID())));
    } else {
        week_->deselectAllInstances();
    }
}

// Qt delivers the first press of a double click to mousePressEvent, so by now the box is already
// selected, or the selection already cleared on free space.
void WeekGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const auto [day, box] = hit(event->position());
    if (day < 0) return;
    if (box >= 0) {
        const auto& i = days_[size_t(day)][box];
        week_->openInstance(i, week_->eventCache().value(qint64(i.eventRID())));
    } else {
        // quarterAt is given the widget's own y, counted from the top, unlike the flipped point
        // that hit uses for the boxes.
        week_->doubleClickSpace(layouts_[size_t(day)].quarterAt(event->position().y()));
    }
}

void WeekGridView::contextMenuEvent(QContextMenuEvent* event) {
    const auto [day, box] = hit(event->pos());
    if (day < 0 || box < 0) return;
    const auto& i = days_[size_t(day)][box];
    week_->contextMenuFor(i, week_->eventCache().value(qint64(i.eventRID())), event->globalPos());
}

// --- week row -------------------------------------------------------------------

WeekStripView::WeekStripView(WeekRowLayout::Options options, Handlers handlers, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), handlers_(std::move(handlers)) {
    // Takes the width offered but holds its height to the size hint or to a fixed height set on
    // it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Keeps the list beside the layout made from it, since each bar names its occurrence by position
// in that list; replacing one without the other would pair bars with the wrong events.
void WeekStripView::setInstances(const QDateTime& weekStart, const QList<WANCalendarInstance>& instances,
                                 const QMap<qint64, WANCalendarEvent>& cache) {
    options_.weekStart = weekStart;
    shown_ = instances;
    cache_ = cache;
    layout_.setItems(options_, itemsOf(shown_), width(), height());
    if (!options_.hideOutbound) {
        // The strip is as tall as its rows.
        setFixedHeight(int(std::max(layout_.intrinsicHeight(), WeekRowLayout::kBarHeight)));
        // The first layout used the old height. It is repeated here rather than left to
        // resizeEvent, because a widget not yet shown gets that event only when it appears.
        layout_.resize(width(), height());
    }
    update();
}

QSize WeekStripView::sizeHint() const { return QSize(700, int(layout_.intrinsicHeight())); }

void WeekStripView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_.resize(width(), height());
}

// Works from its arguments alone and restores the painter at the end, so a row can be drawn at any
// place on a painter. The layout must have been made from the same list and for the size of the
// rectangle. Without a selection test nothing is drawn as selected, and without a colour function
// the bars get an invalid colour.
void WeekStripView::paintRow(QPainter& p, const QRect& rect, const WeekRowLayout& layout,
                             const WeekRowLayout::Options& options, const QList<WANCalendarInstance>& shown,
                             const QMap<qint64, WANCalendarEvent>& cache, const std::function<bool(quint64)>& isSelected,
                             const std::function<QColor(quint64)>& color, const QDate& today) {
    p.save();
    p.translate(rect.topLeft());
    const double h = rect.height();
    const double column = (rect.width() - options.leftMargin) / 7.0;
    if (options.showMonthDay) {
        QFont font = p.font();
        font.setPixelSize(14);
        p.setFont(font);
        for (int i = 0; i < 7; ++i) {
            const QDate day = options.weekStart.date().addDays(i);
            // The number and the month name hang from 8 below the row's top
            // in a band 35 high, right aligned: the number 11 and the name 45
            // before the column's right edge.
            const QRectF label(options.leftMargin + i * column, 8, column - 11, 35);
            const QString text = QString::number(day.day());
            if (day == today) {
                const double w = QFontMetricsF(font).horizontalAdvance(text);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(QColor(251, 69, 66));
                // The circle is centred on the number. With a text 16 wide, the number runs from
                // 27 to 11 before the column's edge and the circle from 33 to 5 before it, both
                // centred at 19.
                p.drawEllipse(QRectF(options.leftMargin + (i + 1) * column - 11 - (w + 28) / 2, 4, 28, 28));
            }
            p.setPen(day == today ? QColor(Qt::white) : day < today ? t2() : t3());
            if (day.day() == 1) {
                // If the first of the month is today, the pen is white for the number in the red
                // circle. The month's name stands outside the circle, so it gets a normal colour,
                // and the white pen is put back for the number.
                QPen keep = p.pen();
                p.setPen(day < today ? t2() : t3());
                p.drawText(QRectF(label.x(), label.y(), column - 45, label.height()), Qt::AlignRight | Qt::AlignTop,
                           kvm::date::getMonthName(day.startOfDay()));
                p.setPen(keep);
            }
            p.drawText(label, Qt::AlignRight | Qt::AlignTop, text);
        }
    }
    for (const auto& bar : layout.bars()) {
        // Hidden bars are skipped here and appear only as the day's overflow count below.
        if (bar.hidden) continue;
        const WANCalendarInstance& i = shown[bar.item];
        // Unflipped frame → top-down.
        const QRectF r(bar.frame.x(), h - bar.frame.y() - bar.frame.height(), bar.frame.width(), bar.frame.height());
        BarLook look;
        look.style = bar.style;
        look.crossDayLen = bar.span;
        look.selected = isSelected && isSelected(i.rid());
        paintInstance(p, r, look, cache.value(qint64(i.eventRID())), i, color ? color(i.folderRID()) : QColor());
    }
    if (options.hideOutbound) {
        QFont font = p.font();
        font.setPixelSize(12);
        p.setFont(font);
        p.setPen(t2());
        for (int d = 0; d < 7; ++d) {
            const quint64 more = layout.hiddenCounts()[size_t(d)];
            if (more == 0) continue;
            const double y = layout.moreLabelY(d);
            p.drawText(QRectF(d * column + 12, h - y - 14, column - 12, 14), Qt::AlignLeft | Qt::AlignVCenter,
                       kvm::localized(QStringLiteral("calendar.month.more.format")).arg(more));
        }
    }
    p.restore();
}

void WeekStripView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Without a function for today the date is invalid. No day equals it or comes before it, so no
    // circle is drawn and every day number gets the colour of a coming day.
    const QDate today = handlers_.today ? handlers_.today() : QDate();
    if (options_.showMonthDay) {
        // A month row: the grid behind it shades the weekend and draws the lines.
        p.setPen(separator());
        p.drawLine(QPointF(0, 0), QPointF(width(), 0));
        paintRow(p, rect(), layout_, options_, shown_, cache_, handlers_.isSelected, handlers_.folderColor, today);
        return;
    }
    p.fillRect(rect(), Qt::white);
    p.setPen(separator());
    p.drawLine(QPointF(options_.leftMargin, height() - 1), QPointF(width(), height() - 1));
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(t2());
    p.drawText(QRectF(0, 0, options_.leftMargin - 4, WeekRowLayout::kBarHeight), Qt::AlignRight | Qt::AlignVCenter,
               kvm::localized(QStringLiteral("calendar.week.allDay")));
    paintRow(p, rect(), layout_, options_, shown_, cache_, handlers_.isSelected, handlers_.folderColor, today);
}

// Decides what was hit in a fixed order: the overflow count, then a bar, then free space. The
// point is flipped first because the layout counts y from the bottom.
void WeekStripView::handleClick(const QPointF& at, bool twice) {
    const QPointF point(at.x(), height() - at.y());
    const int day = layout_.dayAt(point.x());
    // The range of the day is tested before it is used as an index, as the point may lie outside
    // the seven columns. Single and double clicks both count.
    if (day >= 0 && day <= 6 && layout_.hiddenCounts()[size_t(day)] > 0 && layout_.inMoreArea(point, day)) {
        QList<WANCalendarInstance> hidden;
        // Two steps lead to an occurrence: the day's list holds positions of bars, and each bar
        // holds the position of its occurrence in the shown list.
        for (int b : layout_.barsOfDay()[size_t(day)])
            if (layout_.bars()[size_t(b)].hidden) hidden.push_back(shown_[layout_.bars()[size_t(b)].item]);
        if (handlers_.showMore) handlers_.showMore(hidden, mapToGlobal(at.toPoint()));
        return;
    }
    const int bar = layout_.hitTest(point, day);
    if (bar >= 0) {
        const auto& i = shown_[layout_.bars()[size_t(bar)].item];
        const auto event = cache_.value(qint64(i.eventRID()));
        if (twice && handlers_.doubleClick) handlers_.doubleClick(i, event);
        if (!twice && handlers_.click) handlers_.click(i, event);
        return;
    }
    if (!twice && handlers_.clickSpace) handlers_.clickSpace();
    if (twice && handlers_.doubleClickSpace) handlers_.doubleClickSpace(options_.weekStart.addDays(day));
}

void WeekStripView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) handleClick(event->position(), false);
}

void WeekStripView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) handleClick(event->position(), true);
}

// Acts on bars only; a right click on free space or on an overflow count does nothing.
void WeekStripView::contextMenuEvent(QContextMenuEvent* event) {
    const QPointF point(event->pos().x(), height() - event->pos().y());
    const int bar = layout_.hitTest(point, layout_.dayAt(point.x()));
    if (bar < 0 || !handlers_.rightClick) return;
    const auto& i = shown_[layout_.bars()[size_t(bar)].item];
    handlers_.rightClick(i, cache_.value(qint64(i.eventRID())), event->globalPos());
}

// --- header ---------------------------------------------------------------------

WeekHeaderView::WeekHeaderView(std::function<QDateTime()> now, QWidget* parent) : QWidget(parent), now_(std::move(now)) {
    setFixedHeight(50);
    setObjectName(QStringLiteral("calendarWeekHeader"));
    setAccessibleName(QStringLiteral("Week days"));
}

// The labels are painted and so invisible to assistive tools, which read them from the
// description. The week start is stored first because labelText works from it.
void WeekHeaderView::setWeekStartDate(const QDateTime& date) {
    weekStart_ = date;
    QStringList labels;
    for (int i = 0; i < 7; ++i) labels << labelText(i);
    setAccessibleDescription(labels.join(QStringLiteral(", ")));
    update();
}

// Counts calendar days from the week's first date, so the numbers run on across the end of a
// month: 30 is followed by 1 in June.
QString WeekHeaderView::labelText(int day) const {
    return QStringLiteral("%1 %2").arg(weekStart_.date().addDays(day).day()).arg(weekdayName(day));
}

// Asks for the current time at every call, so each repaint marks the day that is today by then.
bool WeekHeaderView::isToday(int day) const { return weekStart_.date().addDays(day) == now_().date(); }

// Divides the width in the same way as the grid, time column first and then sevenths, so that each
// label stands centred over its column.
QRectF WeekHeaderView::labelRect(int day) const {
    const double tcw = KVMCalendarWeeklyViewController::kTimeColumnWidth;
    const double colW = (width() - tcw) / 7.0;
    return QRectF(tcw + day * colW, 21, colW, QFontMetricsF(labelFont()).height());
}

void WeekHeaderView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setFont(labelFont());
    for (int i = 0; i < 7; ++i) {
        p.setPen(isToday(i) ? QColor(248, 71, 66) : t3());
        p.drawText(labelRect(i), Qt::AlignHCenter | Qt::AlignTop, labelText(i));
    }
}

}  // namespace calendarui
