// What the event editors need from outside the screen: the account, the
// calendar folders, the stored attachments, the calendar module's calls and
// the contacts. `moduleEventEditorServices()` answers them from the
// process-wide modules; tests hand in their own.
//
// Asynchronous calls answer once on the GUI thread, through `receiver`:
// nothing reaches a receiver that is gone. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_account.h"
#include "bridge/records/wan_attachment.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_calendar_instance.h"
#include "bridge/records/wan_folder.h"

namespace kvm {

class EventEditorServices {
public:
    using Done = std::function<void()>;
    using Fail = std::function<void(const WANError& error)>;
    virtual ~EventEditorServices() = default;

    virtual std::optional<WANAccount> firstAccount() = 0;
    // The folder of the type (200: the user's own default calendar).
    virtual WANFolder folderWithType(const WANAccount& account, qint32 type) = 0;
    virtual QList<WANFolder> calendarFolders(const WANAccount& account) = 0;
    // Whether the signed-in user's profile counts the address as its own.
    virtual bool userIncludesEmail(const QString& email) = 0;
    virtual WANCalendarInstance instanceOfEvent(const WANCalendarEvent& event, const WANAccount& account) = 0;
    virtual WANCalendar calendarOfEvent(const WANCalendarEvent& event) = 0;
    virtual WANFolder folderOfEvent(const WANCalendarEvent& event) = 0;
    // The event's attachments: type 1 ordinary, 0 inline.
    virtual QList<WANAttachment> eventAttachments(const WANAccount& account, const WANCalendarEvent& event,
                                                  qint32 attachmentType) = 0;
    // -1 the account organises the event, else its answer (0 none).
    virtual qint32 attendeeStatus(const WANCalendarEvent& event, const WANAccount& account) = 0;
    virtual qint32 calculateChanges(const WANCalendarEvent& event, const WANFolder& folder,
                                    const WANCalendarInstance& originalInstance,
                                    const WANCalendarEvent& originalEvent, const WANFolder& originalFolder) = 0;

    virtual void sendCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                              const QList<WANAttachment>& attachments, const WANFolder& folder,
                              const WANAccount& account, QObject* receiver, Done done, Fail fail) = 0;
    virtual void updateCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                                const QList<WANAttachment>& attachments, const WANFolder& folder,
                                const WANAccount& account, qint32 mode, QObject* receiver, Done done, Fail fail) = 0;
    virtual void responseCalendar(const WANMutableCalendar& calendar, const WANMutableCalendarEvent& event,
                                  qint32 status, const WANFolder& folder, const WANAccount& account,
                                  QObject* receiver, Done done, Fail fail) = 0;
    virtual void queryFolderCanModify(const WANFolder& folder, const WANAccount& account, QObject* receiver,
                                      std::function<void(bool canModify)> answer, Fail fail) = 0;

    virtual bool isContactInDefaultFolder(const QString& email, const WANAccount& account) = 0;
    virtual void addContactToDefaultFolder(const QString& name, const QString& email, const WANAccount& account) = 0;
};

// Over the account, folder, file, calendar and contact modules.
std::shared_ptr<EventEditorServices> moduleEventEditorServices();

}  // namespace kvm
