// What the invitation views ask of the core, as closures, so that their
// rules can be shown over fakes; `bridgeInvitationServices()` answers them
// with the first account's modules. GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "bridge/assistant/wan_display_name.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_calendar.h"
#include "bridge/records/wan_calendar_event.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"

namespace kvm::calendar {

struct InvitationServices {
    using DoneBlock = std::function<void()>;
    using FailBlock = std::function<void(const WANError&)>;

    // The events and the calendar record of an invitation's text.
    std::function<QList<WANCalendarEvent>(const QString& info)> parseEvents;
    std::function<WANCalendar(const QString& info)> parseCalendar;
    std::function<qint64(const QString& info)> parseResponseStatus;
    // Whether the address is one of the user's own; empty when unknown.
    std::function<std::optional<bool>(const QString& email)> isOwnEmail;
    std::function<WANFolder(qint64 folderRid)> folderWithRid;
    // The stored events of a calendar item, and a calendar record's folder.
    std::function<QList<WANCalendarEvent>(const QString& itemId)> eventsForItemId;
    std::function<WANFolder(const WANCalendar&)> folderOfCalendar;
    // The calendar record stored for an item id (null when none is).
    std::function<WANCalendar(const QString& itemId)> calendarForItemId;
    // The calendar module's reply, offline NO: answers once.
    std::function<void(const WANMutableCalendar&, const WANMutableCalendarEvent&, int status, const WANFolder&,
                       QObject* receiver, DoneBlock, FailBlock)>
        respond;
    // Asks the display-name module for the names of these people (address
    // to the name shown now); the module keeps what it finds in its cache,
    // which the token texts read when they are made again. `learned` runs
    // once, on any thread, when the module has given its last answer, so
    // that a card filled before the names came can make its texts again.
    std::function<void(const WANDisplayNameMaps& people, std::function<void()> learned)> matchDisplayNames;
    // Marks the mail read; `done` hears no error on success and the mail
    // module's error on failure.
    using ReadDone = std::function<void(const std::optional<WANError>& error)>;
    std::function<void(const WANMail&, QObject* receiver, ReadDone done)> markRead;
};

InvitationServices bridgeInvitationServices();

}  // namespace kvm::calendar
