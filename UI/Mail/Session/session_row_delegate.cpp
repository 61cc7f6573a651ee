/*
 * Keeps one entry of worked-out answers per mail list row and paints, measures and speaks the row
 * from it. The first request for a row goes through entryFor, which fills a view model, stores it
 * under a persistent index, registers it with the read-progress monitor and asks for names and a
 * photo; later requests reuse the entry. Model changes, scrolling and search changes drop entries,
 * and a dropped row withdraws from the monitor. Names and progress arrive later through callbacks
 * that first check that the delegate still exists. The view needs its model before attach, which
 * connects to the one it finds.
 */
#include "UI/Mail/Session/session_row_delegate.h"

#include <QAbstractItemView>
#include <QDebug>
#include <QScrollBar>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"

namespace kvm {

namespace {

constexpr int kMaxMatchedNames = 6;

QString dateText(const SessionRowAnswers& a) { return date::descriptionForSessionDisplay(a.sendDate); }

void defaultMatcher(const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered) {
    // The row's names then resolve from the module's memory cache.
    matchDisplayNames(addresses, receiver, std::move(answered));
}

// Two null attendees are the same and a null one differs from a real one; email and name are read
// only when neither is null.
bool sameAttendee(const WANAttendee& a, const WANAttendee& b) {
    return a.isNull() == b.isNull() && (a.isNull() || (a.email() == b.email() && a.name() == b.name()));
}

// Whether a row would show, say and watch the same with `b` as with `a`.
bool sameAnswers(const SessionRowAnswers& a, const SessionRowAnswers& b) {
    // Tags are compared in order, so the same tags in another order count as a change. The size
    // check comes first because the loop indexes both lists by the first one's length.
    const auto sameTags = [&] {
        if (a.tags.size() != b.tags.size()) return false;
        for (qsizetype i = 0; i < a.tags.size(); ++i) {
            const RowTag &x = a.tags[i], &y = b.tags[i];
            if (x.value != y.value || x.name != y.name || x.type != y.type || x.color != y.color) return false;
        }
        return true;
    };
    const auto sameSenders = [&] {
        if (a.senders.size() != b.senders.size()) return false;
        for (qsizetype i = 0; i < a.senders.size(); ++i) {
            if (!sameAttendee(a.senders[i], b.senders[i])) return false;
        }
        return true;
    };
    // The latest sent mail is compared by its id, since the row's progress lookup and monitor
    // callback are tied to that id. The two list comparisons stand last, so they run only when all
    // the single fields agree.
    return a.hasRedFlag == b.hasRedFlag && a.isRead == b.isRead && a.hasAttachment == b.hasAttachment &&
           a.hasReply == b.hasReply && a.hasForward == b.hasForward && a.mailCount == b.mailCount &&
           a.shouldShowSendError == b.shouldShowSendError && a.sendErrorDesc == b.sendErrorDesc &&
           a.senderName == b.senderName && a.sendDate == b.sendDate && a.subject == b.subject && a.brief == b.brief &&
           sameAttendee(a.sender, b.sender) && a.latestSentMail.isNull() == b.latestSentMail.isNull() &&
           (a.latestSentMail.isNull() || a.latestSentMail.itemID() == b.latestSentMail.itemID()) &&
           a.mailFrom == b.mailFrom && a.senderEmail == b.senderEmail && a.fromEmail == b.fromEmail &&
           a.showSecurityWarning == b.showSecurityWarning && a.securityWarning == b.securityWarning &&
           a.isSentFolder == b.isSentFolder && a.isDraftFolder == b.isDraftFolder && sameTags() && sameSenders();
}

}  // namespace

SessionRowDelegate::SessionRowDelegate(int objectRole, QObject* parent)
    : QStyledItemDelegate(parent), objectRole_(objectRole), matcher_(defaultMatcher),
      painter_([this] {
          if (view_) view_->viewport()->update();
      }),
      heights_([this](const QModelIndex& index) { return heightOf(index); }) {
    static_assert(kRowHeight < 256 && kBusinessRowHeight < 256 && kGroupRowHeight < 256);
}

// Withdraws each kept row that has a sent mail, so the monitor is not left with models of a
// delegate that is gone. A monitor given to setProgressMonitor is held by plain pointer and must
// still be alive here.
SessionRowDelegate::~SessionRowDelegate() {
    if (monitor_ || !entries_.isEmpty()) {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            const WANMail& sent = it->model->answers().latestSentMail;
            if (!sent.isNull()) monitor().cancelMonitorForMail(sent, it->model.get());
        }
    }
}

