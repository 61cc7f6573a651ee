// Imported .ics files as the system calendars of the calendar service: two
// imported files (a Berlin series with a deleted and a moved occurrence,
// and a Sydney series across the end of summer time) become two type-204
// folders whose occurrences join the account's own in a week's view,
// read-only; refused access empties the answer and a later refresh runs
// again; the published calendars follow their identifiers, not their count.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/system/ics_calendar_source.h"
#include "calendar/view/calendar_data_view.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace calservicetest;

// Runs the calendar service against a local test service while a system calendar source is
// registered with it, and checks both the occurrences a data view shows and the Folder rows in the
// database. A test first builds its source, then installs it for its own scope, and then syncs,
// because the sync is what asks the source for its calendars. Views and folders are filled
// asynchronously, so results are polled through the main loop before they are compared. Expected
// times are offsets from this Monday midnight in UTC, the same base the view's range starts from.
constexpr int64_t kWeek = 1743379200;  // 2025-03-31 00:00Z, a Monday
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

// Mornings in Berlin at 09:30 (07:30Z in summer time) on five days, the
// third deleted, the fifth moved to 11:00 (09:00Z); and an event of every
// second since 1970, which is left out rather than walked.
const char* const kTeam =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nX-WR-CALNAME:Team\r\n"
    "BEGIN:VEVENT\r\nUID:standup@test\r\nSUMMARY:Standup\r\nLOCATION:Room 1\r\n"
    "DTSTART;TZID=Europe/Berlin:20250331T093000\r\nDTEND;TZID=Europe/Berlin:20250331T094500\r\n"
    "RRULE:FREQ=DAILY;COUNT=5\r\nEXDATE;TZID=Europe/Berlin:20250402T093000\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:standup@test\r\nSUMMARY:Standup moved\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20250404T093000\r\n"
    "DTSTART;TZID=Europe/Berlin:20250404T110000\r\nDTEND;TZID=Europe/Berlin:20250404T111500\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:tick@test\r\nSUMMARY:Tick\r\nDTSTART:19700101T000000Z\r\nRRULE:FREQ=SECONDLY\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// 09:00 in Sydney on the last day of summer time (22:00Z the day before)
// and the first day after it (23:00Z), with four people of different roles.
const char* const kSydney =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:sync@test\r\nSUMMARY:Sydney sync\r\n"
    "DTSTART;TZID=Australia/Sydney:20250405T090000\r\nDTEND;TZID=Australia/Sydney:20250405T093000\r\n"
    "RRULE:FREQ=DAILY;COUNT=2\r\nORGANIZER;CN=Olive:mailto:olive@example.com\r\n"
    "ATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED:mailto:ann@example.com\r\n"
    "ATTENDEE;CN=Oscar;ROLE=OPT-PARTICIPANT:mailto:oscar@example.com\r\n"
    "ATTENDEE;CN=Chad;ROLE=CHAIR:mailto:chad@example.com\r\n"
    "ATTENDEE;CN=Opal;ROLE=OPT-PARTICIPANT:urn:uuid:opal\r\n"
    "END:VEVENT\r\nEND:VCALENDAR\r\n";

// Binary mode keeps the CRLF line ends of the calendar texts as they are. The stream is a
// temporary, so the file is flushed and closed before its path is handed back and can be imported
// at once.
std::string writeFile(const quenrak::test::TempDir& dir, const std::string& name, const std::string& text) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Gives the permission bits without the file type. A path that cannot be read gives 0, which
// equals neither 0600 nor 0700, so a missing copy fails the comparison too.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// The source stays installed for one test only.
struct InstalledSource {
    // The registration is static on the service class and not tied to one instance, so it would
    // outlive the test that made it. Declared as a local of the test body, this guard is destroyed
    // before the fixture and its world are.
    explicit InstalledSource(std::shared_ptr<zorvel_gen::SystemCalendarSource> source) {
        wan::CalendarService::AddSystemCalendarSource(std::move(source));
    }
    ~InstalledSource() { wan::CalendarService::AddSystemCalendarSource(nullptr); }
};

using Row = std::tuple<int64_t, std::string, bool, int32_t>;

// Turns a view into plain values that can be compared in one step: start relative to kWeek,
// subject, system flag and recurrence state. The view's own order is kept, so a comparison also
// checks the sorting. An occurrence without an event shows as "?" and does not end the test with a
// null access.
std::vector<Row> rowsOf(const std::shared_ptr<wan::CalendarDataView>& view) {
    std::vector<Row> out;
    for (const auto& item : view->instances()) {
        auto event = item->event();
        out.emplace_back(item->start_time() - kWeek, event ? event->subject() : "?", item->is_system(),
                         item->recurrence_state());
    }
    return out;
}

