// The Qt face of the calendar's view objects: an event's recurrence rule
// (`WANRecurrenceRule`), a shown event (`WANCalendarEventItem`), one
// occurrence in a view (`WANCalendarInstanceItem`), an event being written
// (`WANCalendarEventDraft`) and a live range of occurrences
// (`WANCalendarDataView`).
//
// Values over the core objects: copies share them, equal values hold the
// same core object, a default-made one is null and answers empty values.
// Operations call the core on the caller's thread. Status answers (send,
// update, delete, respond), access codes and a view's change notices reach
// their receiver on the GUI thread, each completion once, and nothing
// reaches a receiver that is gone. A throw of the core gives a synchronous
// operation's empty value and an asynchronous one's failure (-1, what,
// "exception").
#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/foundation/error_closure.h"
#include "bridge/foundation/sql_list_model.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_body.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/user/wan_user.h"

namespace zorvel_gen {
class CalendarDataView;
class CalendarEventDraft;
class CalendarEventItem;
class CalendarInstanceItem;
class RecurrenceRule;
}  // namespace zorvel_gen

namespace wan {
class CalendarInstance;
class CalendarInstanceItem;
}  // namespace wan

// The rule of a draft's event (editable) or of a shown event (read-only:
// its setters change nothing). Frequency types: 0 none, 4 daily, 5 weekly,
// 6 monthly, 7 yearly; days of the week 1 Sunday to 7 Saturday; the week
// start 0 Sunday to 6 Saturday. Lists come in no promised order; a list
// set keeps each value once, a null list clears.
class WANRecurrenceRule {
public:
    WANRecurrenceRule() = default;
    explicit WANRecurrenceRule(std::shared_ptr<zorvel_gen::RecurrenceRule> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::RecurrenceRule>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANRecurrenceRule& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    qint64 freqType() const;
    void setFreqType(qint64 type);
    qint32 repeatCount() const;
    void setRepeatCount(qint32 count);
    qint64 repeatEndDate() const;
    void setRepeatEndDate(qint64 date);
    qint64 duration() const;
    void setDuration(qint64 seconds);
    qint32 interval() const;
    // Values below 1 are ignored.
    void setInterval(qint32 interval);
    qint32 weekStart() const;
    void setWeekStart(qint32 day);
    QList<qint32> daysOfWeek() const;
    void setDaysOfWeek(const QList<qint32>& days);
    QList<qint32> daysOfTheMonth() const;
    void setDaysOfTheMonth(const QList<qint32>& days);
    QList<qint32> monthsOfTheYear() const;
    void setMonthsOfTheYear(const QList<qint32>& months);
    QList<qint32> weeksOfTheYear() const;
    void setWeeksOfTheYear(const QList<qint32>& weeks);
    QList<qint32> daysOfTheYear() const;
    void setDaysOfTheYear(const QList<qint32>& days);
    QList<qint32> setPositions() const;
    void setSetPositions(const QList<qint32>& positions);

private:
    std::shared_ptr<zorvel_gen::RecurrenceRule> core_;
};

// One event as the calendar and an invitation mail show it. Responses:
// 0 none, 1 needs action, 2 accepted, 3 declined, 4 tentative, 5 delegated.
// The kind and the responses are the core's 32-bit codes widened with their
// sign; a response handed to `Respond` keeps its low 32 bits.
class WANCalendarEventItem {
public:
    using StatusBlock = bridge::StatusBlock;

    WANCalendarEventItem() = default;
    explicit WANCalendarEventItem(std::shared_ptr<zorvel_gen::CalendarEventItem> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CalendarEventItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANCalendarEventItem& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    WANFolderItem folder() const;
    qint64 startTime() const;
    qint64 endTime() const;
    qint64 type() const;
    // -1: no alarm.
    qint64 alarm() const;
    void setAlarm(qint64 alarm);
    bool isAllDay() const;
    WANBody body() const;
    QString location() const;
    QString subject() const;
    WANAddressEntry organizer() const;
    WANRecipients requiredAttendees() const;
    WANRecipients optionalAttendess() const;
    WANAttachments attachments() const;
    WANAttachments resources() const;
    // Read-only; null when the event does not recur.
    WANRecurrenceRule recurrenceRule() const;
    bool canRespond() const;
    bool isExpired() const;
    qint64 currentResponse() const;
    qint64 responseForEmail(const QString& email) const;
    void Respond(qint64 response, QObject* receiver, StatusBlock done);

private:
    std::shared_ptr<zorvel_gen::CalendarEventItem> core_;
};

// What the Qt side implements to hear the user's right on an occurrence:
// the core's 32-bit code widened with its sign.
class WANCalendarAccessCallback {
public:
    virtual ~WANCalendarAccessCallback() = default;
    virtual void call(qint64 level) = 0;
};

// A `WANCalendarAccessCallback` over a closure; without one, `call` does
// nothing.
class WANCalendarAccessCallbackImp final : public WANCalendarAccessCallback {
public:
    using Block = std::function<void(qint64 level)>;
    static std::shared_ptr<WANCalendarAccessCallbackImp> create(Block block);
    void call(qint64 level) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANCalendarEventDraft;
class WANMailDraft;

// One occurrence in a view, of an account's calendar or of an imported
// system calendar (`isSystem`: no user, empty ids, nothing to change).
class WANCalendarInstanceItem {
public:
    using StatusBlock = bridge::StatusBlock;

