#pragma once
// The calendar module through the bridge, from Qt, over one account of the
// local test service whose calendar folder "cal" holds a weekly series
// ("series", "Standup", five occurrences from kStart) and a one-off
// ("single", "Board", the day after), both in the item log (which brings
// them down) and in the service's calendar store (which answers changes).
// A fixture calls `startModule()` first in its SetUp, before it syncs, and
// `stopModule()` in its TearDown; the module's answers arrive on the GUI
// thread, with `receiver` as their context.
#include <QObject>
#include <memory>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/start.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace calmoduletest {

constexpr qint64 kStart = 1741000000;  // 2025-03-03 11:06:40Z
constexpr qint64 kMarch = 1740787200;  // 2025-03-01 00:00Z

struct CalendarModuleWorld {
    // The folder and its two items, then the bridge and the module over
    // them; the caller checks that `module` was made.
    void startModule() {
        quenrak::test::qtApp();
        folderRow = w.addCalendarFolder("cal");
        for (const auto& item : {calservicetest::CalendarItem("series", "Standup", kStart, 5),
                                 calservicetest::CalendarItem("single", "Board", kStart + 86400)}) {
            w.putItem("cal", item);
            w.world.service.state().with([&](quenrak::testservice::StateData& d) {
                d.calendars.put(calservicetest::kEmail, item);
                return 0;
            });
        }
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        module = WANCalendarModule::GetInstance();
        account = WANAccount(w.account);
        folder = WANFolder(folderRow);
    }

    // What the module still has queued runs, and the writes it set going
    // end, before the bridge stops.
    void stopModule() {
        quenrak::test::drainQt();
        quenrak::test::flushWrites(w.database);
        module.reset();
        quenrak::test::drainQt();
        bridge::Stop();
    }

    calservicetest::CalendarWorld w;
    std::shared_ptr<wan::Folder> folderRow;
    std::shared_ptr<WANCalendarModule> module;
    WANAccount account;
    WANFolder folder;
    QObject receiver;
};

}  // namespace calmoduletest