void SessionRowDelegate::attach(QAbstractItemView* view) {
    view_ = view;
    if (!view) return;
    view->setMouseTracking(true);
    view->viewport()->installEventFilter(this);
    if (QAbstractItemModel* model = view->model()) {
        heights_.follow(model);
        // The changed roles and columns are ignored: dropRows compares the rows' answers itself.
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    dropRows(topLeft.parent(), topLeft.row(), bottomRight.row());
                });
        connect(model, &QAbstractItemModel::modelReset, this, &SessionRowDelegate::invalidateAll);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SessionRowDelegate::invalidateAll);
        // The signal comes after the removal, so the removed rows are recognised by their invalid
        // keys and not by the announced range, whose numbers may by now belong to other rows.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            // The removed rows' indexes are no longer valid.
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (it.key().isValid()) {
                    ++it;
                    continue;
                }
                // The reference points into the entry's model, so the cancellation has to come
                // before the erase.
                const WANMail& sent = it->model->answers().latestSentMail;
                if (!sent.isNull()) monitor().cancelMonitorForMail(sent, it->model.get());
                it = entries_.erase(it);
            }
        });
    }
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &SessionRowDelegate::pruneOffscreen);
}

// Kept view models were made with the old searching flag, so all entries go, even when only the
// term or scope differs.
void SessionRowDelegate::setSearching(bool searching, const QString& term, quint64 scope) {
    searching_ = searching;
    searchTerm_ = term;
    searchScope_ = scope;
    invalidateAll();
}

// Looked up at each call: replacing the monitor while rows are kept would send their cancellations
// to the new one. Set it before rows are painted.
SentMailReadProgressMonitor& SessionRowDelegate::monitor() const {
    return monitor_ ? *monitor_ : SentMailReadProgressMonitor::shared();
}

void SessionRowDelegate::invalidateAll() {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const WANMail& sent = it->model->answers().latestSentMail;
        if (!sent.isNull()) monitor().cancelMonitorForMail(sent, it->model.get());
        // modelFor hands out shared pointers, so a model can outlive its entry; without its
        // callback it no longer caches progress or repaints the row.
        it->model->setSentProgressUpdateCallback({});
    }
    entries_.clear();
    if (view_) view_->viewport()->update();
}

// Forgets one row without repainting it; a row that has no entry is ignored. The next request for
// the row fills a new one.
void SessionRowDelegate::dropEntry(const QPersistentModelIndex& index) {
    const auto found = entries_.find(index);
    if (found == entries_.end()) return;
    const WANMail& sent = found->model->answers().latestSentMail;
    if (!sent.isNull()) monitor().cancelMonitorForMail(sent, found->model.get());
    found->model->setSentProgressUpdateCallback({});
    entries_.erase(found);
}

void SessionRowDelegate::dropRows(const QModelIndex& parent, int first, int last) {
    // A change announces one span from its first updated row to its last,
    // and a list being synchronised announces many: a kept row whose record
    // still answers the same keeps its answers and laid-out texts, so the
    // rows on screen are not worked out again for a change elsewhere.
    std::vector<QPersistentModelIndex> gone;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const QPersistentModelIndex& key = it.key();
        // Only kept rows inside the span are worked out again. With rows 10 to 18 kept and a
        // change announced for 3 to 40, nine rows are refilled, and if only row 12 answers
        // differently, only its entry goes.
        if (key.parent() != parent || key.row() < first || key.row() > last) continue;
        // A trial model for the comparison: it is neither registered with the monitor nor asked
        // names for, and is discarded afterwards.
        WANSessionViewModel now(key.data(objectRole_), searching_);
        now.fill();
        if (!sameAnswers(now.answers(), it->model->answers())) gone.push_back(key);
    }
    // Dropped after the loop, because erasing from the hash inside it would invalidate the
    // iterator.
    for (const auto& key : gone) dropEntry(key);
}

void SessionRowDelegate::pruneOffscreen() {
    if (!view_) return;
    const QRect visible = view_->viewport()->rect();
    std::vector<QPersistentModelIndex> gone;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // A partly visible row intersects the viewport and stays. Rows that scroll back in are
        // filled and registered anew.
        if (!it.key().isValid() || !view_->visualRect(it.key()).intersects(visible)) gone.push_back(it.key());
    }
    for (const auto& key : gone) dropEntry(key);
}

