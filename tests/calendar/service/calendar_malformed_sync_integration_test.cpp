// Calendar-folder answers that cannot be read: entries that are not
// objects or lack their id, ids and times past 2^53 or past 64 bits,
// actions past 32 bits (2^32 + 3 would read as a deletion) or no calendar
// has, a missing sync key or a number in its place. Each, in a full resync
// and in a list of changes, is applied not at all: the events, their
// occurrences and the stored key stay, the caller hears one failure, and
// the next good answer brings the service's changes.
#include <gtest/gtest.h>

#include "calendar_instance.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"

namespace {

using namespace calservicetest;
namespace faults = testservice::faults;

// Takes the folder's result as raw JSON text, so a case can hold numbers and shapes that a typed
// builder could not express. The answer is sticky: it stays in force until the script is cleared,
// so a request repeated within one sync meets the same bad answer.
testservice::FaultScript answerWith(const std::string& folderResult) {
    return faults::stickySyncAnswer("folders", folderResult);
}

TEST(CalendarMalformedSync, AnAnswerThatCannotBeReadChangesNoEventAndTheNextSyncRecovers) {
    CalendarWorld world;
    auto folder = world.addCalendarFolder("cal");
    for (int i = 0; i < 6; ++i) {
        world.putItem("cal", CalendarItem("e" + std::to_string(i), "event " + std::to_string(i),
                                          1700000000 + i * 86400, i == 0 ? 5 : 0));
    }
    ASSERT_EQ(world.sync({folder})->code, 0);
    ASSERT_EQ(world.storedCalendars(folder->rid()).size(), 6u);
    // Changed on the service after the first sync, so one real change is outstanding while the bad
    // answers arrive and the last sync has something to bring.
    world.putItem("cal", CalendarItem("e1", "moved", 1700500000));

    // The times are spliced in as text because some cases need integers too large for int64_t.
    const auto event = [](const std::string& id, const std::string& times, int64_t action = 1) {
        return R"({"action": )" + std::to_string(action) + R"(, "itemId": ")" + id +
               R"(", "eventList": [{"subject": "s", )" + times + "}]}";
    };
    // A readable entry whose subject, "s", differs from the stored one. Placed before a bad entry,
    // it shows up in the stored subjects if the answer is applied up to the point where reading
    // fails.
    const std::string good = event("e2", R"("startTime": 1700000000000, "endTime": 1700003600000)");
    // The key argument carries its own trailing comma, so passing an empty string drops the member
    // and still leaves valid JSON.
    const auto full = [](const std::string& items, const std::string& key = R"("syncKey": "k-next", )") {
        return R"({"folderId": "cal", )" + key + R"("forceFullSync": true, "items": [)" + items + "]}";
    };
    const auto changes = [](const std::string& items, const std::string& key = R"("syncKey": "k-next", )") {
        return R"({"folderId": "cal", )" + key + R"("items": [)" + items + "]}";
    };
    struct Case {
        const char* what;
        std::string answer;
    };
    // 9007199254740993 is 2^53 + 1, which a double rounds to 9007199254740992. The last case lists
    // no items at all: taken as a full resync, it would empty the folder.
    const std::vector<Case> cases = {
        {"full: an entry that is not an object", full(good + R"(, "e3")")},
        {"full: an entry without its id", full(good + R"(, {"action": 1, "eventList": []})")},
        {"full: an id past 64 bits", full(good + R"(, {"action": 1, "itemId": 123456789012345678901234})")},
        {"full: a start time past 64 bits",
         full(good + ", " + event("e3", R"("startTime": 123456789012345678901234, "endTime": 1700003600000)"))},
        {"full: an end time past 2^53",
         full(good + ", " + event("e3", R"("startTime": 1700000000000, "endTime": 9007199254740993)"))},
        {"full: an action no calendar has", full(good + ", " + event("e3", R"("startTime": 1)", 7))},
        {"changes: an action past 32 bits", changes(R"({"action": 4294967299, "itemId": "e4"})")},
        {"changes: a start time past 64 bits",
         changes(event("e1", R"("startTime": 123456789012345678901234, "endTime": 1)", 2))},
        {"changes: an event that is not an object", changes(R"({"action": 2, "itemId": "e1", "eventList": [1]})")},
        {"changes: no sync key", changes(good, "")},
        {"changes: a number as the sync key", changes(good, R"("syncKey": 7, )")},
        {"full: no sync key", full("", "")},
    };
    const auto occurrences = [&] {
        return world.count("SELECT COUNT(*) FROM CalendarInstance WHERE folderRID = " + std::to_string(folder->rid()));
    };
    const std::string keySql = "SELECT syncKey FROM Folder WHERE rid = " + std::to_string(folder->rid());
    const auto stored = [&] {
        std::string key;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, keySql, false);
            if (q && q->next()) key = q->stringValueAtIndex(0);
        });
        return key;
    };
    const auto before = world.storedCalendars(folder->rid());
    const int64_t occurrencesBefore = occurrences();
    const std::string keyBefore = stored();
    // With no occurrences to begin with, the unchanged count checked for each case would prove
    // nothing.
    ASSERT_GT(occurrencesBefore, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.world.service.script("api", "v1/items/sync", answerWith(c.answer));
        const auto heard = world.sync({folder});
        // Cleared before the next case scripts its own answer, and so that the sync after the loop
        // reaches the service's real one.
        world.world.service.clearScripts("api", "v1/items/sync");
        EXPECT_EQ(heard->calls, 1);
        EXPECT_NE(heard->code, 0) << heard->message;
        EXPECT_EQ(world.storedCalendars(folder->rid()), before);
        EXPECT_EQ(occurrences(), occurrencesBefore);
        // Had "k-next" been stored, the next sync would continue from a key the service never
        // issued.
        EXPECT_EQ(stored(), keyBefore);
    }

    const auto heard = world.sync({folder});
    EXPECT_EQ(heard->code, 0) << heard->message;
    auto after = world.storedCalendars(folder->rid());
    EXPECT_EQ(after.size(), 6u);
    // Indexing a missing id would insert an empty subject and fail here, which is why the size is
    // checked first.
    EXPECT_EQ(after["e1"], "moved");
}

}  // namespace
