// `wan::IcsCalendarSource`: the system calendars of a desktop without a
// calendar store of its own: iCalendar (.ics) files the user imports. Each
// imported file is one calendar; the source serves the calendar service's
// system-calendar interfaces over them.
//
// `ImportFile` reads the chosen file, refuses what is not a calendar with at
// least one event (or is over 16 MiB), and writes a private copy (0600, in a
// 0700 folder, through a temporary file and a rename) into its folder,
// normally `$XDG_DATA_HOME/<application id>/system-calendars/`. The copy's
// name without ".ics" is the calendar's identifier; its title is the file's
// X-WR-CALNAME, else the name the file had. Later changes of the original
// are not seen. Events that repeat more often than daily are left out.
//
// Access is a setting of the user's (`SetAccessGranted`). While it is
// refused a refresh answers an empty list, so that the service stops showing
// the calendars, and a query answers no occurrence; a refused refresh ends
// like any other, so the next one runs.
//
// Threads: the refresh and every query run on the source's own serial
// thread ("SystemCalendars"), where the files are read, parsed (kept parsed
// until they change) and their events expanded, and where the callbacks are
// called. A refresh that arrives while one is under way is dropped. The
// occurrences handed out hold plain values and may be read on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calendar/zorvel_gen/system_calendar.h"

namespace zorvel_gen {
class PlatformThread;
}

namespace wan {

class IcsCalendarSource final : public zorvel_gen::SystemCalendarSource,
                                public std::enable_shared_from_this<IcsCalendarSource> {
public:
    static constexpr const char* kFolderName = "system-calendars";
    static constexpr const char* kSourceTitle = "Imported";
    static constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

    // The application's folder of imported calendars; "" without a data
    // folder.
    static std::string DefaultFolder();

    IcsCalendarSource(std::string folder, bool accessGranted);
    ~IcsCalendarSource() override;

    // The identifier of the new calendar; "" when the file is refused or the
    // copy cannot be written. Runs on the caller's thread.
    std::string ImportFile(const std::string& path);
    void SetAccessGranted(bool granted) { granted_ = granted; }
    bool AccessGranted() const { return granted_.load(); }
    const std::string& folder() const { return folder_; }

    void RefreshCalendarSource(const std::shared_ptr<zorvel_gen::SystemCalendarsCallback>& callback) override;
    void QueryInstanceAtRange(int64_t start, int64_t end,
                              const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars,
                              const std::shared_ptr<zorvel_gen::SystemEventInstancesCallback>& callback) override;

    struct Loaded;

private:
    void run(std::function<void()> job);
    std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> readCalendars();
    std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>> expand(
        int64_t start, int64_t end, const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>& calendars);
    std::shared_ptr<Loaded> load(const std::string& identifier);

    const std::string folder_;
    std::atomic<bool> granted_;
    std::atomic<bool> fetching_{false};
    std::shared_ptr<zorvel_gen::PlatformThread> thread_;
    // The source's thread only.
    std::map<std::string, std::shared_ptr<Loaded>> loaded_;
};

}  // namespace wan