void SessionRowDelegate::repaint(const QPersistentModelIndex& index) const {
    if (view_ && index.isValid()) view_->update(index);
}

std::shared_ptr<WANSessionViewModel> SessionRowDelegate::modelFor(const QModelIndex& index) const {
    return entryFor(index).model;
}

// Const because painting calls it, though it adds to the mutable hash. The copy returned shares
// its model and painted state with the kept entry, so layouts stored through it persist.
SessionRowDelegate::Entry SessionRowDelegate::entryFor(const QModelIndex& index) const {
    const QPersistentModelIndex key(index);
    if (const auto found = entries_.find(key); found != entries_.end()) return *found;

    auto model = std::make_shared<WANSessionViewModel>(index.data(objectRole_), searching_);
    model->fill();
    const SessionRowAnswers& a = model->answers();
    if (a.sender.isNull()) qInfo("sender is nil");
    const Entry made{model, dateText(a), std::make_shared<SessionRowPainted>()};
    // Stored before names are asked, since the matcher may answer at once and its callback ignores
    // a row that has no entry.
    entries_.insert(key, made);

    // Read progress: the row shows the cached value and keeps it current.
    if (!a.latestSentMail.isNull()) {
        const QString mailId = a.latestSentMail.itemID();
        QPointer<const SessionRowDelegate> self(this);
        // The callback holds the mail's id and not the model, which owns the callback and would
        // otherwise keep itself alive. The persistent key follows the row when it moves.
        model->setSentProgressUpdateCallback([self, key, mailId](double progress) {
            if (!self) return;
            // paintRow reads progress from the monitor's cache, so the value has to be there
            // before the repaint.
            self->monitor().cacheProgress(progress, mailId);
            self->repaint(key);
        });
        // A cached 1.0 means everybody has read the mail, so there is nothing left to watch; at
        // 0.75 the row registers.
        if (monitor().progressForMailID(mailId) < 1.0) monitor().monitorSentProgressForMail(a.latestSentMail, model);
    }
    askNames(key, model);
    return made;
}

void SessionRowDelegate::askNames(const QPersistentModelIndex& key,
                                  const std::shared_ptr<WANSessionViewModel>& model) const {
    // Names: asked once per fill. The module answers at once from its
    // memory cache and again when every address has a name; each answer
    // recomputes the kept model's answers in place (the entry stays, so the
    // repaint does not ask again) and repaints the row only when its sender
    // name changed.
    const SessionRowAnswers& a = model->answers();
    WANDisplayNameMaps addresses;
    for (const WANAttendee& attendee : a.senders) {
        // Counts senders, not distinct addresses: of nine senders the first six are asked for.
        if (addresses.size() == kMaxMatchedNames) break;
        addresses.push_back({{attendee.email(), attendeeDisplayName(attendee)}});
    }
    // The sender's picture: asked with the names, once per address.
    if (!a.sender.isNull()) painter_.requestPhoto(a.sender);
    if (addresses.isEmpty() || !matcher_) return;
    QPointer<SessionRowDelegate> self(const_cast<SessionRowDelegate*>(this));
    // Weak, so a pending answer does not keep a dropped row's model alive.
    std::weak_ptr<WANSessionViewModel> weakModel = model;
    matcher_(addresses, self.data(), [self, key, weakModel] {
        if (!self) return;
        // Only when the row still shows the model that asked.
        const auto found = self->entries_.find(key);
        // An entry may have been dropped and made again since the question; its new model has
        // asked for itself. An expired pointer locks to null and matches no kept model.
        if (found == self->entries_.end() || found->model != weakModel.lock()) return;
        const std::shared_ptr<WANSessionViewModel> asker = found->model;
        const QString before = asker->answers().senderName;
        asker->fill();
        // No row has width -1, so the next geometry call lays the row out again with the refilled
        // answers.
        found->painted->geometryWidth = -1;
        if (asker->answers().senderName != before) self->repaint(key);
    });
}