    WANCalendarInstanceItem() = default;
    explicit WANCalendarInstanceItem(std::shared_ptr<zorvel_gen::CalendarInstanceItem> core)
        : core_(std::move(core)) {}
    // The item as list models carry it.
    explicit WANCalendarInstanceItem(const std::shared_ptr<wan::CalendarInstanceItem>& item);
    const std::shared_ptr<zorvel_gen::CalendarInstanceItem>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANCalendarInstanceItem& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();
    // Registers the item for the class name "CalendarInstanceItem".
    static void registerListClass();
    static QList<WANCalendarInstanceItem> fromCore(
        const std::vector<std::shared_ptr<zorvel_gen::CalendarInstanceItem>>& items);

    WANUser user() const;
    qint64 startTime() const;
    qint64 endTime() const;
    bool isSystem() const;
    bool isExpired() const;
    QString entryId() const;
    QString reminderId() const;
    // Stored only while the occurrence has no reminder id.
    void setReminderId(const QString& id);
    WANCalendarEventItem event() const;
    qint64 recurrenceState() const;
    // Both answer a system calendar's occurrence too (access level 1; the
    // delete refused with 300): never called back, their caller would wait
    // for good.
    // `callback` hears the code on the GUI thread while `receiver` lives.
    void RefreshAccessAuthority(QObject* receiver, std::shared_ptr<WANCalendarAccessCallback> callback);
    // For an occurrence of a series: true the whole series, false this one.
    void Delete(bool wholeSeries, QObject* receiver, StatusBlock done);
    // An editable draft of the event; a mail forwarding it. Null for a
    // system calendar's occurrence.
    WANCalendarEventDraft Copy() const;
    WANMailDraft ForwardAsMail() const;

private:
    std::shared_ptr<zorvel_gen::CalendarInstanceItem> core_;
};

// What the Qt side implements to be handed one occurrence (null when
// there is none).
class WANCalendarInstanceItemCallback {
public:
    virtual ~WANCalendarInstanceItemCallback() = default;
    virtual void call(const WANCalendarInstanceItem& item) = 0;
};

// A `WANCalendarInstanceItemCallback` over a closure; without one, `call`
// does nothing.
class WANCalendarInstanceItemCallbackImp final : public WANCalendarInstanceItemCallback {
public:
    using Block = std::function<void(const WANCalendarInstanceItem& item)>;
    static std::shared_ptr<WANCalendarInstanceItemCallbackImp> create(Block block);
    void call(const WANCalendarInstanceItem& item) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

// The same for a list of occurrences, as the core hands out the items it
// builds for a view. No operation of the bridge takes one.
class WANCalendarInstanceItemsCallback {
public:
    virtual ~WANCalendarInstanceItemsCallback() = default;
    virtual void call(const QList<WANCalendarInstanceItem>& items) = 0;
};

class WANCalendarInstanceItemsCallbackImp final : public WANCalendarInstanceItemsCallback {
public:
    using Block = std::function<void(const QList<WANCalendarInstanceItem>& items)>;
    static std::shared_ptr<WANCalendarInstanceItemsCallbackImp> create(Block block);
    void call(const QList<WANCalendarInstanceItem>& items) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

// An event being created or edited. `recurrenceState`: 0 single, 2 series,
// 3 exception of a series.
class WANCalendarEventDraft {
public:
    using StatusBlock = bridge::StatusBlock;

    WANCalendarEventDraft() = default;
    explicit WANCalendarEventDraft(std::shared_ptr<zorvel_gen::CalendarEventDraft> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CalendarEventDraft>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANCalendarEventDraft& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    WANFolderItem folder() const;
    void setFolder(const WANFolderItem& folder);
    qint64 startTime() const;
    void setStartTime(qint64 time);
    qint64 endTime() const;
    void setEndTime(qint64 time);
    qint64 type() const;
    void setType(qint64 type);
    qint64 alarm() const;
    // Negative: no alarm.
    void setAlarm(qint64 alarm);
    bool isAllDay() const;
    void setIsAllDay(bool allDay);
    WANBody body() const;
    QString location() const;
    void setLocation(const QString& location);
    QString subject() const;
    void setSubject(const QString& subject);
    WANAddressEntry organizer() const;
    void setOrganizer(const WANAddressEntry& organizer);
    WANRecipients requiredAttendees() const;
    WANRecipients optionalAttendess() const;
    WANAttachments attachments() const;
    WANAttachments resources() const;
    // Editable; a new event gets a rule that does not recur.
    WANRecurrenceRule recurrenceRule() const;
    qint64 recurrenceState() const;
    bool isDirty() const;
    void Send(QObject* receiver, StatusBlock done);
    void Update(bool wholeSeries, QObject* receiver, StatusBlock done);

private:
    std::shared_ptr<zorvel_gen::CalendarEventDraft> core_;
};

// A live range of occurrences. Folder ids are Folder row ids in decimal.
class WANCalendarDataView {
public:
    using ChangedBlock = std::function<void()>;

    WANCalendarDataView() = default;
    explicit WANCalendarDataView(std::shared_ptr<zorvel_gen::CalendarDataView> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CalendarDataView>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANCalendarDataView& other) const { return core_ == other.core_; }
    static const QStringList& operationNames();

    QList<WANCalendarInstanceItem> instances() const;
    // The occurrences of the local day of `day` (any moment of it).
    QList<WANCalendarInstanceItem> instancesForDay(qint64 day) const;
    QSet<QString> GetFilteredFolderId() const;
    void SetFilteredFolderId(const QSet<QString>& folderIds);
    // `changed` runs on the GUI thread after each change of the view's
    // occurrences while `receiver` lives; an empty one removes the listener.
    void SetDataChangeListener(QObject* receiver, ChangedBlock changed);
    // GUI thread only; a call from another thread changes nothing.
    void ResetRange(qint64 startTime, qint64 endTime);

private:
    std::shared_ptr<zorvel_gen::CalendarDataView> core_;
};

Q_DECLARE_METATYPE(WANCalendarInstanceItem)
