#include "UI/Calendar/Page/calendar_reminders.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

#include "UI/Calendar/Shared/calendar_sql_model_cache.h"

namespace calendarui {

namespace {

const QString kNotificationID = QStringLiteral("KVMNotificationID");

// A pending moment more than an hour off is looked at again meanwhile: the
// timer does not run while the machine sleeps, and the clock may be set.
constexpr qint64 kLongestWait = 3600;

WANCalendarInstance rowAt(acd::Model* model, ACDIP ip) { return model ? instanceOf(model->objectAtACDIP(ip)) : WANCalendarInstance(); }

// A map entry already there stays.
void record(std::unordered_map<ACDIP, WANCalendarInstance>& rows, ACDIP ip, const WANCalendarInstance& row) {
    if (!row.isNull()) rows.emplace(ip, row);
}

}  // namespace

// ---- KVMUserNotificationCenter

KVMUserNotificationCenter::KVMUserNotificationCenter(Post post, Clock now, QObject* parent)
    : QObject(parent), post_(std::move(post)), now_(std::move(now)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &KVMUserNotificationCenter::deliverDue);
}

qint64 KVMUserNotificationCenter::now() const { return now_ ? now_() : QDateTime::currentSecsSinceEpoch(); }

void KVMUserNotificationCenter::scheduleNotification(KVMUserNotification notification) {
    notification.serial = nextSerial_++;
    byDate_.emplace(notification.deliveryDate, notification.serial);
    pending_.insert(notification.serial, std::move(notification));
    arm();
}

QList<KVMUserNotification> KVMUserNotificationCenter::scheduledNotifications() const {
    QList<KVMUserNotification> out;
    out.reserve(qsizetype(byDate_.size()));
    for (const auto& [date, serial] : byDate_) out.push_back(pending_.value(serial));
    return out;
}

void KVMUserNotificationCenter::removeScheduledNotification(const KVMUserNotification& notification) {
    const auto it = pending_.find(notification.serial);
    if (it == pending_.end()) return;
    auto [from, to] = byDate_.equal_range(it->deliveryDate);
    for (auto at = from; at != to; ++at) {
        if (at->second == notification.serial) {
            byDate_.erase(at);
            break;
        }
    }
    pending_.erase(it);
    arm();
}

void KVMUserNotificationCenter::deliverDue() {
    const qint64 moment = now();
    while (!byDate_.empty() && byDate_.begin()->first <= moment) {
        // Taken out first: whatever `post_` does, it is posted once.
        const quint64 serial = byDate_.begin()->second;
        byDate_.erase(byDate_.begin());
        const KVMUserNotification due = pending_.take(serial);
        if (post_) post_(due);
    }
    arm();
}

void KVMUserNotificationCenter::arm() {
    if (byDate_.empty()) {
        timer_.stop();
        return;
    }
    const qint64 first = byDate_.begin()->first;
    const qint64 wait = std::clamp<qint64>(first - now(), 0, kLongestWait);
    timer_.start(int(wait * 1000));
}

// ---- KVMCalendarNotificationUpdateAdapterImp

const QString& KVMCalendarNotificationUpdateAdapterImp::title() {
    static const QString text = QStringLiteral("日程");
    return text;
}

QString KVMCalendarNotificationUpdateAdapterImp::textFor(const QString& subject, const QString& location) {
    QString text;
    if (!subject.isEmpty()) text += QLatin1Char('\n') + subject;
    if (!location.isEmpty()) text += QLatin1Char('\n') + location;
    return text;
}

void KVMCalendarNotificationUpdateAdapterImp::setUp(KVMUserNotificationCenter* center, ReminderSeams seams) {
    center_ = center;
    seams_ = std::move(seams);
}

void KVMCalendarNotificationUpdateAdapterImp::acdModelWillChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    for (ACDIP ip : delta.removed) record(deletedRows_, ip, rowAt(model, ip));
    for (ACDIP ip : delta.updated) record(updatedRows_, ip, rowAt(model, ip));
}

void KVMCalendarNotificationUpdateAdapterImp::acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) {
    for (ACDIP ip : delta.removed) {
        auto it = updatedRows_.find(ip);
        if (it == updatedRows_.end()) continue;
        deletedRows_.emplace(ip, it->second);
        updatedRows_.erase(it);
    }
    for (ACDIP ip : delta.inserted) record(insertedRows_, ip, rowAt(model, ip));
    // An updated row whose start moved is reminded for its new time; one
    // whose start stayed (a reminder id written, a new subject) keeps its
    // notification.
    for (const auto& [ip, before] : updatedRows_) {
        const WANCalendarInstance now = rowAt(model, ip);
        if (!now.isNull() && now.rid() == before.rid() && now.startTime() != before.startTime())
            movedRows_.emplace(ip, now);
    }
    updatedRows_.clear();
}

