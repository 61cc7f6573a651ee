// `WANCalendarModule`: the Qt face of the process-wide calendar module, one
// proxy per core module (`GetInstance`, null before the calendar kit has
// set the module up). Every operation names the account it works on.
//
// Operations call the core on the caller's thread. An asynchronous
// operation takes its receiver and closures: every answer (success,
// failure, search results, the folder right, an uploaded item's id) reaches
// the receiver on the GUI thread, the final one once, and nothing reaches a
// receiver that is gone. A null account, folder or row that the core would
// read is answered once with `WANError`(300, "invalid argument") through
// the failure closure without calling the core (a synchronous operation
// answers its empty value). A throw from the core is answered as
// `WANError`(-1, what, "exception").
//
// Rows cross as new wrappers on every call, in the core's order; a null row
// inside a list is left out.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/calendar/wan_calendar_models.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_folder.h"

namespace zorvel_gen {
class CalendarModule;
}

// What the Qt side implements to receive a search's events, with the
// keyword as searched.
class WANSearchCalendarSuccessCallback {
public:
    virtual ~WANSearchCalendarSuccessCallback() = default;
    virtual void call(const QString& keyword, const QList<WANCalendarEvent>& events) = 0;
};

// A `WANSearchCalendarSuccessCallback` over a closure; without one, `call`
// does nothing.
class WANSearchCalendarSuccessCallbackImp final : public WANSearchCalendarSuccessCallback {
public:
    using Block = std::function<void(const QString& keyword, const QList<WANCalendarEvent>& events)>;
    static std::shared_ptr<WANSearchCalendarSuccessCallbackImp> create(Block block);
    void call(const QString& keyword, const QList<WANCalendarEvent>& events) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

// What the Qt side implements to learn whether a folder may be changed.
class WANFolderCanModifySuccessCallback {
public:
    virtual ~WANFolderCanModifySuccessCallback() = default;
    virtual void call(bool canModify) = 0;
};

class WANFolderCanModifySuccessCallbackImp final : public WANFolderCanModifySuccessCallback {
public:
    using Block = std::function<void(bool canModify)>;
    static std::shared_ptr<WANFolderCanModifySuccessCallbackImp> create(Block block);
    void call(bool canModify) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANCalendarModule {
public:
    using DoneBlock = std::function<void()>;
    using ErrorBlock = std::function<void(const WANError& error)>;
    using TextBlock = std::function<void(const QString& text)>;

    // The operations of the proxy, in the core interface's order.
    static const QStringList& operationNames();

    static std::shared_ptr<WANCalendarModule> GetInstance();
    static std::shared_ptr<WANCalendarModule> fromCore(const std::shared_ptr<zorvel_gen::CalendarModule>& core);
    explicit WANCalendarModule(std::shared_ptr<zorvel_gen::CalendarModule> core);
    const std::shared_ptr<zorvel_gen::CalendarModule>& toCore() const { return core_; }

    void refreshCalendarsWithFolder(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                    DoneBlock done, ErrorBlock fail);
    // Null for a null account or when the core gives no list.
    std::unique_ptr<WANCalendarSQLModel> allCalendarModel(const WANAccount& account);
    std::unique_ptr<WANCalendarEventSQLModel> allCalendarEventModel(const WANAccount& account);
    std::unique_ptr<WANCalendarInstanceSQLModel> allCalendarInstanceModel(const WANAccount& account);
    // The queries wait for the database.
    QList<WANCalendarInstance> calendarInstancesInRange(qint64 startTime, qint64 endTime, bool filtered,
                                                        const WANAccount& account);
    QList<WANCalendarInstance> allDayCalendarInstancesInRange(qint64 startTime, qint64 endTime, bool filtered,
                                                              const WANAccount& account);
    // Event row id to event, one entry per distinct event still stored.
    QMap<qint64, WANCalendarEvent> eventCacheForInstances(const QList<WANCalendarInstance>& instances,
                                                          const WANAccount& account);
    // The attachments may be rows of either kind: a read-only one goes to
    // the core as its writable copy, as the screens hold read rows.
    void sendCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                      const QList<WANAttachment>& attachments, const WANFolder& folder, const WANAccount& account,
                      bool online, QObject* receiver, DoneBlock done, ErrorBlock fail);
    // `mode`: 0 replace the calendar's events, 1 this occurrence only,
    // 2 the stored event in place; its low 32 bits reach the core.
    void updateCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                        const QList<WANAttachment>& attachments, const WANFolder& folder, const WANAccount& account,
                        bool online, qint64 mode, QObject* receiver, DoneBlock done, ErrorBlock fail);
    void deleteCalendar(const WANCalendar& calendar, const WANFolder& folder, const WANAccount& account, bool online,
                        QObject* receiver, DoneBlock done, ErrorBlock fail);
    void deleteEvent(const WANCalendar& calendar, const WANCalendarEvent& event, const WANFolder& folder,
                     const WANAccount& account, bool online, QObject* receiver, DoneBlock done, ErrorBlock fail);
    void deleteInstance(const WANCalendar& calendar, const WANCalendarEvent& event,
                        const WANCalendarInstance& instance, const WANFolder& folder, const WANAccount& account,
                        bool online, QObject* receiver, DoneBlock done, ErrorBlock fail);
    // Month starts, seconds since 1970; returns at once.
    void expandInstancesForMonths(const QSet<qint64>& months, const WANAccount& account);
    // `attendeeStatus`: 1 accept, 2 decline, 3 tentative.
    void responseCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                          qint32 attendeeStatus, const WANFolder& folder, const WANAccount& account, bool online,
                          QObject* receiver, DoneBlock done, ErrorBlock fail);
    // -1 the account organises the event, else its attendee status (0: not
    // invited).
    qint32 attendeeStatusForCalendarEvent(const WANCalendarEvent& event, const WANAccount& account);
    // Only the two events are compared; the calendars and folders are not
    // read.
    bool isEqual(const WANCalendar& calendar, const WANCalendarEvent& event, const WANFolder& folder,
                 const WANCalendar& originalCalendar, const WANCalendarEvent& originalEvent,
                 const WANFolder& originalFolder);
    // `originalInstance`: the occurrence being edited.
    qint32 calculateChanges(const WANCalendarEvent& event, const WANFolder& folder,
                            const WANCalendarInstance& originalInstance, const WANCalendarEvent& originalEvent,
                            const WANFolder& originalFolder);
    // A null callback hears nothing of the results.
    std::shared_ptr<WANICancel> search(const QString& keyword, const WANAccount& account, qint32 limit,
                                       QObject* receiver, std::shared_ptr<WANSearchCalendarSuccessCallback> success,
                                       ErrorBlock fail);
    WANCalendarInstance getInstanceFromEvent(const WANCalendarEvent& event, const WANAccount& account);
    QList<WANCalendarEvent> eventsForCalendarRID(qint64 calendarRID, const WANAccount& account);
    QList<WANCalendarEvent> eventsForCalendarItemID(const QString& itemID, const WANAccount& account);
    void queryFolderCanModify(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                              std::shared_ptr<WANFolderCanModifySuccessCallback> success, ErrorBlock fail);
    WANCalendar calendarForItemID(const QString& itemID, const WANAccount& account);
    std::shared_ptr<WANICancel> downloadICSForItemID(const QString& itemID, const QString& icsLocalPath,
                                                     const WANFolder& folder, const WANAccount& account,
                                                     QObject* receiver, DoneBlock done, ErrorBlock fail);
    // `complete` gets the id of the item the service made of the text.
    std::shared_ptr<WANICancel> uploadICSForLocalPath(const QString& localPath, const WANFolder& folder,
                                                      const WANAccount& account, QObject* receiver,
                                                      TextBlock complete, ErrorBlock fail);
    std::shared_ptr<WANICancel> uploadICS(const QString& ics, const WANFolder& folder, const WANAccount& account,
                                          QObject* receiver, TextBlock complete, ErrorBlock fail);
    // After the interface's own operations, as the core adds it.
    qint64 unsentChangeCount(const WANAccount& account);

private:
    const std::shared_ptr<zorvel_gen::CalendarModule> core_;
};
