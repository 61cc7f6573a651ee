#include "UI/Mail/Session/session_row_delegate.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QHelpEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStaticText>
#include <QToolTip>
#include <cmath>

#include "Infrastructure/Category/kvm_localized.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsdate_zorvel.h"
#include "Infrastructure/Category/nsstring_wanex.h"
#include "UI/Components/Common/kvm_ui_configuration.h"
#include "UI/Components/Common/qxcity_icon_font.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Common/wan_web_image_manager.h"
#include "UI/Mail/Session/sent_mail_read_progress_monitor.h"

namespace kvm {

namespace {

// Row layout, in the row's own coordinates.
constexpr int kAvatarLeft = 20, kAvatarTop = 14, kAvatarSize = 40;
constexpr int kContentLeft = 72;
constexpr int kSenderTop = 12, kSenderHeight = 20;
constexpr int kSubjectTop = 36, kSubjectHeight = 18;
constexpr int kSummaryTop = 57, kSummaryHeight = 18;
constexpr int kDateWidth = 40, kDateRight = 16;
constexpr int kDotSize = 8, kDotCentreX = 10;
constexpr int kIconSize = 16;
constexpr int kMaxMatchedNames = 6;
constexpr qint32 kAllMatchDomains = 255;

QColor grey(double white) { return QColor::fromRgbF(white, white, white); }
QColor grey255(int value) { return QColor(value, value, value); }

bool isBusiness(const QVariant& record) {
    return record.metaType() == QMetaType::fromType<WANSession>() && record.value<WANSession>().bizType() != 0;
}


QString dateText(const SessionRowAnswers& a) { return date::descriptionForSessionDisplay(a.sendDate); }

bool isGroupRow(const QVariant& record) {
    const int id = record.metaType().id();
    return id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::ULongLong;
}

void defaultMatcher(const WANDisplayNameMaps& addresses, QObject* receiver, std::function<void()> answered) {
    auto module = WANDisplayNameModule::GetInstance();
    const auto account = sdkContext().firstAccount();
    if (!module || !account) return;
    // The answer itself is not read: the module has filled its memory cache,
    // from which the row's names now resolve.
    module->matchDisplayNames(addresses, kAllMatchDomains, *account, receiver,
                              WANMatchDisplayNamesCallbackImp::create(
                                  [answered = std::move(answered)](const WANDisplayNameMaps&) { answered(); }));
}

}  // namespace

// One line of a row's text as last drawn: elided to its rectangle's width,
// laid out once, with the search term's marks; made again when the text,
// the term, the font or the rectangle's size changes.
struct SessionRowPaintedText {
    QString source;
    QString term;
    const QFont* font = nullptr;
    QSize size;
    QStaticText laid;
    QPointF offset;  // of the laid text's top left in the rectangle
    std::vector<std::pair<int, int>> marks;  // left (from the rectangle's left) and width
};

struct SessionRowDelegate::Painted {
    SessionRowPaintedText sender, date, subject, summary;
    int geometryWidth = -1;
    Geometry geometry;  // of a row at the origin, geometryWidth wide
};

namespace {

constexpr QRgb kMarkColor = 0xffffde78;

// Draws `text` elided into `rect`, vertically centred, with every
// case-insensitive occurrence of `term` on a highlight background; lays the
// text out only when `kept` holds another one.
void drawText(QPainter* painter, SessionRowPaintedText& kept, const QRect& rect, const QFont& font,
              const QFontMetrics& metrics, const QColor& color, const QString& text, const QString& term,
              bool alignRight = false) {
    if (kept.font != &font || kept.size != rect.size() || kept.source != text || kept.term != term) {
        kept.source = text;
        kept.term = term;
        kept.font = &font;
        kept.size = rect.size();
        const QString shown = metrics.elidedText(text, Qt::ElideRight, rect.width());
        kept.laid = QStaticText(shown);
        kept.laid.setTextFormat(Qt::PlainText);
        kept.laid.setPerformanceHint(QStaticText::AggressiveCaching);
        kept.laid.prepare(QTransform(), font);
        // Where a single line drawn into the rectangle with the vertical
        // centre alignment sits.
        const QFontMetricsF exact(font);
        const qreal width = exact.horizontalAdvance(shown);
        kept.offset = QPointF(alignRight ? rect.width() - width : 0, (rect.height() - (exact.ascent() + exact.descent())) / 2);
        kept.marks.clear();
        if (!term.isEmpty()) {
            const int textLeft = alignRight ? rect.width() - metrics.horizontalAdvance(shown) : 0;
            qsizetype from = 0;
            while ((from = shown.indexOf(term, from, Qt::CaseInsensitive)) >= 0) {
                kept.marks.emplace_back(textLeft + metrics.horizontalAdvance(shown.left(from)),
                                        metrics.horizontalAdvance(shown.mid(from, term.size())));
                from += term.size();
            }
        }
    }
    for (const auto& [left, width] : kept.marks) {
        painter->fillRect(QRect(rect.left() + left, rect.center().y() - metrics.height() / 2, width, metrics.height()),
                          QColor::fromRgb(kMarkColor));
    }
    painter->setFont(font);
    painter->setPen(color);
    painter->drawStaticText(QPointF(rect.topLeft()) + kept.offset, kept.laid);
}

}  // namespace

// Fonts, colours and metrics of the rows, made once.
struct SessionRowDelegate::Look {
    Look() : senderRead(KVMUIConfiguration::shared().r14Font()), senderUnread(KVMUIConfiguration::shared().m14Font()),
             subject(KVMUIConfiguration::shared().r12Font()), summary(KVMUIConfiguration::shared().r12Font()),
             date(KVMUIConfiguration::shared().l12Font()), badge(KVMUIConfiguration::systemFont(12, QFont::Medium)),
             group(KVMUIConfiguration::systemFont(11)), senderReadMetrics(senderRead),
             senderUnreadMetrics(senderUnread), subjectMetrics(subject), summaryMetrics(summary), dateMetrics(date),
             badgeMetrics(badge), groupMetrics(group) {}
    QFont senderRead, senderUnread, subject, summary, date, badge, group;
    QFontMetrics senderReadMetrics, senderUnreadMetrics, subjectMetrics, summaryMetrics, dateMetrics, badgeMetrics,
        groupMetrics;
    QColor senderColor = grey(0.2);
    QColor subjectColor = grey(0.2);
    QColor summaryColor = QColor(121, 121, 121);
    QColor dateColor = QColor(142, 142, 147);
    QColor unreadTint = KVMUIConfiguration::shared().unreadTintColor();
};

SessionRowDelegate::SessionRowDelegate(int objectRole, QObject* parent)
    : QStyledItemDelegate(parent), objectRole_(objectRole), matcher_(defaultMatcher), look_(std::make_unique<Look>()) {}

SessionRowDelegate::~SessionRowDelegate() {
    for (const auto& load : std::as_const(photoLoads_)) {
        if (load) load->cancel();
    }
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
        followHeights(model);
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                    dropRows(topLeft.parent(), topLeft.row(), bottomRight.row());
                });
        connect(model, &QAbstractItemModel::modelReset, this, &SessionRowDelegate::invalidateAll);
        connect(model, &QAbstractItemModel::layoutChanged, this, &SessionRowDelegate::invalidateAll);
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            // The removed rows' indexes are no longer valid.
            for (auto it = entries_.begin(); it != entries_.end();) {
                if (it.key().isValid()) {
                    ++it;
                    continue;
                }
                const WANMail& sent = it->model->answers().latestSentMail;
                if (!sent.isNull()) monitor().cancelMonitorForMail(sent, it->model.get());
                it = entries_.erase(it);
            }
        });
    }
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &SessionRowDelegate::pruneOffscreen);
}

