// The calendar kit's part of the compose window's calendar mode, against
// the local test service: the account's calendar folders as its service
// lists them, and an invitation sent into a folder that reaches the service
// with its attendee and is stored once; a refused or folderless send fails
// once with its code.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "calendar_attendee.h"
#include "presenters/compose/compose_calendar_parts.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"

namespace calendar_compose_part_test {

using namespace calservicetest;
namespace ts = quenrak::testservice;

// Tests the two functions the calendar kit installs for the compose window, one listing an
// account's calendar folders and one sending an invitation. The fixture builds a world with two
// calendar folders and fetches both functions. Its send() makes an event with one attendee, sends
// it and waits for the outcome. The tests then compare that outcome with the requests the service
// received and the items stored locally.
constexpr const char* kUpdate = "v1/items/update";
constexpr int64_t kStart = 1741600800;

// Keeps a code for each failure, so comparing the list with a single value checks both the code
// and that the failure came once. An error passed as null is kept as -1.
struct Outcome {
    int successes = 0;
    std::vector<int64_t> failures;
    bool done() const { return successes + static_cast<int>(failures.size()) > 0; }
};

class CalendarComposePart : public ::testing::Test {
protected:
    // Two folder types are added, 200 and 203, and both must be listed later. A failed assertion
    // here keeps the test body from calling an empty function.
    void SetUp() override {
        own = w.addCalendarFolder("cal", 200);
        shared = w.addCalendarFolder("shared", 203);
        parts = wan::ComposeCalendarParts::Get();
        ASSERT_TRUE(parts.folders && parts.send) << "the kit installs both";
    }

    // Runs the main loop until either callback has fired, then flushes the writes, so the stored
    // items can be compared as soon as it returns. A null folder is passed on as it is.
    Outcome send(const std::string& subject, const std::shared_ptr<wan::Folder>& folder) {
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setType(1);
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setSubject(subject);
        event->setStartTime(kStart);
        event->setEndTime(kStart + 3600);
        event->setOrganizerEmail(kEmail);
        auto bob = std::make_shared<wan::MutableCalendarAttendee>();
        bob->setEmail("bob@quenrak.test");
        bob->setName("Bob");
        bob->setRole(1);
        event->setAttendeeList({bob});
        Outcome out;
        parts.send(calendar, event, {}, folder, w.account, [&out] { ++out.successes; },
                   [&out](const wan::ErrorPtr& e) { out.failures.push_back(e ? e->error_code() : -1); });
        EXPECT_TRUE(runMainUntil([&] { return out.done(); }, std::chrono::seconds(60)));
        flushWrites(w.database);
        drainMain();
        return out;
    }

    CalendarWorld w;
    std::shared_ptr<wan::Folder> own, shared;
    wan::ComposeCalendarParts parts;
};

TEST_F(CalendarComposePart, TheFoldersAreTheAccountsCalendarFolders) {
    std::vector<std::string> ids;
    for (const auto& folder : parts.folders(w.account)) ids.push_back(folder->folderID());
    // Sorted so that the test does not depend on the order in which folders are listed.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"cal", "shared"}));
    EXPECT_TRUE(parts.folders(nullptr).empty());
}

TEST_F(CalendarComposePart, AnInvitationReachesTheServiceWithItsAttendeeAndIsStoredOnce) {
    const auto sent = send("Team review", own);
    EXPECT_EQ(sent.successes, 1);
    EXPECT_TRUE(sent.failures.empty());
    const auto requests = w.world.service.requestsTo("api", kUpdate);
    ASSERT_EQ(requests.size(), 1u);
    const json body = json::parse(requests.back().param("data").value_or("{}"))["calendars"][0];
    EXPECT_EQ(body.value("myFolderId", ""), "cal");
    // The address is searched for in the whole body, so the check holds whichever field carries
    // it.
    EXPECT_NE(body.dump().find("bob@quenrak.test"), std::string::npos) << body.dump();
    // The whole folder is compared, so a second copy under another id would fail as well.
    EXPECT_EQ(w.storedCalendars(own->rid()), (std::map<std::string, std::string>{{"cal-1", "Team review"}}));
}

TEST_F(CalendarComposePart, ARefusedOrFolderlessSendFailsOnceWithItsCode) {
    // The request itself succeeds and the refusal sits in the calendar's own entry. Result code
    // 1202 with error code 5 must reach the caller as 232.
    w.world.service.script("api", kUpdate,
                           ts::faults::answer(ts::Reply::success(
                               {{"calendars", json::array({{{"resultCode", 1202}, {"errorCode", 5}}})}})));
    const auto refused = send("Refused", own);
    EXPECT_EQ(refused.successes, 0);
    EXPECT_EQ(refused.failures, std::vector<int64_t>{232});
    // Without a folder the send fails with its own code, 300, and the check after it shows that
    // neither attempt left an item in the folder.
    const auto nowhere = send("Nowhere", nullptr);
    EXPECT_EQ(nowhere.failures, std::vector<int64_t>{300});
    EXPECT_TRUE(w.storedCalendars(own->rid()).empty());
}

}  // namespace calendar_compose_part_test