void KVMCalendarNotificationUpdateAdapterImp::acdModelDidChangeContent(acd::Model*) {
    QSet<quint64> gone;
    for (const auto& [ip, row] : deletedRows_) gone.insert(row.rid());
    for (const auto& [ip, row] : movedRows_) gone.insert(row.rid());
    if (!gone.isEmpty()) withdraw(gone, false);
    QList<WANCalendarInstance> arrived;
    for (const auto& [ip, row] : insertedRows_) arrived.push_back(row);
    for (const auto& [ip, row] : movedRows_) arrived.push_back(row);
    if (!arrived.isEmpty()) schedule(arrived, true);
    updatedRows_.clear();
    deletedRows_.clear();
    insertedRows_.clear();
    movedRows_.clear();
}

void KVMCalendarNotificationUpdateAdapterImp::acdModelReset(acd::Model* model) {
    updatedRows_.clear();
    deletedRows_.clear();
    insertedRows_.clear();
    movedRows_.clear();
    withdraw({}, true);
    QList<WANCalendarInstance> rows;
    if (model && model->numberOfSections() > 0) {
        for (uint32_t i = 0, n = model->numberOfRowsInSection(0); i < n; ++i) {
            const WANCalendarInstance row = rowAt(model, makeACDIP(0, i));
            if (!row.isNull()) rows.push_back(row);
        }
    }
    if (!rows.isEmpty()) schedule(rows, false);
}

void KVMCalendarNotificationUpdateAdapterImp::withdraw(const QSet<quint64>& rids, bool all) {
    if (!center_) return;
    for (const auto& pending : center_->scheduledNotifications()) {
        const QVariant id = pending.userInfo.value(kNotificationID);
        if (!id.isValid()) continue;
        if (all || rids.contains(id.toULongLong())) center_->removeScheduledNotification(pending);
    }
}

void KVMCalendarNotificationUpdateAdapterImp::schedule(const QList<WANCalendarInstance>& rows, bool late) {
    if (!center_ || !seams_.events) return;
    const qint64 now = center_->now();
    QList<WANCalendarInstance> candidates;
    for (const auto& row : rows) {
        if (row.endTime() > now) candidates.push_back(row);
    }
    if (candidates.isEmpty()) return;
    const QMap<qint64, WANCalendarEvent> events = seams_.events(candidates);
    const QString user = seams_.userID ? seams_.userID() : QString();
    for (const auto& row : candidates) {
        const WANCalendarEvent event = events.value(qint64(row.eventRID()));
        const QVariant alarm = event.isNull() ? QVariant() : event.alarm();
        if (!alarm.isValid() || alarm.isNull()) continue;
        qint64 at = row.startTime() - alarm.toLongLong();
        if (at <= now) {
            // Due before the list told of it: shortly, unless it was in the
            // list already (a reset), when it has had its moment.
            if (!late) continue;
            at = now + kLateDelay;
        }
        KVMUserNotification notification;
        notification.title = title();
        notification.informativeText = textFor(event.subject(), event.location());
        notification.deliveryDate = at;
        notification.userInfo = {{QStringLiteral("userID"), user},
                                 {kNotificationID, QVariant::fromValue<quint64>(row.rid())},
                                 {QStringLiteral("type"), QStringLiteral("calendar")}};
        center_->scheduleNotification(std::move(notification));
    }
}

// ---- KVMCalendarNotificationAdapter

KVMCalendarNotificationAdapter::KVMCalendarNotificationAdapter(KVMUserNotificationCenter* center, ReminderSeams seams)
    : imp_(std::make_shared<KVMCalendarNotificationUpdateAdapterImp>()) {
    imp_->setUp(center, std::move(seams));
}

KVMCalendarNotificationAdapter::~KVMCalendarNotificationAdapter() {
    if (imp_->sourceModel()) imp_->setSourceModel(nullptr);
}

void KVMCalendarNotificationAdapter::setSourceModel(const std::shared_ptr<acd::Model>& source) {
    imp_->setSourceModel(source);
    // A list that has loaded already tells of no reset: it is read as one.
    // Without a list (signed out) nothing of the last one reminds.
    imp_->acdModelReset(source.get());
}

}  // namespace calendarui