void SessionRowDelegate::setSearching(bool searching, const QString& term, quint64 scope) {
    searching_ = searching;
    searchTerm_ = term;
    searchScope_ = scope;
    invalidateAll();
}

SentMailReadProgressMonitor& SessionRowDelegate::monitor() const {
    return monitor_ ? *monitor_ : SentMailReadProgressMonitor::shared();
}

void SessionRowDelegate::invalidateAll() {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const WANMail& sent = it->model->answers().latestSentMail;
        if (!sent.isNull()) monitor().cancelMonitorForMail(sent, it->model.get());
        it->model->setSentProgressUpdateCallback({});
    }
    entries_.clear();
    if (view_) view_->viewport()->update();
}

void SessionRowDelegate::dropEntry(const QPersistentModelIndex& index) {
    const auto found = entries_.find(index);
    if (found == entries_.end()) return;
    const WANMail& sent = found->model->answers().latestSentMail;
    if (!sent.isNull()) monitor().cancelMonitorForMail(sent, found->model.get());
    found->model->setSentProgressUpdateCallback({});
    entries_.erase(found);
}

namespace {

bool sameAttendee(const WANAttendee& a, const WANAttendee& b) {
    return a.isNull() == b.isNull() && (a.isNull() || (a.email() == b.email() && a.name() == b.name()));
}

// Whether a row would show, say and watch the same with `b` as with `a`.
bool sameAnswers(const SessionRowAnswers& a, const SessionRowAnswers& b) {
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

void SessionRowDelegate::dropRows(const QModelIndex& parent, int first, int last) {
    // A change announces one span from its first updated row to its last,
    // and a list being synchronised announces many: a kept row whose record
    // still answers the same keeps its answers and laid-out texts, so the
    // rows on screen are not worked out again for a change elsewhere.
    std::vector<QPersistentModelIndex> gone;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        const QPersistentModelIndex& key = it.key();
        if (key.parent() != parent || key.row() < first || key.row() > last) continue;
        WANSessionViewModel now(key.data(objectRole_), searching_);
        now.fill();
        if (!sameAnswers(now.answers(), it->model->answers())) gone.push_back(key);
    }
    for (const auto& key : gone) dropEntry(key);
}

void SessionRowDelegate::pruneOffscreen() {
    if (!view_) return;
    const QRect visible = view_->viewport()->rect();
    std::vector<QPersistentModelIndex> gone;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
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

SessionRowDelegate::Entry SessionRowDelegate::entryFor(const QModelIndex& index) const {
    const QPersistentModelIndex key(index);
    if (const auto found = entries_.find(key); found != entries_.end()) return *found;

    auto model = std::make_shared<WANSessionViewModel>(index.data(objectRole_), searching_);
    model->fill();
    const SessionRowAnswers& a = model->answers();
    if (a.sender.isNull()) qInfo("sender is nil");
    const Entry made{model, dateText(a), std::make_shared<Painted>()};
    entries_.insert(key, made);

    // Read progress: the row shows the cached value and keeps it current.
    if (!a.latestSentMail.isNull()) {
        const QString mailId = a.latestSentMail.itemID();
        QPointer<const SessionRowDelegate> self(this);
        std::weak_ptr<WANSessionViewModel> weakModel = model;
        model->setSentProgressUpdateCallback([self, key, mailId](double progress) {
            if (!self) return;
            self->monitor().cacheProgress(progress, mailId);
            self->repaint(key);
        });
        if (monitor().progressForMailID(mailId) < 1.0) monitor().monitorSentProgressForMail(a.latestSentMail, model);
    }

    // Names: asked once per fill. The module answers at once from its
    // memory cache and again when every address has a name; each answer
    // recomputes the kept model's answers in place (the entry stays, so the
    // repaint does not ask again) and repaints the row only when its sender
    // name changed.
    WANDisplayNameMaps addresses;
    for (const WANAttendee& attendee : a.senders) {
        if (addresses.size() == kMaxMatchedNames) break;
        addresses.push_back({{attendee.email(), attendeeDisplayName(attendee)}});
    }
    // The sender's picture: asked with the names, once per address.
    if (!a.sender.isNull()) requestPhoto(a.sender);
    if (!addresses.isEmpty() && matcher_) {
        QPointer<SessionRowDelegate> self(const_cast<SessionRowDelegate*>(this));
        std::weak_ptr<WANSessionViewModel> weakModel = model;
        matcher_(addresses, self.data(), [self, key, weakModel] {
            if (!self) return;
            // Only when the row still shows the model that asked.
            const auto found = self->entries_.find(key);
            if (found == self->entries_.end() || found->model != weakModel.lock()) return;
            const std::shared_ptr<WANSessionViewModel> asker = found->model;
            const QString before = asker->answers().senderName;
            asker->fill();
            found->painted->geometryWidth = -1;
            if (asker->answers().senderName != before) self->repaint(key);
        });
    }
    return made;
}

SessionRowDelegate::Geometry SessionRowDelegate::geometry(const QRect& rect, const QModelIndex& index) const {
    // Worked out once per row and width, at the origin, and moved to the
    // row's place.
    const Entry entry = entryFor(index);
    Painted& painted = *entry.painted;
    if (painted.geometryWidth != rect.width()) {
        painted.geometry = geometryAtOrigin(rect.width(), isBusiness(index.data(objectRole_)), entry);
        painted.geometryWidth = rect.width();
    }
    Geometry g = painted.geometry;
    const QPoint by = rect.topLeft();
    for (QRect* part : {&g.avatar, &g.dot, &g.failIndicator, &g.sender, &g.date, &g.subject, &g.summary, &g.badge}) {
        if (!part->isNull()) part->translate(by);
    }
    for (auto& icon : g.icons) icon.second.translate(by);
    for (QRect& square : g.tagSquares) {
        if (!square.isNull()) square.translate(by);
    }
    return g;
}

SessionRowDelegate::Geometry SessionRowDelegate::geometryAtOrigin(int w, bool business, const Entry& entry) const {
    Geometry g;
    const auto at = [](int x, int y, int width, int height) { return QRect(x, y, width, height); };
    const SessionRowAnswers& a = entry.model->answers();
    const int dateWidth = std::max(kDateWidth, look_->dateMetrics.horizontalAdvance(entry.dateText) + 2);
    const int dateLeft = w - kDateRight - dateWidth;
    g.avatar = at(kAvatarLeft, kAvatarTop, kAvatarSize, kAvatarSize);
    g.date = at(dateLeft, kSenderTop, dateWidth, kSenderHeight);
    const int senderCentre = kSenderTop + kSenderHeight / 2;
    g.dot = at(kDotCentreX - kDotSize / 2, senderCentre - kDotSize / 2, kDotSize, kDotSize);
    g.failIndicator = at(kDotCentreX - 7, senderCentre - 7, 14, 14);

    int x = dateLeft - 16;
    x -= 8;
    const auto slot = [&](Icon icon) {
        g.icons.push_back({icon, at(x, senderCentre - kIconSize / 2, kIconSize, kIconSize)});
        x -= kIconStep;
    };
    if (!a.latestSentMail.isNull()) slot(Icon::ReadStatus);
    if (a.hasAttachment) slot(Icon::Attachment);
    if (a.hasRedFlag) slot(Icon::Flag);
    if (a.hasReply) slot(Icon::Replied);
    if (a.hasForward) slot(Icon::Forwarded);
    if (!a.tags.isEmpty()) {
        const QRect tags = at(x, senderCentre - kIconSize / 2, kIconSize, kIconSize);
        for (int i = 0; i < 3; ++i) g.tagSquares[i] = at(x + 5 * i, senderCentre - 2, 4, 4);
        g.icons.push_back({Icon::Tags, tags});
        x -= kIconStep;
    }
    g.senderTrailing = w - x - 16;
    g.sender = at(kContentLeft, kSenderTop, std::max(0, w - g.senderTrailing - kContentLeft), kSenderHeight);
    g.subjectTrailing = 50;
    g.subject = at(kContentLeft, kSubjectTop, std::max(0, w - g.subjectTrailing - kContentLeft), kSubjectHeight);
    g.summary = at(kContentLeft, kSummaryTop, std::max(0, w - kDateRight - kContentLeft),
                   business ? kSummaryHeight * 2 + 4 : kSummaryHeight);
    if (a.mailCount >= 2) {
        const QString text = QString::number(a.mailCount);
        const int tw = static_cast<int>(std::ceil(look_->badgeMetrics.horizontalAdvance(text)));
        const int th = look_->badgeMetrics.height();
        const int subjectCentre = kSubjectTop + kSubjectHeight / 2;
        g.badge = at(w - 15 - (tw + 4), subjectCentre - th / 2 + 2, tw + 4, th);
    }
    return g;
}

SessionRowDelegate::Hit SessionRowDelegate::hitTest(const QRect& rect, const QModelIndex& index,
                                                     const QPoint& point) const {
    if (!rect.contains(point) || isGroupRow(index.data(objectRole_))) return Hit::None;
    const Geometry g = geometry(rect, index);
    if (g.avatar.contains(point)) return Hit::Avatar;
    for (const auto& [icon, square] : g.icons) {
        if (icon == Icon::ReadStatus && square.contains(point)) return Hit::ReadStatus;
    }
    // The dot is small: a few points around it count.
    const bool failing = modelFor(index)->answers().shouldShowSendError;
    if (!failing && g.dot.adjusted(-4, -4, 4, 4).contains(point)) return Hit::ReadDot;
    return Hit::None;
}

QString SessionRowDelegate::toolTipAt(const QRect& rect, const QModelIndex& index, const QPoint& point) const {
    if (isGroupRow(index.data(objectRole_))) return {};
    const Geometry g = geometry(rect, index);
    const SessionRowAnswers& a = modelFor(index)->answers();
    if (a.shouldShowSendError && g.failIndicator.contains(point)) return a.sendErrorDesc;
    if (g.date.contains(point)) return date::normalDesc(a.sendDate);
    if (g.subject.contains(point)) return a.subject;
    if (g.summary.contains(point)) return a.brief;
    return {};
}

bool SessionRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid()) return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = toolTipAt(option.rect, index, event->pos());
    if (text.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Mail texts are shown as written, never as markup.
    QToolTip::showText(event->globalPos(), QStringLiteral("<qt>%1</qt>").arg(text.toHtmlEscaped()), view);
    return true;
}

namespace {
SessionRowDelegate::CalendarRowPainter& calendarRowPainter() {
    static SessionRowDelegate::CalendarRowPainter painter;
    return painter;
}
SessionRowDelegate::CalendarRowPress& calendarRowPress() {
    static SessionRowDelegate::CalendarRowPress press;
    return press;
}
bool isCalendarParent(const QVariant& record) {
    if (record.metaType() != QMetaType::fromType<WANSession>()) return false;
    const WANSession session = record.value<WANSession>();
    return session.bizType() == 1 && session.parentSessionID().isEmpty();
}
}  // namespace

void SessionRowDelegate::setCalendarRowPainter(CalendarRowPainter painter) { calendarRowPainter() = std::move(painter); }
void SessionRowDelegate::setCalendarRowPress(CalendarRowPress press) { calendarRowPress() = std::move(press); }

bool SessionRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && calendarRowPress()) {
            const QVariant record = index.data(objectRole_);
            if (isCalendarParent(record) &&
                calendarRowPress()(option, record.value<WANSession>(), mouse->position().toPoint())) {
                return true;
            }
        }
        if (mouse->button() == Qt::LeftButton) {
            switch (hitTest(option.rect, index, mouse->position().toPoint())) {
                case Hit::Avatar: emit avatarPressed(index); return true;
                case Hit::ReadDot: emit readDotPressed(index); return true;
                default: break;
            }
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool onEye = hitTest(option.rect, index, mouse->position().toPoint()) == Hit::ReadStatus;
        const QPersistentModelIndex here(index);
        if (onEye && hoveredEye_ != here) {
            if (hoveredEye_.isValid()) emit readStatusHovered(hoveredEye_, false);
            hoveredEye_ = here;
            emit readStatusHovered(index, true);
        } else if (!onEye && hoveredEye_.isValid() && hoveredEye_ == here) {
            hoveredEye_ = QPersistentModelIndex();
            emit readStatusHovered(index, false);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool SessionRowDelegate::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the list leaves the eye too.
    if (event->type() == QEvent::Leave && hoveredEye_.isValid()) {
        const QModelIndex left = hoveredEye_;
        hoveredEye_ = QPersistentModelIndex();
        emit readStatusHovered(left, false);
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

QSize SessionRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    int height = 0;
    const size_t row = static_cast<size_t>(index.row());
    const bool kept = index.model() == heightsModel_ && (heightsInStep_ || catchUpHeights()) &&
                      row < heights_.size() && !index.parent().isValid();
    if (kept) height = heights_[row];
    if (height == 0) height = heightOf(index);
    if (kept) heights_[row] = static_cast<quint8>(height);
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, height);
}

int SessionRowDelegate::heightOf(const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    return isGroupRow(record) ? kGroupRowHeight : isBusiness(record) ? kBusinessRowHeight : kRowHeight;
}

bool SessionRowDelegate::catchUpHeights() const {
    if (!pending_ || pending_->taken || !heightsModel_) return false;
    const size_t count = size_t(pending_->last - pending_->first + 1);
    const size_t first = size_t(pending_->first);
    if (pending_->inserted) {
        if (first > heights_.size() || size_t(heightsModel_->rowCount()) != heights_.size() + count) return false;
        heights_.insert(heights_.begin() + first, count, quint8(0));
    } else {
        if (first + count > heights_.size() || size_t(heightsModel_->rowCount()) != heights_.size() - count) return false;
        heights_.erase(heights_.begin() + first, heights_.begin() + first + count);
    }
    pending_->taken = true;
    heightsInStep_ = true;
    return true;
}

void SessionRowDelegate::followHeights(QAbstractItemModel* model) {
    static_assert(kRowHeight < 256 && kBusinessRowHeight < 256 && kGroupRowHeight < 256);
    heightsModel_ = model;
    heights_.assign(static_cast<size_t>(model->rowCount()), 0);
    heightsInStep_ = true;
    pending_.reset();
    // A layout between a change's announcement and its end (a slot of the
    // announcement that asks the view for a row's place) would read the
    // heights of the old numbering: until the model has made the change,
    // heights come from the records.
    const auto pause = [this] {
        heightsInStep_ = false;
        pending_.reset();
    };
    const auto pauseFor = [this](bool inserted) {
        return [this, inserted](const QModelIndex& parent, int first, int last) {
            heightsInStep_ = false;
            pending_.reset();
            if (!parent.isValid() && first >= 0 && last >= first) pending_ = PendingRows{first, last, inserted, false};
        };
    };
    const auto renew = [this, model] {
        heights_.assign(static_cast<size_t>(model->rowCount()), 0);
        heightsInStep_ = true;
        pending_.reset();
    };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, pauseFor(true));
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, pauseFor(false));
    connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, pause);
    connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, pause);
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, pause);
    connect(model, &QAbstractItemModel::rowsMoved, this, renew);
    connect(model, &QAbstractItemModel::layoutChanged, this, renew);
    connect(model, &QAbstractItemModel::modelReset, this, renew);
    connect(model, &QObject::destroyed, this, [this] {
        heightsModel_ = nullptr;
        heightsInStep_ = false;
        heights_.clear();
        pending_.reset();
    });
    // The change's end: taken already by a layout of the view's, or now.
    // Rows under another row are not the list's: any change there renews.
    const auto ended = [this, renew](bool inserted) {
        return [this, renew, inserted](const QModelIndex& parent, int first, int last) {
            const bool same = pending_ && pending_->inserted == inserted && pending_->first == first &&
                              pending_->last == last && !parent.isValid();
            if (!same || (!pending_->taken && !catchUpHeights())) return renew();
            pending_.reset();
            if (heights_.size() != size_t(heightsModel_->rowCount())) return renew();
            heightsInStep_ = true;
        };
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, ended(true));
    connect(model, &QAbstractItemModel::rowsRemoved, this, ended(false));
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                if (topLeft.parent().isValid()) return;
                forgetHeights(topLeft.row(), bottomRight.row());
            });
}

