/*
 * Shows a month as a scrolling stack of week rows, six filling the viewport, with the weeks of the
 * months before and after laid out around it. updateViewDate fixes the date span, adds or removes
 * rows and calls layoutRows before refreshData, which makes one range query and deals the
 * occurrences out to the rows. Wheel input scrolls freely until onWheelEnd either snaps back or
 * fades to a neighbouring month and rebuilds the grid there. disableUpdateViewDate_ mutes date
 * notices meanwhile, and reuseEvents_ keeps read events across a page. Row callbacks lead back
 * here for selection, menus and the overflow list.
 */
#include "UI/Calendar/Grid/month_view.h"

#include <QKeyEvent>
#include <algorithm>
#include <QMenu>
#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>
#include <memory>
#include <QWheelEvent>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Category/kvm_localized.h"
#include "UI/Calendar/Grid/calendar_bar_painter.h"
#include "UI/Calendar/Shared/calendar_popover.h"
#include "UI/Components/Common/kvm_popover.h"
#include "UI/Components/Common/kvm_ui_clock.h"
#include "UI/Components/Common/kvm_ui_configuration.h"

namespace calendarui {
namespace {

// The hidden events of one day, one bar each, by start; a choice opens the
// event's window.
class KVMDailyInstanceListViewController : public QWidget {
public:
    KVMDailyInstanceListViewController(QList<WANCalendarInstance> instances, QMap<qint64, WANCalendarEvent> cache,
                      std::function<QColor(quint64)> color,
                      std::function<void(const WANCalendarInstance&, const WANCalendarEvent&)> chosen, QWidget* parent)
        : QWidget(parent), instances_(std::move(instances)), cache_(std::move(cache)), color_(std::move(color)),
          chosen_(std::move(chosen)) {
        setObjectName(QStringLiteral("calendarDayList"));
        setAccessibleName(QStringLiteral("Hidden events"));
        setFocusPolicy(Qt::StrongFocus);
        QStringList subjects;
        // The bars are painted, not widgets, so their subjects are offered to assistive tools as
        // one description. An event missing from the cache yields a default one.
        for (const auto& i : instances_) subjects << subjectText(cache_.value(qint64(i.eventRID())));
        setAccessibleDescription(subjects.join(QStringLiteral("; ")));
        // 23 px a bar plus 5 px above and below: three occurrences make 79 px. paintEvent and
        // mousePressEvent count with the same 5 and 23, so the three must change together.
        setFixedSize(200, int(23 * instances_.size() + 10));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(QColor(216, 216, 216));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        for (int r = 0; r < instances_.size(); ++r) {
            BarLook look;
            look.style = 2;
            look.crossDayLen = 1;
            const auto& i = instances_[r];
            paintInstance(p, QRectF(0, 5 + r * 23, width(), 20), look, cache_.value(qint64(i.eventRID())), i,
                          color_ ? color_(i.folderRID()) : QColor());
        }
    }
    // Inverts the painting's row positions: a press at y = 60 gives (60 - 5) / 23 = 2.39, so row
    // 2, whose bar starts at y = 51. The 3 px gap under a bar counts as that bar.
    void mousePressEvent(QMouseEvent* event) override {
        const int r = int((event->position().y() - 5) / 23);
        if (r < 0 || r >= instances_.size() || r == chosenRow_) return;
        chosenRow_ = r;
        if (chosen_) chosen_(instances_[r], cache_.value(qint64(instances_[r].eventRID())));
    }

private:
    QList<WANCalendarInstance> instances_;
    QMap<qint64, WANCalendarEvent> cache_;
    std::function<QColor(quint64)> color_;
    std::function<void(const WANCalendarInstance&, const WANCalendarEvent&)> chosen_;
    // The row opened last, -1 before the first choice. Pressing it again does nothing, so a double
    // click opens one window; choosing another row makes it available again.
    int chosenRow_ = -1;
};

// The grid behind the week rows: weekend columns shaded, column lines.
class MonthGridContent : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Kept fractional, so rounding does not add up over the seven columns. Columns 0 and 6 are
        // the shaded weekend: at a width of 700 they cover 0 to 100 and 600 to 700.
        const double c = width() / 7.0;
        const auto& ui = KVMUIConfiguration::shared();
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRectF(0, 0, c, height()), ui.calendarWeekendBkColor());
        p.fillRect(QRectF(6 * c, 0, c, height()), ui.calendarWeekendBkColor());
        p.setPen(QPen(ui.tableRowSeperatorColor(), 1));
        for (int i = 0; i <= 7; ++i) p.drawLine(QPointF(i * c, 0), QPointF(i * c, height()));
    }
};

}  // namespace