size_t systemCount(const std::shared_ptr<wan::CalendarDataView>& view) {
    size_t n = 0;
    for (const auto& item : view->instances()) n += item->is_system() ? 1 : 0;
    return n;
}

// Starts a sync of the account's folders and returns once its callback has come. An ASSERT in a
// helper leaves just the helper, so after a timeout the calling test goes on with a failure
// recorded.
void syncFolders(CalendarWorld& w) {
    auto heard = std::make_shared<Heard>();
    w.service->SyncAllCalendarFolders(heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(60)));
}

class SystemCalendars : public ::testing::Test {
protected:
    // Gives each test one ordinary event, Tuesday 08:00Z, so that the account's own occurrences
    // can be told from the system ones. The source is built but not installed, since one of the
    // tests installs a different one.
    void SetUp() override {
        folder = w.addCalendarFolder("cal");
        const auto board = CalendarItem("board", "Board", kWeek + kDay + 8 * kHour);
        w.putItem("cal", board);
        source = std::make_shared<wan::IcsCalendarSource>(dir.path() + "/data/system-calendars", true);
    }
    // Syncs first and opens the view after the callback, so the account's own event is already
    // there. System occurrences may still arrive later, which is why callers wait for a count.
    // EXPECT is used because ASSERT cannot be used in a function that returns a value.
    std::shared_ptr<wan::CalendarDataView> weekView() {
        bool synced = false;
        w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr&) { synced = true; });
        EXPECT_TRUE(runMainUntil([&] { return synced; }, std::chrono::seconds(60)));
        return w.service->CreateDataView(kWeek, kWeek + 7 * kDay);
    }

    // Members are destroyed in reverse order: the fixture lets go of the source first, then the
    // directory its files lie in, and the world last.
    CalendarWorld w;
    quenrak::test::TempDir dir;
    std::shared_ptr<wan::Folder> folder;
    std::shared_ptr<wan::IcsCalendarSource> source;
};