SessionRowDelegate::Geometry SessionRowDelegate::geometry(const QRect& rect, const QModelIndex& index) const {
    // Worked out once per row and width, at the origin, and moved to the
    // row's place.
    const Entry entry = entryFor(index);
    SessionRowPainted& painted = *entry.painted;
    // At width 320 the layout is made once; a row at y 258 gets the same rectangles moved down by
    // 258. Resizing to 400 lays it out again.
    if (painted.geometryWidth != rect.width()) {
        painted.geometry = layOutSessionRow(painter_.look(), rect.width(), isBusinessSessionRow(index.data(objectRole_)),
                                            entry.model->answers(), entry.dateText);
        painted.geometryWidth = rect.width();
    }
    return painted.geometry.translated(rect.topLeft());
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, heights_.heightOf(index));
}

// Reads the record alone, so measuring rows that were never painted fills no view model and asks
// for no names.
int SessionRowDelegate::heightOf(const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    return isSessionGroupRow(record) ? kGroupRowHeight : isBusinessSessionRow(record) ? kBusinessRowHeight : kRowHeight;
}

QString SessionRowDelegate::spokenText(const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    // A date-group record is a number, not a mail or conversation, so it is answered before
    // entryFor would make a view model of it.
    if (isSessionGroupRow(record)) return groupTitle(record.toLongLong());
    const Entry entry = entryFor(index);
    const SessionRowAnswers& a = entry.model->answers();
    QStringList parts;
    // The calendar's row is painted under the calendar's name, and so read;
    // it paints no read state (its invitations have their own), nor says one.
    const bool calendarRow = hasCalendarRowPainter() && isCalendarSessionRow(record);
    if (calendarRow) parts << localized(QStringLiteral("mail.calendar.publicSender"));
    else if (!a.senderName.isEmpty()) parts << a.senderName;
    parts << (a.subject.isEmpty() ? localized(QStringLiteral("mail.common.notitle")) : a.subject);
    if (!entry.dateText.isEmpty()) parts << entry.dateText;
    if (!a.isRead && !calendarRow) parts << localized(QStringLiteral("mail.session.spoken.unread"));
    if (a.hasRedFlag) parts << localized(QStringLiteral("mail.session.spoken.flagged"));
    // The count is spoken from two mails up; a single mail adds nothing.
    if (a.mailCount > 1) parts << localized(QStringLiteral("mail.session.spoken.mails")).arg(a.mailCount);
    return parts.join(QStringLiteral(", "));
}

QString SessionRowDelegate::groupTitle(qint64 negatedSendDate) {
    QString title = localized(QStringLiteral("mail.session.section.yesterday"));
    if (negatedSendDate == 0) return QString();
    // The record holds the seconds negated: -86400 stands for 86400, one day after the epoch.
    title = date::descriptionForSessionSection(QDateTime::fromSecsSinceEpoch(-negatedSendDate));
    return title;
}

void SessionRowDelegate::paintHeaderCell(QPainter* painter, const QRect& rect, bool highlighted, const QString& title) {
    SessionRowPainter::paintHeaderCell(painter, rect, highlighted, title);
}

void SessionRowDelegate::paintMailTableRowSelection(QPainter* painter, const QRect& bounds) {
    SessionRowPainter::paintMailTableRowSelection(painter, bounds);
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    if (isSessionGroupRow(record)) {
        painter_.paintGroupRow(painter, option.rect, groupTitle(record.toLongLong()));
        return;
    }
    // When the calendar painter is absent or declines, the row falls through to the ordinary
    // painting.
    if (paintCalendarRow(painter, option, record)) return;
    paintRow(painter, option, index);
}

void SessionRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // This copy keeps the model alive while the answers are used by reference below.
    const Entry entry = entryFor(index);
    const SessionRowAnswers& a = entry.model->answers();
    const Geometry g = geometry(option.rect, index);
    const QString& term = searchTerm_;
    // Scope 0 marks the term in subject and summary, scope 2 in the subject alone, and other
    // scopes in neither.
    const bool markSubject = !term.isEmpty() && (searchScope_ == 0 || searchScope_ == 2);
    const bool markSummary = !term.isEmpty() && searchScope_ == 0;
    const double progress = a.latestSentMail.isNull() ? 0.0 : monitor().progressForMailID(a.latestSentMail.itemID());
    painter_.paintRow(painter, option,
                      {a, entry.dateText, g, progress, markSubject ? term : QString(), markSummary ? term : QString()},
                      *entry.painted);
}

}  // namespace kvm