KVMCalendarMonthlyViewController::KVMCalendarMonthlyViewController(CalendarGridEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
    // Filled in once here, so the row callbacks can call now() without testing it.
    if (!env_.now) env_.now = [] { return QDateTime::currentDateTime(); };
    setObjectName(QStringLiteral("calendarMonthView"));
    setAccessibleName(QStringLiteral("Month grid"));
    setFocusPolicy(Qt::StrongFocus);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid pages by gestures; its scroll bar is not shown.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    content_ = new MonthGridContent(scroll_);
    scroll_->setWidget(content_);
    // Wheel events over the rows arrive at the viewport; the filter takes them there, before the
    // scroll area would scroll by its own steps.
    scroll_->viewport()->installEventFilter(this);
    scroll_->viewport()->setAutoFillBackground(false);
    connect(&biz::NotificationBus::shared(), &biz::NotificationBus::postedWithInfo, this,
            [this](const QString& name, const QVariantMap& info) {
                if (name == QLatin1String(kViewDateChange)) {
                    // Ignores notices while this view is moving itself or is hidden, and those it
                    // sent, which would otherwise rebuild the grid in answer to its own page.
                    if (disableUpdateViewDate_ || senderOf(info) == this) return;
                    const QDateTime date = viewDateOf(info);
                    if (date.isValid()) updateViewDate(date);
                } else if (name == QLatin1String(kFolderColorChange)) {
                    for (auto* row : rows_) row->update();
                }
            });
    if (env_.firstAccount && env_.instances) {
        if (auto account = env_.firstAccount()) adapter_.setSourceModel(env_.instances(*account));
    }
    // Notices may call refreshData from here on; it returns early while there are no rows, and the
    // first ones are made by updateViewDate below.
    adapter_.setView(this, [this] { refreshData(); });
    updateViewDate(KVMCalendarNotificationManager::sharedInstance().currentViewDate());
}

KVMCalendarMonthlyViewController::~KVMCalendarMonthlyViewController() = default;

