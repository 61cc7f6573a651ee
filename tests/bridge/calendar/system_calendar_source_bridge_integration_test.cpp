// The imported system calendars through the bridge, from Qt types: a source
// made from a folder name imports .ics files by path, and once it is handed
// to the calendar services its calendar becomes a read-only folder whose
// occurrences join an account's view; refused access empties the view again,
// and removing the source leaves the services without one.
#include <gtest/gtest.h>

#include <QThread>
#include <fstream>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_service.h"
#include "bridge/calendar/wan_system_calendar_source.h"
#include "bridge/start.h"
#include "calendar/system/ics_calendar_source.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/temp_dir.h"

namespace bridge_system_calendar_source {

using calservicetest::CalendarItem;
using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using Status = quenrak::test::Heard;

// Berlin moved to summer time on 30 March 2025, so it stays at UTC+2 for this whole week and a
// 09:30 start there is 07:30Z on each of the three days.
constexpr qint64 kWeek = 1743379200;  // 2025-03-31 00:00Z, a Monday
constexpr qint64 kDay = 86400;
constexpr qint64 kHour = 3600;

// 09:30 in Berlin (07:30Z in summer time) on three days.
const char* const kTeam =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Team\r\n"
    "BEGIN:VEVENT\r\nUID:standup@test\r\nSUMMARY:Standup\r\n"
    "DTSTART;TZID=Europe/Berlin:20250331T093000\r\nDTEND;TZID=Europe/Berlin:20250331T094500\r\n"
    "RRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

// The unnamed stream is destroyed at the end of its statement, which flushes and closes the file
// before the path is handed to an import. Binary mode keeps the CRLF line ends of the calendar
// text as written.
QString writeFile(const quenrak::test::TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return QString::fromStdString(path);
}

class BridgeSystemCalendarSource : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        w.addCalendarFolder("cal");
        // The account's own item lies on Tuesday at 08:00Z, half an hour after that day's Standup,
        // so a correctly ordered view shows it between the second and third Standup.
        w.putItem("cal", CalendarItem("board", "Board", kWeek + kDay + 8 * kHour));
        bridge::Start();
        bridge::calendar::loadCalendarClassMap();
        WANCalendarService::Install();
        service = WANCalendarService::GetInstance(WANUser(w.user));
        ASSERT_TRUE(service);
    }
    void TearDown() override {
        // The source is installed through a static call and so would outlive the fixture. Clearing
        // it here covers tests that end with a source still installed, which would otherwise reach
        // the next test.
        WANCalendarService::AddSystemCalendarSource(nullptr);
        drainQt();
        quenrak::test::flushWrites(w.database);
        service.reset();
        drainQt();
        bridge::Stop();
    }

    // Returns only after the sync has answered on the GUI thread and the database writes are
    // flushed, so a view opened next reads the synced state.
    void syncAll() {
        Status synced;
        service->SyncAllCalendarFolders(&receiver, synced.status());
        ASSERT_TRUE(runQtUntil([&] { return synced.count > 0; }));
        EXPECT_FALSE(synced.offGui);
        quenrak::test::flushWrites(w.database);
    }

    // The subjects of the week's occurrences, system ones marked.
    QStringList week(qsizetype expected) {
        // A new view is opened for each call, so nothing carries over from the view of an earlier
        // stage.
        auto view = service->CreateDataView(kWeek, kWeek + 7 * kDay);
        EXPECT_FALSE(view.isNull());
        QStringList out;
        // The view fills while the event loop runs, hence the wait for a size. When the size is
        // not reached, the rows present are still collected, so the caller's comparison shows what
        // the view held instead.
        const bool reached = runQtUntil([&] { return view.instances().size() == expected; });
        EXPECT_TRUE(reached) << view.instances().size();
        for (const auto& item : view.instances()) {
            out << (item.isSystem() ? "system " : "") + item.event().subject();
        }
        return out;
    }

    // Members are destroyed in reverse order: the receiver goes first, and the world, which owns
    // the database the service works on, goes last.
    calservicetest::CalendarWorld w;
    quenrak::test::TempDir dir;
    std::shared_ptr<WANCalendarService> service;
    QObject receiver;
};

