// `WANCalendarService`: the Qt face of one account's calendar service, one
// proxy per core service. Operations call the core on the caller's thread;
// sync answers, the occurrence looked up by reminder id, the completion of
// a reminder write and the reminders themselves reach their receiver on
// the GUI thread, and nothing reaches a receiver that is gone.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/calendar/wan_calendar_views.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/foundation/sql_list_model.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/user/wan_user.h"

namespace wan {
class CalendarService;
class Folder;
class FolderItem;
}  // namespace wan

// Hears the account's reminder data source: the occurrences to remind that
// came into its list (never an empty list), those whose reminder changed
// (never called) and the reminder ids of the user's occurrences that left
// it. Called on the GUI thread while it lives.
class WANCalendarRemindDataListener : public QObject {
public:
    using QObject::QObject;
    virtual void OnNewRemindForInstannces(const QList<WANCalendarInstanceItem>& items) = 0;
    virtual void OnUpdateRemindForInstances(const QList<WANCalendarInstanceItem>& items) = 0;
    virtual void OnDeleteRemindForInstances(const QStringList& reminderIds, const WANUser& user) = 0;
};

class WANSystemCalendarSource;

// One occurrence of a system calendar as the calendar screens show it: an
// occurrence and an event row that are not stored (their row ids have
// `kRowBit` set and the event's is the occurrence's), in the calendar's
// type-204 folder. Read-only.
struct WANSystemCalendarOccurrence {
    static constexpr quint64 kRowBit = quint64(1) << 62;
    static bool isSystem(quint64 rid) { return (rid & kRowBit) != 0; }
    WANCalendarInstance instance;
    WANCalendarEvent event;
};

class WANCalendarService {
public:
    using StatusBlock = bridge::StatusBlock;
    using DoneBlock = std::function<void()>;
    using FolderItemModel = bridge::SQLListModel<wan::FolderItem, wan::Folder>;

    static const QStringList& operationNames();

    // Registers the calendar kit's service factory; a second call adds
    // nothing.
    static void Install();
    // The user's calendar service; null for a null user or one without.
    static std::shared_ptr<WANCalendarService> GetInstance(const WANUser& user);
    // Replaces the system calendar source of every account's service; null
    // removes it. The services read it at their next sync of all folders.
    static void AddSystemCalendarSource(const std::shared_ptr<WANSystemCalendarSource>& source);
    // The source every service shows; null without one.
    static std::shared_ptr<WANSystemCalendarSource> SystemCalendarSource();
    explicit WANCalendarService(std::shared_ptr<wan::CalendarService> core);
    const std::shared_ptr<wan::CalendarService>& toCore() const { return core_; }

    WANCalendarEventDraft CreateEvent();
    // The account's calendar folders (200, 203, 204) in the folder cache's
    // order.
    QList<WANFolderItem> folders();
    void setRemindFutureLimit(qint64 seconds);
    // True: after a reset only the occurrences that arrive later are
    // reported as new.
    void setRemindDataSourceMode(bool onlyInserted);
    // Held weakly: a deleted listener hears nothing more. Null removes it.
    void setRemindDataListener(WANCalendarRemindDataListener* listener);
    void ResetRemindDataSource();
    // The i-th id belongs to the i-th item; `done` follows the write.
    void SetIntancesReminders(const QList<WANCalendarInstanceItem>& items, const QStringList& reminderIds,
                              QObject* receiver, DoneBlock done);
    qint64 syncRange() const;
    void setSyncRange(qint64 range);
    QSet<QString> GetSavedFilteredFolderIds();
    WANCalendarDataView CreateDataView(qint64 startTime, qint64 endTime);
    // `done` hears each folder sync that completes.
    void SyncAllCalendarFolders(QObject* receiver, StatusBlock done);
    std::unique_ptr<FolderItemModel> CalendarFolderModel();
    // Asks the source for its calendars again; new ones become folders.
    void RefreshSystemCalendars();
    // The system calendars' occurrences in [start, end) outside the hidden
    // folders, by start; `found` runs once, on the GUI thread.
    void GetSystemInstanceInRange(qint64 start, qint64 end, const QSet<quint64>& hiddenFolderRids, QObject* receiver,
                                  std::function<void(const QList<WANSystemCalendarOccurrence>&)> found);
    // `callback` gets the occurrence (null when none has the id), once, on
    // the GUI thread while `receiver` lives.
    void QueryInstanceWithReminderId(const QString& reminderId, QObject* receiver,
                                     std::shared_ptr<WANCalendarInstanceItemCallback> callback);

private:
    const std::shared_ptr<wan::CalendarService> core_;
};
