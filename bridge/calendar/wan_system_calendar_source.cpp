#include "bridge/calendar/wan_system_calendar_source.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
#include "calendar/system/ics_calendar_source.h"

using bridge::guarded;
using bridge::toQString;
using bridge::toStd;

std::shared_ptr<WANSystemCalendarSource> WANSystemCalendarSource::Create(const QString& folder, bool accessGranted) {
    return guarded("SystemCalendarSource.Create", [&]() -> std::shared_ptr<WANSystemCalendarSource> {
        const std::string path = folder.isEmpty() ? wan::IcsCalendarSource::DefaultFolder() : toStd(folder);
        if (path.empty()) return nullptr;
        return std::make_shared<WANSystemCalendarSource>(std::make_shared<wan::IcsCalendarSource>(path, accessGranted));
    });
}

WANSystemCalendarSource::WANSystemCalendarSource(std::shared_ptr<wan::IcsCalendarSource> core) : core_(std::move(core)) {}

QString WANSystemCalendarSource::ImportFile(const QString& path) {
    return guarded("SystemCalendarSource.ImportFile",
                   [&] { return core_ ? toQString(core_->ImportFile(toStd(path))) : QString(); });
}

bool WANSystemCalendarSource::AccessGranted() const { return core_ && core_->AccessGranted(); }

void WANSystemCalendarSource::SetAccessGranted(bool granted) {
    if (core_) core_->SetAccessGranted(granted);
}

QString WANSystemCalendarSource::folder() const { return core_ ? toQString(core_->folder()) : QString(); }