TEST_F(BridgeSystemCalendarSource, AnImportedFileJoinsTheViewOnceTheSourceIsHandedOver) {
    // The test creates neither of the two nested directories; it only names them, and the import
    // has to succeed all the same.
    const QString folder = QString::fromStdString(dir.path() + "/data/system-calendars");
    auto source = WANSystemCalendarSource::Create(folder, true);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->folder(), folder);
    EXPECT_TRUE(source->AccessGranted());

    // A successful import returns an id, which is later looked up among the service's folders. A
    // file without a calendar and a path with no file both give an empty string.
    const QString team = source->ImportFile(writeFile(dir, "team.ics", kTeam));
    ASSERT_FALSE(team.isEmpty());
    EXPECT_EQ(source->ImportFile(writeFile(dir, "notes.txt", "just notes\n")), "") << "not a calendar";
    EXPECT_EQ(source->ImportFile(QString::fromStdString(dir.file("missing.ics"))), "");

    // Before the hand-over the services read no source.
    syncAll();
    EXPECT_EQ(week(1), QStringList{"Board"});

    WANCalendarService::AddSystemCalendarSource(source);
    // The bridge hands the core the object behind the wrapper, so both sides must name the same
    // one.
    EXPECT_EQ(wan::CalendarService::SystemCalendarSource(), source->toCore());
    syncAll();
    // The sync's answer does not promise that the folder is listed yet, so the list is polled for
    // the id that the import returned.
    ASSERT_TRUE(runQtUntil([&] {
        for (const auto& f : service->folders()) {
            if (f.folderId() == team) return true;
        }
        return false;
    }));
    // The wait above has already seen a folder with this id, so the loop cannot pass merely by
    // skipping every folder.
    for (const auto& f : service->folders()) {
        if (f.folderId() != team) continue;
        EXPECT_EQ(f.folderType(), 204);
        // The name comes from the X-WR-CALNAME line of the file, not from the file name
        // "team.ics".
        EXPECT_EQ(f.name(), "Team");
    }
    // In order of start: Monday 07:30Z, Tuesday 07:30Z, Board on Tuesday 08:00Z, Wednesday 07:30Z.
    // COUNT=3 ends the daily rule there.
    EXPECT_EQ(week(4), (QStringList{"system Standup", "system Standup", "Board", "system Standup"}));

    // Refused access: the services stop showing the calendar.
    source->SetAccessGranted(false);
    EXPECT_FALSE(source->AccessGranted());
    syncAll();
    // The source is still installed at this point; refusal alone takes the three Standups out,
    // leaving one of the four rows.
    EXPECT_EQ(week(1), QStringList{"Board"});

    WANCalendarService::AddSystemCalendarSource(nullptr);
    EXPECT_EQ(wan::CalendarService::SystemCalendarSource(), nullptr);
}

// What the week and month screens read: the occurrences of the range as
// rows that are not stored, in the calendar's folder, on the GUI thread, and
// none of a hidden folder.
TEST_F(BridgeSystemCalendarSource, TheScreensGetARangesOccurrencesAsUnstoredRowsOfTheirFolder) {
    auto source = WANSystemCalendarSource::Create(QString::fromStdString(dir.path() + "/data/system-calendars"), true);
    ASSERT_TRUE(source);
    const QString team = source->ImportFile(writeFile(dir, "team.ics", kTeam));
    ASSERT_FALSE(team.isEmpty());
    WANCalendarService::AddSystemCalendarSource(source);
    // Comparing the core objects asks for the same source underneath, whichever wrapper the getter
    // returns.
    EXPECT_EQ(WANCalendarService::SystemCalendarSource()->toCore(), source->toCore());
    service->RefreshSystemCalendars();
    // Runs one query to its end. Draining after the first answer lets a second one arrive while
    // the counters still exist, so the count of one really means once.
    const auto ask = [&](const QSet<quint64>& hidden) {
        QList<WANSystemCalendarOccurrence> got;
        int heard = 0;
        bool offGui = false;
        service->GetSystemInstanceInRange(kWeek, kWeek + 7 * kDay, hidden, &receiver,
                                          [&](const QList<WANSystemCalendarOccurrence>& found) {
                                              ++heard;
                                              offGui = offGui || QThread::currentThread() != qApp->thread();
                                              got = found;
                                          });
        EXPECT_TRUE(runQtUntil([&] { return heard > 0; }));
        drainQt();
        EXPECT_EQ(heard, 1);
        EXPECT_FALSE(offGui);
        return got;
    };
    // The service may publish the new calendar just after its folder.
    QList<WANSystemCalendarOccurrence> shown;
    // Each poll sends a new query, because one sent before the calendar is published finds
    // nothing. The assignment keeps the last answer for the checks below.
    ASSERT_TRUE(runQtUntil([&] { return (shown = ask({})).size() == 3; })) << shown.size();
    QSet<quint64> rids;
    const quint64 folderRid = shown[0].instance.folderRID();
    EXPECT_NE(folderRid, 0u);
    for (int i = 0; i < shown.size(); ++i) {
        const auto& o = shown[i];
        // For i = 0 this is 1743406200, Monday 07:30Z; for i = 2 it is 1743579000, Wednesday
        // 07:30Z.
        EXPECT_EQ(o.instance.startTime(), kWeek + i * kDay + 7 * kHour + 30 * 60) << i;
        EXPECT_EQ(o.instance.endTime(), o.instance.startTime() + 15 * 60);
        EXPECT_EQ(o.instance.folderRID(), folderRid);
        EXPECT_TRUE(WANSystemCalendarOccurrence::isSystem(o.instance.rid()));
        // An occurrence serves as its own event, so the three rows of one repeating entry do not
        // share an event id.
        EXPECT_EQ(o.instance.eventRID(), o.instance.rid());
        EXPECT_EQ(o.event.subject(), "Standup");
        EXPECT_EQ(o.event.folderRID(), folderRid);
        rids.insert(o.instance.rid());
    }
    EXPECT_EQ(rids.size(), 3) << "each occurrence a row of its own";
    // The set holds folder rids. Hiding the only imported calendar still brings one answer, with
    // an empty list.
    EXPECT_TRUE(ask({folderRid}).isEmpty()) << "a hidden folder shows nothing";
}

TEST_F(BridgeSystemCalendarSource, TheApplicationsOwnFolderIsTheDefault) {
    // The second argument is the access the source starts with: granted in the tests above,
    // refused here.
    auto source = WANSystemCalendarSource::Create(QString(), false);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->folder().toStdString(), wan::IcsCalendarSource::DefaultFolder());
    EXPECT_FALSE(source->AccessGranted());
}

}  // namespace bridge_system_calendar_source