TEST_F(SystemCalendars, TwoImportedFilesJoinAWeeksViewReadOnlyInTheirOwnFolders) {
    // The identifier that ImportFile returns is used in three ways below: as the name of the
    // private copy, as the folderID of the calendar's row, and, when empty, as the sign of a
    // refusal.
    const std::string team = source->ImportFile(writeFile(dir, "team.ics", kTeam));
    const std::string sydney = source->ImportFile(writeFile(dir, "sydney.ics", kSydney));
    ASSERT_FALSE(team.empty());
    ASSERT_FALSE(sydney.empty());
    EXPECT_NE(team, sydney);
    // What is no calendar with an event is refused and nothing is copied.
    EXPECT_EQ(source->ImportFile(writeFile(dir, "notes.txt", "just some notes\n")), "");
    EXPECT_EQ(source->ImportFile(writeFile(dir, "empty.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n")),
              "");
    EXPECT_EQ(source->ImportFile(dir.file("missing.ics")), "");
    // Private copies in a private folder.
    EXPECT_EQ(modeOf(source->folder()), 0700u);
    EXPECT_EQ(modeOf(source->folder() + "/" + team + ".ics"), 0600u);
    EXPECT_EQ(modeOf(source->folder() + "/" + sydney + ".ics"), 0600u);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(source->folder())) files += entry.is_regular_file();
    // Five imports were tried and two accepted, so a third file here would be a leftover of a
    // refused one.
    EXPECT_EQ(files, 2u);

    InstalledSource installed(source);
    auto view = weekView();
    // Seven is three standups, the moved one, two Sydney occurrences and the account's Board. The
    // Tick series would add 86400 occurrences a day if it were walked.
    ASSERT_TRUE(runMainUntil([&] { return view->instances().size() == 7; }, std::chrono::seconds(30)))
        << view->instances().size();
    // Offsets are in UTC. The standup of day 2 is missing because of its EXDATE, and that of day 4
    // stands at 9:00 under its new subject with state 3, where untouched occurrences of a series
    // have 2 and the single event 0. The Sydney pair keeps 09:00 local time, so it moves from
    // 22:00 on day 4 to 23:00 on day 5, which is 25 hours and not 24.
    EXPECT_EQ(rowsOf(view), (std::vector<Row>{
                                {7 * kHour + 1800, "Standup", true, 2},
                                {kDay + 7 * kHour + 1800, "Standup", true, 2},
                                {kDay + 8 * kHour, "Board", false, 0},
                                {3 * kDay + 7 * kHour + 1800, "Standup", true, 2},
                                {4 * kDay + 9 * kHour, "Standup moved", true, 3},
                                {4 * kDay + 22 * kHour, "Sydney sync", true, 2},
                                {5 * kDay + 23 * kHour, "Sydney sync", true, 2},
                            }));

    EXPECT_EQ(w.count("SELECT count(*) FROM Folder WHERE type = 204 AND isLocalFolder = 1 AND level = 0"), 2);
    // The name comes from the file's X-WR-CALNAME. The Sydney file has none, so its folder is
    // named after the imported file, without the extension.
    EXPECT_EQ(w.count("SELECT count(*) FROM Folder WHERE type = 204 AND folderID = '" + team +
                      "' AND name = 'Team' AND groupName = 'Imported'"),
              1);
    EXPECT_EQ(w.count("SELECT count(*) FROM Folder WHERE type = 204 AND folderID = '" + sydney +
                      "' AND name = 'sydney'"),
              1);

    // Each system occurrence sits in its calendar's folder and changes
    // nothing.
    for (const auto& item : view->instances()) {
        if (!item->is_system()) continue;
        auto system = std::dynamic_pointer_cast<wan::SystemCalendarInstance>(item);
        ASSERT_TRUE(system);
        auto event = item->event();
        ASSERT_TRUE(event);
        EXPECT_EQ(event->folder()->folder_id(), event->subject() == "Sydney sync" ? sydney : team);
        EXPECT_EQ(event->alarm(), -1);
        EXPECT_FALSE(event->canRespond());
        ASSERT_TRUE(event->body());
        EXPECT_FALSE(event->body()->is_html()) << "a system calendar's notes are plain text";
        EXPECT_EQ(item->entry_id(), "");
        EXPECT_EQ(item->user(), nullptr);
        auto heard = std::make_shared<Heard>();
        // The callback is checked without running the main loop in between, so the refusal has to
        // be told before Delete returns.
        item->Delete(false, heard);
        EXPECT_EQ(heard->calls, 1);
        EXPECT_NE(heard->code, 0) << "a system occurrence is never deleted here";
    }
    // Index 5 is the first Sydney occurrence in the order compared above.
    auto sync = view->instances()[5]->event();
    EXPECT_EQ(sync->organizer()->email(), "olive@example.com");
    EXPECT_EQ(sync->type(), 2);
    // Of the four attendees Ann is the required one, and Oscar and Opal are the optional ones.
    // Chad, whose role is CHAIR, is counted in neither list.
    ASSERT_EQ(sync->requiredAttendees()->count(), 1);
    EXPECT_EQ(sync->requiredAttendees()->item(0)->email(), "ann@example.com");
    ASSERT_EQ(sync->optionalAttendess()->count(), 2);
    EXPECT_EQ(sync->optionalAttendess()->item(0)->name(), "Oscar");
    EXPECT_EQ(sync->optionalAttendess()->item(1)->email(), "") << "only a mailto address is an address";
    EXPECT_EQ(view->instances()[0]->event()->location(), "Room 1");

    // A filtered folder (named by its row id) leaves its calendar out.
    view->SetFilteredFolderId({std::to_string(w.count("SELECT rid FROM Folder WHERE folderID = '" + team + "'"))});
    // Without the four Team occurrences, Board and the two Sydney ones are left of the seven.
    ASSERT_TRUE(runMainUntil([&] { return view->instances().size() == 3; }, std::chrono::seconds(30)))
        << view->instances().size();
    EXPECT_EQ(systemCount(view), 2u);
}

