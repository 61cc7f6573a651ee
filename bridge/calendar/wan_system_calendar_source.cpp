/*
 * Settles which folder the imported calendars live in, builds the core source over it with the
 * given access setting, and wraps it for Qt.
 */
#include "bridge/calendar/wan_system_calendar_source.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "calendar/system/ics_calendar_source.h"

// The forwarders are generated (wan_system_calendar_source_ops.cpp, from
// wan_system_calendar_source.proxy.json); here is the source's making.

std::shared_ptr<WANSystemCalendarSource> WANSystemCalendarSource::Create(const QString& folder, bool accessGranted) {
    return bridge::guarded("SystemCalendarSource.Create", [&]() -> std::shared_ptr<WANSystemCalendarSource> {
        const std::string path = folder.isEmpty() ? wan::IcsCalendarSource::DefaultFolder() : bridge::toStd(folder);
        // Checked after the choice, since the default folder may come back empty too; a null
        // `folder` counts as empty above.
        if (path.empty()) return nullptr;
        return std::make_shared<WANSystemCalendarSource>(std::make_shared<wan::IcsCalendarSource>(path, accessGranted));
    });
}
