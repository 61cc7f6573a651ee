// `WANSystemCalendarSource`: the Qt face of the calendars kept outside the
// service, which every account's calendar service shows beside its own
// (read-only, as type-204 folders). On this desktop they are iCalendar
// files the user imports; `ImportFile` copies one into the source's private
// folder and answers the new calendar's identifier ("" when the file was
// refused). Access is the user's setting; while it is refused the services
// show no system calendar.
//
// One source serves the process: `WANCalendarService::AddSystemCalendarSource`
// hands it to the core, where it stays until it is replaced. Operations run
// on the caller's thread and never throw.
#pragma once

#include <QString>
#include <memory>

namespace wan {
class IcsCalendarSource;
}

class WANSystemCalendarSource {
public:
    // A source over the files of `folder`; "" for the application's own
    // folder of imported calendars. Null when neither names a folder.
    static std::shared_ptr<WANSystemCalendarSource> Create(const QString& folder, bool accessGranted);
    explicit WANSystemCalendarSource(std::shared_ptr<wan::IcsCalendarSource> core);
    const std::shared_ptr<wan::IcsCalendarSource>& toCore() const { return core_; }

    QString ImportFile(const QString& path);
    bool AccessGranted() const;
    void SetAccessGranted(bool granted);
    QString folder() const;

private:
    const std::shared_ptr<wan::IcsCalendarSource> core_;
};