// Four system occurrences, three standups and the moved one, go to none and back to four as access
// is refused and granted again. Access is switched on the source alone, and the view that is
// already open follows at the next sync.
TEST_F(SystemCalendars, RefusedAccessAnswersEmptyAndALaterRefreshRunsAgain) {
    const std::string team = source->ImportFile(writeFile(dir, "team.ics", kTeam));
    ASSERT_FALSE(team.empty());
    InstalledSource installed(source);
    auto view = weekView();
    ASSERT_TRUE(runMainUntil([&] { return systemCount(view) == 4; }, std::chrono::seconds(30)));

    source->SetAccessGranted(false);
    // Asked directly, the refused source answers no occurrence and no
    // calendar, and still answers.
    // Answered on the source's thread, read on "main".
    std::atomic<int> answers{0};
    // Starts at a number no answer gives, so that the 0 expected below must have come from the
    // callback.
    std::atomic<size_t> found{99};
    struct Calendar final : zorvel_gen::SystemCalendar {
        std::string id;
        std::string identifier() override { return id; }
        std::string title() override { return "Team"; }
        std::string sourceTitle() override { return ""; }
    };
    auto known = std::make_shared<Calendar>();
    known->id = team;
    struct Instances final : zorvel_gen::SystemEventInstancesCallback {
        std::function<void(size_t)> fn;
        void call(const std::vector<std::shared_ptr<zorvel_gen::SystemEventInstance>>& list) override { fn(list.size()); }
    };
    auto heard = std::make_shared<Instances>();
    heard->fn = [&](size_t n) {
        // The size is stored before the counter goes up. The main thread waits on the counter, so
        // once it sees the new count it also sees the size that belongs to it.
        found = n;
        ++answers;
    };
    source->QueryInstanceAtRange(kWeek, kWeek + 7 * kDay, {known}, heard);
    ASSERT_TRUE(runMainUntil([&] { return answers == 1; }));
    EXPECT_EQ(found.load(), 0u);

    syncFolders(w);
    ASSERT_TRUE(runMainUntil([&] { return systemCount(view) == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(view->instances().size(), 1u) << "the account's own occurrence stays";

    source->SetAccessGranted(true);
    syncFolders(w);
    ASSERT_TRUE(runMainUntil([&] { return systemCount(view) == 4; }, std::chrono::seconds(30)))
        << "the refused refresh must not block the next";

    // With access granted the same direct question finds the four.
    source->QueryInstanceAtRange(kWeek, kWeek + 7 * kDay, {known}, heard);
    ASSERT_TRUE(runMainUntil([&] { return answers == 2; }));
    EXPECT_EQ(found, 4u);
}

// A source that answers the calendars it is given.
class ListedSource final : public zorvel_gen::SystemCalendarSource {
public:
    struct Calendar final : zorvel_gen::SystemCalendar {
        explicit Calendar(std::string id) : id_(std::move(id)) {}
        std::string identifier() override { return id_; }
        std::string title() override { return "Title " + id_; }
        std::string sourceTitle() override { return "Mac"; }
        std::string id_;
    };
    // Answers on the caller's thread before returning. The counter goes up before the list is
    // delivered, so a raised counter alone does not mean the folders are published yet.
    void RefreshCalendarSource(const std::shared_ptr<zorvel_gen::SystemCalendarsCallback>& callback) override {
        std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>> list;
        for (const auto& id : ids) list.push_back(std::make_shared<Calendar>(id));
        ++refreshes;
        callback->call(list);
    }
    void QueryInstanceAtRange(int64_t, int64_t, const std::vector<std::shared_ptr<zorvel_gen::SystemCalendar>>&,
                              const std::shared_ptr<zorvel_gen::SystemEventInstancesCallback>& callback) override {
        callback->call({});
    }
    // Not guarded by a lock, so a test sets it before it starts the sync that reads it.
    std::vector<std::string> ids;
    std::atomic<int> refreshes{0};
};

// Steps through lists of calendars on one source and checks two things after each: which
// identifiers resolve to a folder, and how many type 204 rows exist. Rows are kept when a calendar
// disappears, so the second count never falls.
TEST_F(SystemCalendars, ThePublishedCalendarsFollowTheirIdentifiersNotTheirCount) {
    auto listed = std::make_shared<ListedSource>();
    InstalledSource installed(listed);
    struct Case {
        std::vector<std::string> ids;
        std::vector<std::string> published;
        int64_t rows;
    };
    // The cases build on each other. After a and b there are two rows; c adds a third while b
    // keeps its row unpublished; b then returns without a fourth; and with b alone the rows of a
    // and c still stay.
    const std::vector<Case> cases = {
        {{"a", "b"}, {"a", "b"}, 2},
        // The same number of calendars, one of them new.
        {{"a", "c"}, {"a", "c"}, 3},
        {{"a", "b", "c"}, {"a", "b", "c"}, 3},
        // A known calendar comes back to its row.
        {{"b"}, {"b"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.size());
        listed->ids = c.ids;
        const int before = listed->refreshes;
        syncFolders(w);
        ASSERT_TRUE(runMainUntil(
            [&] {
                // Without this check the state left by the case before could be judged before the
                // source was asked again.
                if (listed->refreshes == before) return false;
                for (const char* id : {"a", "b", "c"}) {
                    const bool wanted = std::find(c.published.begin(), c.published.end(), id) != c.published.end();
                    // Checks both directions: a listed identifier must have a folder, and one no
                    // longer listed must have none.
                    if ((w.service->GetFolderForSystemCalendar(id) != nullptr) != wanted) return false;
                }
                return true;
            },
            std::chrono::seconds(30)));
        EXPECT_EQ(w.count("SELECT count(*) FROM Folder WHERE type = 204"), c.rows);
    }
    // The last case publishes b alone, so this also shows that the row of c keeps its name and
    // group while it is unpublished.
    EXPECT_EQ(w.count("SELECT count(*) FROM Folder WHERE type = 204 AND folderID = 'c' AND name = 'Title c' AND "
                      "groupName = 'Mac'"),
              1);
}

}  // namespace