void SessionRowDelegate::forgetHeights(int first, int last) {
    const int end = std::min<int>(last + 1, static_cast<int>(heights_.size()));
    for (int row = std::max(first, 0); row < end; ++row) heights_[row] = 0;
}

QString SessionRowDelegate::spokenText(const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    if (isGroupRow(record)) return groupTitle(record.toLongLong());
    const Entry entry = entryFor(index);
    const SessionRowAnswers& a = entry.model->answers();
    QStringList parts;
    // The calendar's row is painted under the calendar's name, and so read;
    // it paints no read state (its invitations have their own), nor says one.
    const bool calendarRow = calendarRowPainter() && isCalendarParent(record);
    if (calendarRow) parts << localized(QStringLiteral("mail.calendar.publicSender"));
    else if (!a.senderName.isEmpty()) parts << a.senderName;
    parts << (a.subject.isEmpty() ? localized(QStringLiteral("mail.common.notitle")) : a.subject);
    if (!entry.dateText.isEmpty()) parts << entry.dateText;
    if (!a.isRead && !calendarRow) parts << localized(QStringLiteral("mail.session.spoken.unread"));
    if (a.hasRedFlag) parts << localized(QStringLiteral("mail.session.spoken.flagged"));
    if (a.mailCount > 1) parts << localized(QStringLiteral("mail.session.spoken.mails")).arg(a.mailCount);
    return parts.join(QStringLiteral(", "));
}