// Rebuilds the grid around the month of the date and puts that month's first week on top. Rows are
// reused and only added or dropped at the end, so selection, handlers and widgets of the others
// survive a page.
void KVMCalendarMonthlyViewController::updateViewDate(const QDateTime& date) {
    const QDateTime month = startOfMonth(date);
    // Before any row is deleted, since one of them may be the list's anchor.
    closeOverflow();
    monthStart_ = month;
    gridStart_ = startOfWeek(month.addMonths(-1));
    // Six weeks from the next month's first week, so that week can still be scrolled to the top of
    // the six visible rows. With weeks from Sunday, May 2024 gives 31 March to 7 July: 98 days, 14
    // rows.
    const QDateTime gridEnd = startOfWeek(month.addMonths(1)).addDays(42);
    const int weeks = int(gridStart_.date().daysTo(gridEnd.date()) / 7);
    while (int(rows_.size()) < weeks) {
        WeekRowLayout::Options options;
        options.showMonthDay = true;
        // A row has a fixed height here, so bars that do not fit are hidden and reached through
        // showMore instead.
        options.hideOutbound = true;
        WeekStripView::Handlers h;
        h.click = [this](const WANCalendarInstance& i, const WANCalendarEvent& e) { select(i, e); };
        h.doubleClick = [this](const WANCalendarInstance& i, const WANCalendarEvent& e) {
            if (seamSet(bool(env_.openOccurrence), "CalendarGridEnv::openOccurrence")) env_.openOccurrence(e, i);
        };
        h.rightClick = [this](const WANCalendarInstance& i, const WANCalendarEvent& e, const QPoint& at) {
            contextMenuFor(i, e, at);
        };
        // A click beside the bars clears the selection; every row repaints, because the selected
        // bar may be in another row than the one clicked.
        h.clickSpace = [this] {
            closeOverflow();
            selectedRid_ = 0;
            for (auto* row : rows_) row->update();
        };
        h.doubleClickSpace = [this](const QDateTime& day) {
            if (!seamSet(bool(env_.newEventAt), "CalendarGridEnv::newEventAt")) return;
            // Today's new event starts at its midnight, any other day's at nine.
            env_.newEventAt(day.date() == env_.now().date() ? day : day.addSecs(9 * 3600));
        };
        // The row that reports a day's overflow anchors its list.
        auto reporter = std::make_shared<QPointer<QWidget>>();
        h.showMore = [this, reporter](const QList<WANCalendarInstance>& hidden, const QPoint& at) {
            showOverflow(hidden, at, reporter->data());
        };
        h.isSelected = [this](quint64 rid) { return isSelected(rid); };
        h.folderColor = env_.folderColor;
        h.today = [this] { return env_.now().date(); };
        auto* row = new WeekStripView(options, std::move(h), content_);
        *reporter = row;
        row->setObjectName(QStringLiteral("calendarMonthRow%1").arg(rows_.size()));
        row->setAccessibleName(QStringLiteral("Week %1").arg(rows_.size() + 1));
        row->show();
        rows_.push_back(row);
    }
    while (int(rows_.size()) > weeks) {
        delete rows_.back();
        rows_.pop_back();
    }
    if (env_.expandMonths && env_.firstAccount) {
        QSet<qint64> months;
        // Up to two months ahead, because the six weeks counted from the next month's first week
        // always run into the month after it.
        for (int m = -1; m <= 2; ++m) months.insert(month.addMonths(m).toSecsSinceEpoch());
        if (auto account = env_.firstAccount()) env_.expandMonths(months, *account);
    }
    // Rows get their size before refreshData fills them, and rowHeight_ must be current for the
    // scroll below.
    layoutRows();
    // Set for this one call only: a refresh that comes from the adapter must read changed events
    // anew.
    reuseEvents_ = true;
    refreshData();
    reuseEvents_ = false;
    // The month's first week on top, without following our own move.
    const bool was = disableUpdateViewDate_;
    disableUpdateViewDate_ = true;
    // A fade still running would go on setting the scroll position and undo the jump.
    kvm::stopFade(this);
    scrollTo(monthRow() * rowHeight_);
    // The earlier value is put back rather than false, since resizeEvent calls this with the flag
    // already set and a hidden view keeps it set.
    disableUpdateViewDate_ = was;
}

