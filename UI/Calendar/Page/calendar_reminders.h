// The desktop's calendar reminders, scheduled ahead with their delivery
// moment. One adapter watches the account's unfiltered occurrence list (so
// hidden folders remind too): an occurrence that arrives in the list and
// has not ended gets one notification at its start minus its event's alarm
// (no event or no alarm, none; a moment already past, five seconds from
// now); an occurrence that leaves the list withdraws its pending one.
//
// The list's first load is a reset. A reset withdraws the adapter's pending
// notifications and schedules those of the listed occurrences whose moment
// is still ahead: the desktop keeps no notification for later, so pending
// ones end with the program, and without this no reminder would survive a
// restart; the ones already due are not repeated. A row changed in place
// keeps its notification unless its start moved, which schedules it again
// (kept, it would remind at the old start).
//
// The notification: title "日程", text "\n" + subject and "\n" + place (each
// only when not empty), and userInfo "userID", "KVMNotificationID" (the
// occurrence's row id) and "type" "calendar". A click opens nothing.
//
// The desktop bus shows a notification at once, so the scheduling lives in
// `KVMUserNotificationCenter`: the pending notifications by moment, each
// posted when it comes due. GUI thread.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>

#include "acd/proxy_model.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"

namespace calendarui {

struct KVMUserNotification {
    QString title;
    QString informativeText;
    qint64 deliveryDate = 0;  // seconds since 1970
    QVariantMap userInfo;
    quint64 serial = 0;  // given by the centre when scheduled
};

class KVMUserNotificationCenter : public QObject {
public:
    using Post = std::function<void(const KVMUserNotification& notification)>;
    using Clock = std::function<qint64()>;
    // `now` is the wall clock when empty.
    explicit KVMUserNotificationCenter(Post post, Clock now = {}, QObject* parent = nullptr);

    void scheduleNotification(KVMUserNotification notification);
    // The pending ones, by moment.
    QList<KVMUserNotification> scheduledNotifications() const;
    void removeScheduledNotification(const KVMUserNotification& notification);
    // Posts every pending notification whose moment has come, in order.
    void deliverDue();
    qint64 now() const;

private:
    void arm();
    Post post_;
    Clock now_;
    QTimer timer_;
    quint64 nextSerial_ = 1;
    QMap<quint64, KVMUserNotification> pending_;
    // The pending serials by moment: the next one is the first.
    std::multimap<qint64, quint64> byDate_;
};

struct ReminderSeams {
    // The events of the occurrences, by event row id (one call per batch).
    std::function<QMap<qint64, WANCalendarEvent>(const QList<WANCalendarInstance>& instances)> events;
    std::function<QString()> userID;
};

class KVMCalendarNotificationUpdateAdapterImp final : public acd::ProxyModel {
public:
    static constexpr qint64 kLateDelay = 5;
    static const QString& title();
    static QString textFor(const QString& subject, const QString& location);

    void setUp(KVMUserNotificationCenter* center, ReminderSeams seams);

    void acdModelWillChangeContent(acd::Model*) override {}
    void acdModelDidChangeContent(acd::Model* model) override;
    void acdModelReset(acd::Model* model) override;
    void acdModelWillChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;
    void acdModelDidChangeWithDelta(acd::Model* model, const IndexPathDelta& delta) override;

private:
    using Rows = std::unordered_map<ACDIP, WANCalendarInstance>;
    // Withdraws the pending notifications of these rows (all of them for
    // `all`).
    void withdraw(const QSet<quint64>& rids, bool all);
    // `late`: a moment already past is reminded shortly; otherwise skipped.
    void schedule(const QList<WANCalendarInstance>& rows, bool late);

    QPointer<KVMUserNotificationCenter> center_;
    ReminderSeams seams_;
    Rows updatedRows_, deletedRows_, insertedRows_;
    // Updated rows whose start moved: scheduled again.
    Rows movedRows_;
};

class KVMCalendarNotificationAdapter {
public:
    KVMCalendarNotificationAdapter(KVMUserNotificationCenter* center, ReminderSeams seams);
    ~KVMCalendarNotificationAdapter();
    KVMCalendarNotificationAdapter(const KVMCalendarNotificationAdapter&) = delete;
    KVMCalendarNotificationAdapter& operator=(const KVMCalendarNotificationAdapter&) = delete;

    // Null detaches.
    void setSourceModel(const std::shared_ptr<acd::Model>& source);
    const std::shared_ptr<KVMCalendarNotificationUpdateAdapterImp>& imp() const { return imp_; }

private:
    std::shared_ptr<KVMCalendarNotificationUpdateAdapterImp> imp_;
};

}  // namespace calendarui