QString SessionRowDelegate::groupTitle(qint64 negatedSendDate) {
    QString title = localized(QStringLiteral("mail.session.section.yesterday"));
    if (negatedSendDate == 0) return QString();
    title = date::descriptionForSessionSection(QDateTime::fromSecsSinceEpoch(-negatedSendDate));
    return title;
}

void SessionRowDelegate::paintHeaderCell(QPainter* painter, const QRect& rect, bool highlighted, const QString& title) {
    painter->save();
    const QRect strip(rect.left(), rect.bottom(), rect.width(), 1);
    const QRect rest(rect.left(), rect.top(), rect.width(), rect.height() - 1);
    QLinearGradient gradient(rest.topLeft(), rest.bottomLeft());
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, grey(0.9));
    painter->fillRect(rest, gradient);
    if (highlighted) painter->fillRect(rest, QColor(0, 0, 0, 26));
    painter->fillRect(strip, grey(0.8));
    painter->setPen(grey(0.2));
    painter->setFont(KVMUIConfiguration::shared().r12Font());
    painter->drawText(rest.adjusted(6, 1, -6, -1), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter->restore();
}

void SessionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QVariant record = index.data(objectRole_);
    if (isGroupRow(record)) {
        paintGroupRow(painter, option.rect, record.toLongLong());
        return;
    }
    if (record.metaType() == QMetaType::fromType<WANSession>() && calendarRowPainter()) {
        const WANSession session = record.value<WANSession>();
        if (session.bizType() == 1 && session.parentSessionID().isEmpty() &&
            calendarRowPainter()(painter, option, session)) {
            return;
        }
    }
    paintRow(painter, option, index);
}