// Reads the occurrences of the whole grid, completes the event cache, hands each row its week and
// then tries to carry the selection over. It runs for each page as well as for each change of the
// list.
void KVMCalendarMonthlyViewController::refreshData() {
    // Makes the generation stored by select() out of date; the loop over the selection further
    // down renews it if the occurrence is still there unchanged.
    ++generation_;
    if (rows_.empty()) return;
    // One range query and one event read for the whole grid.
    const qint64 a = gridStart_.toSecsSinceEpoch();
    const qint64 b = gridStart_.addDays(7 * int(rows_.size())).toSecsSinceEpoch();
    QList<WANCalendarInstance> all = adapter_.calendarInstancesInRange(a, b);
    // A page to another month keeps the events already read (a change of
    // the occurrences reads them all again): most of the grid's weeks were
    // on the page before.
    QMap<qint64, WANCalendarEvent> known = reuseEvents_ ? std::move(cache_) : QMap<qint64, WANCalendarEvent>();
    // A moved-from map has no promised content, so it is emptied explicitly before being filled
    // again from `known`.
    cache_.clear();
    QList<WANCalendarInstance> unread;
    for (const auto& i : all) {
        const qint64 rid = qint64(i.eventRID());
        // Several occurrences of one event share its entry, so an event already found is not
        // looked up again.
        if (cache_.contains(rid)) continue;
        const auto found = known.constFind(rid);
        if (found != known.constEnd()) cache_.insert(rid, *found);
        else unread.push_back(i);
    }
    if (env_.eventCache && env_.firstAccount && !unread.isEmpty()) {
        if (auto account = env_.firstAccount()) cache_.insert(env_.eventCache(unread, *account));
    }
    // The system calendars' occurrences join the grid read-only.
    system_.mergeInto(a, b, all, cache_);
    system_.ask(env_, a, b, this, [this] { refreshData(); });
    for (size_t w = 0; w < rows_.size(); ++w) {
        const QDateTime week = gridStart_.addDays(int(7 * w));
        const qint64 s = week.toSecsSinceEpoch(), e = week.addDays(7).toSecsSinceEpoch();
        // An occurrence that crosses a week's end goes to both rows. One whose event could not be
        // read is left out, as there is nothing to draw for it.
        QList<WANCalendarInstance> shown;
        for (const auto& i : all)
            if (inRange(i.startTime(), i.endTime(), s, e) && cache_.contains(qint64(i.eventRID()))) shown.push_back(i);
        rows_[w]->setInstances(week, shown, cache_);
        // The week's Sunday, for assistive tools.
        rows_[w]->setAccessibleDescription(week.date().toString(Qt::ISODate));
    }
    // A reload comes with every sync, often between a click and the key
    // that follows it: the selection follows its occurrence while the grid
    // still shows it unchanged, and is gone otherwise.
    if (selectedRid_ != 0) {
        for (const auto& i : all) {
            if (i.rid() != selectedRid_ || i.eventRID() != selected_.eventRID() ||
                i.startTime() != selected_.startTime() || i.endTime() != selected_.endTime() ||
                !cache_.contains(qint64(i.eventRID())))
                continue;
            selected_ = i;
            selectedEvent_ = cache_.value(qint64(i.eventRID()));
            selectedGeneration_ = generation_;
            break;
        }
    }
    QStringList subjects;
    for (const auto& i : all) subjects << subjectText(cache_.value(qint64(i.eventRID())));
    subjects.removeDuplicates();
    setAccessibleDescription(subjects.join(QStringLiteral("; ")));
}

// Divides the viewport into six rows of whole pixels: 640 px give 106 each, with 4 px of a seventh
// row showing. At least 1 px is kept, because topRow divides by the height.
void KVMCalendarMonthlyViewController::layoutRows() {
    scroll_->setGeometry(0, int(kHeaderHeight), width(), std::max(0, height() - int(kHeaderHeight)));
    const double visible = scroll_->viewport()->height();
    rowHeight_ = std::max(1.0, std::floor(visible / 6));
    content_->setFixedSize(std::max(1, scroll_->viewport()->width()), int(rowHeight_ * double(rows_.size())));
    for (size_t w = 0; w < rows_.size(); ++w)
        rows_[w]->setGeometry(0, int(w * rowHeight_), content_->width(), int(rowHeight_));
}

// Counted in days between week starts: for May 2024 the grid begins on 31 March and the month's
// first week on 28 April, 28 days later, so row 4.
int KVMCalendarMonthlyViewController::monthRow() const {
    return int(gridStart_.date().daysTo(startOfWeek(monthStart_).date()) / 7);
}

// The nearest row, not the first one visible: with rows of 100 px, a scroll of 260 gives row 3.
int KVMCalendarMonthlyViewController::topRow() const { return int(std::lround(scrollY() / rowHeight_)); }

double KVMCalendarMonthlyViewController::scrollY() const { return scroll_->verticalScrollBar()->value(); }

void KVMCalendarMonthlyViewController::scrollTo(double y) { scroll_->verticalScrollBar()->setValue(int(std::lround(y))); }

void KVMCalendarMonthlyViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rows are measured again and the presented month is on top again.
    if (!monthStart_.isValid()) return layoutRows();
    const bool was = disableUpdateViewDate_;
    disableUpdateViewDate_ = true;
    updateViewDate(monthStart_);
    disableUpdateViewDate_ = was;
}

void KVMCalendarMonthlyViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Notices were ignored while hidden, so the date is taken from the manager now to catch up
    // with moves made elsewhere.
    disableUpdateViewDate_ = false;
    updateViewDate(startOfDay(KVMCalendarNotificationManager::sharedInstance().currentViewDate()));
}

void KVMCalendarMonthlyViewController::hideEvent(QHideEvent* event) {
    disableUpdateViewDate_ = true;
    closeOverflow();
    QWidget::hideEvent(event);
}

void KVMCalendarMonthlyViewController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double c = width() / 7.0;
    const auto& ui = KVMUIConfiguration::shared();
    p.setFont(ui.r14Font());
    p.setPen(QColor(60, 59, 79));
    // Each name's top 21 below the view's, as high as the Sunday name.
    const double h = p.fontMetrics().boundingRect(weekdayName(0)).height();
    // The names end 15 px before their column's right edge and use the same seventh of the width
    // as the grid below, which keeps them over their columns.
    for (int i = 0; i < 7; ++i) p.drawText(QRectF(i * c, 21, c - 15, h), Qt::AlignRight | Qt::AlignTop, weekdayName(i));
    p.setPen(QPen(ui.tableRowSeperatorColor(), 1));
    p.drawLine(QPointF(0, kHeaderHeight - 1), QPointF(width(), kHeaderHeight - 1));
}

// Ends a gesture as if it had moved the grid by `delta` px from the month's first week, whatever
// the scroll position was before.
void KVMCalendarMonthlyViewController::endGesture(double delta) {
    kvm::stopFade(this);
    scrollTo(monthRow() * rowHeight_ + delta);
    onWheelEnd();
}

// Decides where a finished gesture comes to rest. With rows of 100 px and the month at row 4,
// anything from 250 to 550 fades back to 400; beyond that the grid pages by one month.
void KVMCalendarMonthlyViewController::onWheelEnd() {
    const int row = monthRow();
    if (row < 0 || row >= int(rows_.size())) return;
    const double offset = scrollY() - row * rowHeight_;
    QDateTime target = monthStart_;
    double targetY = row * rowHeight_;
    if (offset > 1.5 * rowHeight_) {
        target = monthStart_.addMonths(1);
        targetY = double(gridStart_.date().daysTo(startOfWeek(target).date()) / 7) * rowHeight_;
    } else if (offset < -1.5 * rowHeight_) {
        target = monthStart_.addMonths(-1);
        // The grid begins with the week of the previous month's first day, so that month is at the
        // very top.
        targetY = 0;
    }
    const bool changed = target != monthStart_;
    QPointer<KVMCalendarMonthlyViewController> self(this);
    kvm::fadeValue(this, scrollY(), targetY, 250, kvm::easeOutCurve(), [this](double y) { scrollTo(y); }, [self, changed, target] {
        // The view may be gone when the fade ends. A snap back needs nothing more, as the grid
        // already fits its month.
        if (!self || !changed) return;
        // Only after the fade, when the target week is already on top: the rebuild moves it to its
        // new row and scrolls there, so the same weeks stay in view.
        self->updateViewDate(target);
        const bool was = self->disableUpdateViewDate_;
        // The change is announced with our own handler muted, because the grid has just been
        // rebuilt for this date.
        self->disableUpdateViewDate_ = true;
        KVMCalendarNotificationManager::sharedInstance().changeAppViewFromMonthViewDelayUpdateToDate(target);
        self->disableUpdateViewDate_ = was;
    });
}

bool KVMCalendarMonthlyViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        wheel(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void KVMCalendarMonthlyViewController::wheel(QWheelEvent* event) {
    // Momentum after the fingers lift is dropped: the grid pages or snaps
    // from where the gesture ended.
    if (event->phase() == Qt::ScrollMomentum) return;
    const QPoint pixels = event->pixelDelta();
    // Touchpads give pixels, used as they are; a mouse notch of 120 moves one row. Both are
    // negated because a positive wheel delta means scrolling towards the top.
    const double delta = pixels.isNull() ? -event->angleDelta().y() / 120.0 * rowHeight_ : -pixels.y();
    kvm::stopFade(this);
    scrollTo(scrollY() + delta);
    if (event->phase() == Qt::ScrollEnd) {
        // Posted without the scroll view: the bus carries names and values
        // only, and this view, which acts on the end, hears it directly.
        biz::NotificationBus::shared().post(QString::fromLatin1(kMonthlyViewWheelEnd), {});
        onWheelEnd();
        return;
    }
    if (event->phase() == Qt::NoScrollPhase) {
        // A wheel without phases ends when it has rested for 150 ms. Here
        // most mice and many touchpads send no phases at all; a grid they
        // scrolled freely would be left between two months for good, so
        // their rest stands in for the lifted fingers.
        const quint64 token = ++wheelToken_;
        kvm::uiClock().schedule(150, this, [this, token] {
            if (token == wheelToken_) onWheelEnd();
        });
    }
}

// Keeps copies of the occurrence and its event for the Delete key and the menu, with the
// generation they were taken from, so that a later refresh can tell whether they still hold.
void KVMCalendarMonthlyViewController::select(const WANCalendarInstance& instance, const WANCalendarEvent& event) {
    closeOverflow();
    selectedRid_ = instance.rid();
    selected_ = instance;
    selectedEvent_ = event;
    selectedGeneration_ = generation_;
    setFocus(Qt::MouseFocusReason);
    for (auto* row : rows_) row->update();
}

void KVMCalendarMonthlyViewController::contextMenuFor(const WANCalendarInstance& instance, const WANCalendarEvent& event,
                                                      const QPoint& at) {
    // Selecting first is what ties the menu to this bar: its actions work on the selected copies,
    // not on the arguments.
    select(instance, event);
    // A system calendar's occurrence is neither deleted nor forwarded here.
    if (!delegate_ || isSystemOccurrence(instance)) return;
    QMenu menu(this);
    menu.addAction(kvm::localized(QStringLiteral("calendar.operation.delete")), this, [this] {
        // Tested again when chosen: exec() runs its own event loop, and a refresh during it may
        // have dropped the selection or replaced the copies.
        if (delegate_ && isSelected(selectedRid_)) delegate_->didDeleteCalendar(calendarOfEvent(env_, selectedEvent_), selectedEvent_, selected_, false);
    });
    menu.addAction(kvm::localized(QStringLiteral("calendar.operation.forward")), this, [this] {
        if (delegate_ && isSelected(selectedRid_)) delegate_->didForwardCalendar(calendarOfEvent(env_, selectedEvent_), selectedEvent_, selected_);
    });
    menu.exec(at);
}

void KVMCalendarMonthlyViewController::keyPressEvent(QKeyEvent* event) {
    const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
    if (deleteKey && delegate_ && selectedRid_ != 0 && isSelected(selectedRid_) && !isSystemOccurrence(selected_)) {
        delegate_->didDeleteCalendar(calendarOfEvent(env_, selectedEvent_), selectedEvent_, selected_, true);
        return;
    }
    // Keys not used here go to the base class, which lets the parent widget have them.
    QWidget::keyPressEvent(event);
}

void KVMCalendarMonthlyViewController::closeOverflow() {
    if (!overflow_) return;
    kvm::popover::close(overflow_);
    // If closing has already destroyed the list, the QPointer is null and the delete does nothing.
    delete overflow_.data();
}

void KVMCalendarMonthlyViewController::showOverflow(const QList<WANCalendarInstance>& instances, const QPoint& globalPos,
                                                    QWidget* row) {
    // Whatever bar was selected is not what a Delete in the list means.
    selectedRid_ = 0;
    for (auto* shown : rows_) shown->update();
    QList<WANCalendarInstance> sorted = instances;
    // Stable, so hidden occurrences with the same start keep the order in which the row reported
    // them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const WANCalendarInstance& a, const WANCalendarInstance& b) { return a.startTime() < b.startTime(); });
    // Before overflow_ is overwritten below, or the list still open could no longer be closed from
    // here.
    closeOverflow();
    // The list gets its own copies of the occurrences and the events, so a refresh that empties
    // cache_ does not change what it shows.
    auto* list = new KVMDailyInstanceListViewController(sorted, cache_, env_.folderColor,
                                       [this](const WANCalendarInstance& i, const WANCalendarEvent& e) {
                                           if (seamSet(bool(env_.openOccurrence), "CalendarGridEnv::openOccurrence"))
                                               env_.openOccurrence(e, i);
                                       },
                                       nullptr);
    overflow_ = list;
    // In a popover beside the pointer on the week row that reported the
    // click; a press in the window, Escape or another page closes it.
    QWidget* anchor = row ? row : this;
    showCalendarPopover(list, anchor, QRect(anchor->mapFromGlobal(globalPos), QSize(1, 1)));
    list->setFocus(Qt::PopupFocusReason);
}

}  // namespace calendarui