void SessionRowDelegate::paintGroupRow(QPainter* painter, const QRect& rect, qint64 number) const {
    painter->save();
    painter->setFont(look_->group);
    painter->setPen(grey(0.6));
    painter->drawText(rect.adjusted(kAvatarLeft, 0, -kDateRight, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      groupTitle(number));
    painter->restore();
}

void SessionRowDelegate::requestPhoto(const WANAttendee& attendee) const {
    const QString email = attendee.email();
    if (photos_.contains(email)) return;
    const AvatarServices& services = avatarServices();
    std::shared_ptr<WANWebImageManager> manager;
    if (!email.isEmpty() && !photoLoads_.contains(email) && services.managerWithName) {
        manager = services.managerWithName(QStringLiteral("avatar"));
        // Asked once per address, with or without a manager.
        if (!manager) photoLoads_.insert(email, nullptr);
    }
    if (manager) {
        if (!manager->hasImageDownloader()) manager->useSharedAvatarDownloader();
        AvatarDownloadParam param;
        param.account = sdkContext().firstAccount();
        param.email = email;
        param.pixelSize = avatar::avatarSizeForImageSize(kAvatarSize * 2.0);
        param.quality = 1;
        const QImage cached = manager->memCachedImageForParam(param);
        if (!cached.isNull()) {
            photos_.insert(email, WANAvatarDrawUtil::circledImage(cached, QSize(kAvatarSize * 2, kAvatarSize * 2)));
            return;
        }
        QPointer<SessionRowDelegate> self(const_cast<SessionRowDelegate*>(this));
        auto land = [self, email](const QImage& image) {
            if (!self || image.isNull()) return;
            self->photos_.insert(email, WANAvatarDrawUtil::circledImage(image, QSize(kAvatarSize * 2, kAvatarSize * 2)));
            if (self->view_) self->view_->viewport()->update();
        };
        photoLoads_.insert(email, nullptr);  // asked: not again while it runs
        auto operation = manager->downloadImageWithParam(
            param, WANWebImageManager::kRetryFailed, [land](const QImage& image, const QString&, int, bool) {
                // The picture lands on the GUI thread, whichever thread the
                // loader answers on.
                QMetaObject::invokeMethod(qApp, [land, image] { land(image); }, Qt::QueuedConnection);
            });
        if (photoLoads_.contains(email)) photoLoads_.insert(email, operation);
    }
}

QImage SessionRowDelegate::avatarFor(const WANAttendee& attendee) const {
    if (const auto photo = photos_.constFind(attendee.email()); photo != photos_.cend()) return *photo;
    const QString key = QStringLiteral("avatar:") + attendee.email() + u'\n' + attendee.name();
    if (const auto found = images_.constFind(key); found != images_.cend()) return *found;
    const QString nick = attendee.name().isEmpty() ? attendee.email() : attendee.name();
    const QImage image = WANAvatarDrawUtil::placeHolderWithEmail(attendee.email(), nick, kAvatarSize);
    images_.insert(key, image);
    return image;
}

QImage SessionRowDelegate::iconImage(const QString& name, const QString& glyph, const QColor& color, int size) const {
    const QString key = name + u'\n' + color.name(QColor::HexArgb) + u'\n' + QString::number(size);
    if (const auto found = images_.constFind(key); found != images_.cend()) return *found;
    QImage image = string::namedImage(name);
    if (image.isNull()) image = icon::imageWithIconName(glyph, size, color);
    images_.insert(key, image);
    return image;
}

QImage SessionRowDelegate::arrowImage(const QString& name, bool forward) const {
    if (const auto found = images_.constFind(name); found != images_.cend()) return *found;
    QImage image = string::namedImage(name);
    if (image.isNull()) {
        // A bent arrow: back to the left for a reply, on to the right for a
        // forward.
        image = QImage(kIconSize * 2, kIconSize * 2, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(2, 2);
        if (forward) p.translate(kIconSize, 0), p.scale(-1, 1);
        p.setPen(QPen(grey(0.45), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath bend;
        bend.moveTo(3.5, 7.5);
        bend.lineTo(9.5, 7.5);
        bend.cubicTo(12.5, 7.5, 13.5, 9.5, 13.5, 12.5);
        p.drawPath(bend);
        QPainterPath head;
        head.moveTo(6.5, 4.5);
        head.lineTo(3.5, 7.5);
        head.lineTo(6.5, 10.5);
        p.drawPath(head);
    }
    images_.insert(name, image);
    return image;
}

void SessionRowDelegate::paintRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QRect rect = option.rect;
    const Look& look = *look_;
    const Entry entry = entryFor(index);
    const std::shared_ptr<WANSessionViewModel> model = entry.model;
    const SessionRowAnswers& a = model->answers();
    const QString date = entry.dateText;
    const Geometry g = geometry(rect, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    paintSessionRowCard(painter, option);

    // Avatar: the shown attendee, or a white disc.
    if (!a.sender.isNull()) {
        painter->drawImage(g.avatar, avatarFor(a.sender));
    } else {
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::white);
        painter->drawEllipse(g.avatar);
    }

    // Read dot, or the send-failure indicator in its place.
    if (a.shouldShowSendError) {
        painter->drawImage(g.failIndicator,
                           iconImage(QStringLiteral("mail_send_fail_indicator"), QStringLiteral("error"),
                                     QColor(240, 73, 68), g.failIndicator.width()));
    } else {
        painter->setPen(a.isRead ? QPen(grey255(230), 1) : Qt::NoPen);
        painter->setBrush(a.isRead ? QColor(Qt::white) : look.unreadTint);
        painter->drawEllipse(QRectF(g.dot).adjusted(0.5, 0.5, -0.5, -0.5));
    }

    const QString& term = searchTerm_;
    Painted& kept = *entry.painted;
    drawText(painter, kept.sender, g.sender, a.isRead ? look.senderRead : look.senderUnread,
             a.isRead ? look.senderReadMetrics : look.senderUnreadMetrics, look.senderColor, a.senderName, {});
    drawText(painter, kept.date, g.date, look.date, look.dateMetrics, look.dateColor, date, {}, true);
    const bool markSubject = !term.isEmpty() && (searchScope_ == 0 || searchScope_ == 2);
    const bool markSummary = !term.isEmpty() && searchScope_ == 0;
    drawText(painter, kept.subject, g.subject, look.subject, look.subjectMetrics, look.subjectColor, a.subject,
             markSubject ? term : QString());
    if (g.summary.height() > kSummaryHeight) {
        painter->setFont(look.summary);
        painter->setPen(look.summaryColor);
        painter->drawText(g.summary, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                          look.summaryMetrics.elidedText(a.brief, Qt::ElideRight, g.summary.width() * 2 - 20));
    } else {
        drawText(painter, kept.summary, g.summary, look.summary, look.summaryMetrics, look.summaryColor, a.brief,
                 markSummary ? term : QString());
    }

    // Status icons, rightmost first.
    for (const auto& [icon, square] : g.icons) {
        switch (icon) {
            case Icon::ReadStatus: {
                const double progress = monitor().progressForMailID(a.latestSentMail.itemID());
                const QRectF ring = QRectF(square).adjusted(1.5, 1.5, -1.5, -1.5);
                painter->setBrush(Qt::NoBrush);
                painter->setPen(QPen(grey255(210), 1.5));
                painter->drawEllipse(ring);
                painter->setPen(QPen(QColor(58, 145, 252), 1.5));
                painter->drawArc(ring, 90 * 16, -static_cast<int>(std::lround(progress * 360 * 16)));
                painter->drawImage(QRectF(square).adjusted(4, 4, -4, -4),
                                   iconImage(QStringLiteral("maillist_readstatus"), QStringLiteral("icon_eye"),
                                             grey(0.4), 8));
                break;
            }
            case Icon::Attachment:
                painter->drawImage(square, iconImage(QStringLiteral("maillist_attachment"), QStringLiteral("ATTACHMENT"),
                                                     grey(0.45), kIconSize));
                break;
            case Icon::Flag:
                painter->drawImage(square, iconImage(QStringLiteral("maillist_flaged"), QStringLiteral("flag"),
                                                     QColor(240, 73, 68), kIconSize));
                break;
            case Icon::Replied:
                painter->drawImage(square, arrowImage(QStringLiteral("maillist_replyed"), false));
                break;
            case Icon::Forwarded:
                painter->drawImage(square, arrowImage(QStringLiteral("maillist_forwarded"), true));
                break;
            case Icon::Tags:
                painter->setRenderHint(QPainter::Antialiasing, false);
                for (int i = 0; i < 3; ++i) {
                    const QRectF square4 = g.tagSquares[i];
                    if (i < a.tags.size()) {
                        painter->fillRect(square4, string::colorWithHexString(a.tags[i].color));
                    } else {
                        const double inset = 0.5 - 0.1 * i;
                        painter->setPen(QPen(grey(0.8), 1));
                        painter->setBrush(Qt::NoBrush);
                        painter->drawRect(square4.adjusted(inset, inset, -inset, -inset));
                    }
                }
                painter->setRenderHint(QPainter::Antialiasing, true);
                break;
        }
    }

    if (!g.badge.isNull()) {
        QPainterPath badge;
        badge.addRoundedRect(g.badge, 2, 2);
        painter->fillPath(badge, grey255(238));
        painter->setFont(look.badge);
        painter->setPen(grey(0.2));
        painter->drawText(g.badge, Qt::AlignCenter, QString::number(a.mailCount));
    }
    painter->restore();
}

void paintSessionRowCard(QPainter* painter, const QStyleOptionViewItem& option) {
    const QRectF card = QRectF(option.rect).adjusted(9, 7, -14, -7);
    if (option.state & QStyle::State_Selected) {
        for (int ring = 6; ring >= 1; --ring) {
            QPainterPath glow;
            glow.addRoundedRect(card.adjusted(-ring, -ring, ring, ring), 8 + ring, 8 + ring);
            painter->fillPath(glow, QColor(58, 145, 252, 10 + (6 - ring) * 6));
        }
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        painter->fillPath(path, Qt::white);
    } else if (option.state & QStyle::State_MouseOver) {
        QPainterPath path;
        path.addRoundedRect(card, 8, 8);
        painter->fillPath(path, grey255(246));
    }
}

}  // namespace kvm
