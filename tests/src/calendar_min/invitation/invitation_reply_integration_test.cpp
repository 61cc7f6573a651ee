// Replies to invitations end to end, against the local test service: the
// reply is written into the stored event and the listeners hear of it in the
// same transaction before the request leaves; the service receives exactly
// the reply body and then holds the new status; an expired token is
// refreshed and the reply sent again once; a failure reaches the caller once
// with the service's code; a reply whose local write fails is never sent.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/main_loop.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/invitation/invitation_response_center.h"
#include "src/calendar_min/item/calendar_event_item.h"
#include "src/skeleton/user/user.h"
#include "tests/service/auth_support.h"
#include "tests/src/calendar_min/calendar_test_support.h"
#include "tests/src/skeleton/account/account_world.h"

namespace {

using nlohmann::json;
using quenrak::test::runMainUntil;
namespace testservice = quenrak::testservice;

constexpr const char* kAda = "ada@quenrak.test";
constexpr const char* kUpdate = "v1/items/update";
constexpr const char* kRefresh = "v1/system/refreshtoken";
constexpr int64_t kOccurrence = 1781515800;  // 2026-06-15 09:30 UTC, beyond 2^31 in milliseconds

// Remembers what it was told and what the service and the row held then.
class RecordingListener : public wan::ResponseUpdateTrigger {
public:
    // The listener keeps a reference to the service, so the service has to outlive it. In the
    // fixture, world is declared before listener and is therefore destroyed after it.
    explicit RecordingListener(testservice::TestService& service) : service_(service) {}

    // Runs inside the write transaction, off the main thread, while the tests wait on the main
    // thread. The mutex is held for the whole call, so a test that keeps it locked stalls the
    // transaction that is telling this listener.
    void OnResponseUpdate(const std::shared_ptr<wan::MutableCalendar>&, const std::shared_ptr<wan::MutableCalendarEvent>& event,
                          int32_t status, const std::shared_ptr<gem::ReadWriteConnection>& connection) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Thrown before anything is recorded, so a failed call leaves no entry in the vectors. The
        // exception passes out through the transaction's job, which is how a test makes the local
        // write fail.
        if (throwInJob) throw std::runtime_error("listener failed");
        statuses.push_back(status);
        // The count is taken at the moment of the call. A 0 here means that the listener was told
        // before the reply went out; a 1 would mean that the request had already reached the
        // service.
        requestsSeen.push_back(service_.requestsTo("api", kUpdate).size());
        onMain.push_back(zorvel::platform::MainLoop::instance()->isCurrentThread());
        // What this transaction wrote, read on its own connection.
        if (event->rid() != 0) {
            auto stored = wan::CalendarEvent::objectWithRID(event->rid(), connection);
            // Index 1 is the account's own entry in the invitation the fixture stores. -100 stands
            // for a missing row or entry, and no status used in these tests has that value, so a
            // failed lookup can't pass for an answer.
            storedStatus.push_back(stored && stored->attendeeList().size() > 1 && stored->attendeeList()[1]
                                       ? stored->attendeeList()[1]->status()
                                       : -100);
        }
    }

    // Public because the tests lock it themselves before they read or clear the vectors, which the
    // write queue may be filling at that time.
    std::mutex mutex;
    bool throwInJob = false;
    std::vector<int32_t> statuses;
    std::vector<size_t> requestsSeen;
    std::vector<bool> onMain;
    // Gets an entry only when the event has a row id. An event read from a mail has rid 0 and adds
    // nothing here, so this vector can be shorter than the other three.
    std::vector<int32_t> storedStatus;

private:
    testservice::TestService& service_;
};

// Collects how one reply ended. The callbacks are counted rather than flagged, so one that ran
// twice would show as 2 instead of passing unnoticed.
struct Outcome {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    // True from the first callback on. It can't show that no second callback follows, so tests
    // that care drain the main loop before they check the counts.
    bool ended() const { return successes + failures > 0; }
};

class InvitationReply : public ::testing::Test {
protected:
    // The order matters: the account is seeded before it signs in, its database is fetched after
    // that, and the tables must exist before storeInvitation inserts rows. A fatal failure here
    // keeps the test body from running.
    void SetUp() override {
        world.seed(kAda);
        world.Start();
        ada = world.signIn(kAda);
        ASSERT_TRUE(ada);
        database = wan::SDKContext::sharedInstance()->GetContext(kAda);
        ASSERT_TRUE(database);
        calendartest::registerCalendarTables(database);
        auto result = database->executeReadWriteAndWait([this](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // A failed ASSERT inside the lambda leaves only the lambda, not SetUp. It marks the
            // test as failed, and the check of the transaction's result follows separately.
            ASSERT_TRUE(calendartest::setupCalendarTables(database, c));
        });
        ASSERT_TRUE(result.committed()) << result.message;
        listener = std::make_shared<RecordingListener>(world.service);
        wan::InvitationResponseCenter::GetInstance()->AddListener(listener);
        storeInvitation();
    }

    // The fixture lets go of its listener first, then lets the main loop finish what is queued
    // while world and database still exist. Work left in the queue could otherwise run after the
    // members are gone.
    void TearDown() override {
        listener.reset();
        quenrak::test::drainMain();
    }

    // The series "cal-1" on the service and here, with Ada second of three.
    void storeInvitation() {
        // The service's copy names statuses by words, and the local copy by numbers:
        // "NEEDS-ACTION" here matches the 0 that Ada's entry gets in the local event.
        world.service.state().with([](testservice::StateData& d) {
            d.calendars.put(kAda, json{{"itemId", "cal-1"},
                                       {"eventList", json::array({json{{"attendeeList",
                                                                        json::array({json{{"address", "x@quenrak.test"}},
                                                                                     json{{"address", kAda},
                                                                                          {"status", "NEEDS-ACTION"}},
                                                                                     json{{"address", "y@quenrak.test"}}})}}})}});
            return 0;
        });
        auto calendar = std::make_shared<wan::MutableCalendar>(database);
        calendar->setItemID("cal-1");
        auto event = std::make_shared<wan::MutableCalendarEvent>(database);
        event->setOrganizerEmail("boss@quenrak.test");
        event->setStartTime(1781515800);
        // Ada sits at index 1, which the tests and the listener read directly, so the order must
        // stay. The third attendee starts with 2 so that a reply which overwrote someone else's
        // answer would be noticed.
        event->setAttendeeList({calendartest::attendee("x@quenrak.test", 0), calendartest::attendee(kAda, 0),
                                calendartest::attendee("y@quenrak.test", 2)});
        auto result = database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            // The calendar goes in first, so it already has its row when the event is attached to
            // it and inserted.
            ASSERT_TRUE(calendar->insertObject(c));
            event->setCalendar(calendar);
            ASSERT_TRUE(event->insertObject(c));
        });
        ASSERT_TRUE(result.committed());
        calendarRid = calendar->rid();
        eventRid = event->rid();
    }

    // Reads the row anew on every call, so a test sees what was committed and not the object it
    // handed to the center. Tests change only a mutableCopy of the result.
    std::shared_ptr<wan::CalendarEvent> storedEvent() {
        std::shared_ptr<wan::CalendarEvent> event;
        database->executeReadAndWait([&](const auto& c) { event = wan::CalendarEvent::objectWithRID(eventRid, c); });
        return event;
    }
    std::shared_ptr<wan::Calendar> storedCalendar() {
        std::shared_ptr<wan::Calendar> calendar;
        database->executeReadAndWait([&](const auto& c) { calendar = wan::Calendar::objectWithRID(calendarRid, c); });
        return calendar;
    }

    // Starts a reply and returns before it has ended; the caller has to run the main loop until
    // ended() is true. Both callbacks hold the outcome by shared pointer, so a late callback still
    // has valid memory after a test has left early.
    std::shared_ptr<Outcome> reply(const std::shared_ptr<wan::MutableCalendar>& calendar,
                                   const std::shared_ptr<wan::MutableCalendarEvent>& event, int32_t status) {
        auto outcome = std::make_shared<Outcome>();
        wan::InvitationResponseCenter::GetInstance()->MakeResponse(
            calendar, event, status, nullptr, ada, true, [outcome] { ++outcome->successes; },
            [outcome](const wan::ErrorPtr& error) {
                // The code is stored before the counter goes up. A waiter that sees ended() turn
                // true therefore also sees the code. -1 means that the failure came without an
                // error object.
                outcome->code = error ? error->error_code() : -1;
                ++outcome->failures;
            });
        return outcome;
    }

    // Gives one entry for each update request, in the order of the service's list. A request whose
    // data can't be read becomes a null json, so the size still equals the number of requests and
    // a comparison of the body fails.
    std::vector<json> sentBodies() {
        std::vector<json> bodies;
        for (const auto& request : world.service.requestsTo("api", kUpdate)) {
            auto data = testservice::auth_support::dataObject(request);
            bodies.push_back(data ? *data : json());
        }
        return bodies;
    }

    // Asks the service for Ada's status as a word. With 0 it is the status of the series; with an
    // occurrence's time in milliseconds it is the status of that occurrence alone.
    std::string serviceStatus(int64_t recurIdMs = 0) {
        return world.service.state().with(
            [&](testservice::StateData& d) { return d.calendars.attendeeStatus(kAda, "cal-1", kAda, recurIdMs); });
    }

    // Must stay the first member: members are destroyed in reverse order, and the listener refers
    // to the service inside world.
    quenrak::test::AccountWorld world;
    std::shared_ptr<wan::Account> ada;
    std::shared_ptr<gem::Context> database;
    std::shared_ptr<RecordingListener> listener;
    uint64_t calendarRid = 0;
    uint64_t eventRid = 0;
};

TEST_F(InvitationReply, AcceptingAStoredEventWritesTellsThenSendsAndTheServiceHoldsTheReply) {
    // Sets the count back to zero, so that requestsSeen and sentBodies concern this reply alone
    // and nothing from the setup.
    world.service.clearRequests();
    // Across these tests, the local statuses 1, 2 and 3 reach the service as ACCEPTED, DECLINED
    // and TENTATIVE. Here 1 replaces the stored 0.
    auto outcome = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 1);
    ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->successes.load(), 1) << outcome->code.load();

    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        // Comparing the whole vector also proves that the listener was told exactly once.
        EXPECT_EQ(listener->statuses, (std::vector<int32_t>{1}));
        EXPECT_EQ(listener->requestsSeen, (std::vector<size_t>{0})) << "told before the service saw the request";
        EXPECT_EQ(listener->onMain, (std::vector<bool>{false})) << "told on the write queue";
        EXPECT_EQ(listener->storedStatus, (std::vector<int32_t>{1})) << "in the transaction that wrote the reply";
    }
    auto stored = storedEvent();
    ASSERT_EQ(stored->attendeeList().size(), 3u);
    EXPECT_EQ(stored->attendeeList()[1]->email(), kAda);
    EXPECT_EQ(stored->attendeeList()[1]->status(), 1);
    EXPECT_EQ(stored->attendeeList()[2]->status(), 2);

    const auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1u);
    // The whole body is compared, so an additional field would fail the test just as a missing one
    // would. For an ordinary event there is no recurId in it.
    EXPECT_EQ(bodies[0], json::parse(R"({"calendars": [{"action": 7, "itemID": "cal-1", "myFolderId": "1",
                                         "response": {"shouldNotify": true, "status": "ACCEPTED"}}]})"));
    EXPECT_EQ(serviceStatus(), "ACCEPTED");
}

TEST_F(InvitationReply, TheAccountIsFoundAmongTheAttendeesWhateverTheLetterCase) {
    auto center = wan::InvitationResponseCenter::GetInstance();
    // Only this copy gets the differently written address; the row keeps the lower-case one until
    // the reply is written.
    auto event = storedEvent()->mutableCopy();
    event->setAttendeeList({calendartest::attendee("x@quenrak.test", 0), calendartest::attendee("Ada@Quenrak.TEST", 2),
                            calendartest::attendee("y@quenrak.test", 2)});
    EXPECT_EQ(center->AttendeeStatusForCalendarEvent(event, ada), 2);
    auto organised = storedEvent()->mutableCopy();
    // The copy still lists Ada as an attendee with status 0, yet the answer is -1: being the
    // organizer comes before any entry in the list.
    organised->setOrganizerEmail("ADA@quenrak.test");
    EXPECT_EQ(center->AttendeeStatusForCalendarEvent(organised, ada), -1);

    auto outcome = reply(storedCalendar()->mutableCopy(), event, 1);
    ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->successes.load(), 1) << outcome->code.load();
    const auto stored = storedEvent();
    ASSERT_EQ(stored->attendeeList().size(), 3u);  // changed in place, no second entry
    EXPECT_EQ(stored->attendeeList()[1]->status(), 1);
    EXPECT_EQ(center->AttendeeStatusForCalendarEvent(stored, ada), 1);
}

TEST_F(InvitationReply, ReplyingToAnExceptionFromAMailSendsItsOccurrenceAndWritesNoRow) {
    // An invitation read from a mail: a plain value with its occurrence.
    auto event = std::make_shared<wan::MutableCalendarEvent>();
    std::string error;
    // The start and end are an hour apart and far in the future, so the event hasn't expired and
    // can be answered. The recurId is kOccurrence in milliseconds and differs from the start, so
    // sending the start time in its place would be caught.
    wan::CalendarEventFromJson(json11::Json::parse(R"({"organizerEmail": "boss@quenrak.test", "startTime": 4102444800000,
                                                        "endTime": 4102448400000, "recurId": {"dateTime": 1781515800000}})",
                                                   error),
                               event);
    auto calendar = std::make_shared<wan::MutableCalendar>();
    calendar->setItemID("cal-1");
    calendar->setType(1);
    auto user = std::make_shared<wan::User>(ada, wan::SDKContext::sharedInstance(), world.root());
    auto item = std::make_shared<wan::CalendarEventItem>(user, event, calendar, std::vector<std::shared_ptr<wan::Attachment>>{});
    // The event names no attendees at all. An account that isn't listed may still reply, as long
    // as it isn't the organizer.
    ASSERT_TRUE(item->canRespond());
    world.service.clearRequests();

    // This callback reports success as well as failure, with code 0 for success. The code starts
    // at -1, so a 0 can only come from a call, and it is set before calls goes up for the same
    // reason as in reply().
    struct Callback : zorvel_gen::BaseErrorCallback {
        void call(int64_t c, const std::string&, const std::string&) override {
            code = c;
            ++calls;
        }
        std::atomic<int64_t> code{-1};
        std::atomic<int> calls{0};
    };
    auto callback = std::make_shared<Callback>();
    item->Respond(zorvel_gen::CalendarResponseTentative, callback);
    // Checked before the main loop runs again, so the value can't depend on the callback having
    // arrived.
    EXPECT_EQ(item->currentResponse(), zorvel_gen::CalendarResponseTentative) << "before the service answers";
    ASSERT_TRUE(runMainUntil([&] { return callback->calls.load() > 0; }));
    EXPECT_EQ(callback->code.load(), 0);

    const auto bodies = sentBodies();
    ASSERT_EQ(bodies.size(), 1u);
    const json& sent = bodies[0]["calendars"][0];
    // Makes sure that the time travels as an integer and not as text or a fraction. The checks
    // after it would catch a value cut to 32 bits: 1781515800000 is far above 2147483648.
    ASSERT_TRUE(sent["recurId"]["dateTime"].is_number_integer());
    EXPECT_EQ(sent["recurId"]["dateTime"].get<int64_t>(), kOccurrence * 1000);
    EXPECT_GT(sent["recurId"]["dateTime"].get<int64_t>(), int64_t{1} << 31);
    EXPECT_EQ(sent["response"]["status"], "TENTATIVE");
    EXPECT_EQ(serviceStatus(kOccurrence * 1000), "TENTATIVE");
    EXPECT_EQ(serviceStatus(), "NEEDS-ACTION") << "the series keeps its own status";
    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        // The listeners hear of the reply although there is no row to write, so they can't rely on
        // finding one for the event.
        EXPECT_EQ(listener->statuses, (std::vector<int32_t>{3}));
    }
    // The mail's calendar has the same item id as the stored series. The stored event must
    // nevertheless keep its 0, since the reply concerns one occurrence only.
    EXPECT_EQ(storedEvent()->attendeeList()[1]->status(), 0) << "no row was written";
}

TEST_F(InvitationReply, AnExpiredTokenIsRefreshedAndTheReplySentAgainOnce) {
    // Expired only after signIn in SetUp, so the account still carries a token that the service
    // now refuses.
    world.service.auth().expireAccessTokens(kAda);
    world.service.clearRequests();
    auto outcome = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 2);
    ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->successes.load(), 1) << outcome->code.load();
    EXPECT_EQ(outcome->failures.load(), 0);
    EXPECT_EQ(world.service.requestsTo("auth", kRefresh).size(), 1u);
    // The first request is refused for its token and the second goes out after the refresh. The
    // caller hears of neither step and gets a single success.
    EXPECT_EQ(world.service.requestsTo("api", kUpdate).size(), 2u);
    EXPECT_EQ(serviceStatus(), "DECLINED");
}

TEST_F(InvitationReply, ADroppedConnectionIsRetriedAsForEveryBusinessTask) {
    world.service.clearRequests();
    // The fault is used up by the first request, so the repeated one is answered normally. The
    // dropped request still counts, hence 2 below.
    world.service.script("api", kUpdate, testservice::faults::drop());
    auto outcome = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 3);
    ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
    EXPECT_EQ(outcome->successes.load(), 1) << outcome->code.load();
    EXPECT_EQ(outcome->failures.load(), 0);
    EXPECT_EQ(world.service.requestsTo("api", kUpdate).size(), 2u);
    EXPECT_EQ(serviceStatus(), "TENTATIVE");
}

TEST_F(InvitationReply, AFailedAnswerReachesTheCallerOnceWithTheServicesCode) {
    struct Case {
        const char* what;
        std::string itemId;
        int64_t code;
    };
    // The 500 comes from a scripted fault. The 404 needs none, because the service has no item
    // "cal-unknown". The cases share one stored event, which works because each refused reply is
    // taken back to 0 before the next begins.
    const std::vector<Case> cases = {{"a 500 answer", "cal-1", 500}, {"an unknown item", "cal-unknown", 404}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.service.clearRequests();
        if (c.code == 500) world.service.script("api", kUpdate, testservice::faults::resultCode(500, "busy"));
        auto calendar = storedCalendar()->mutableCopy();
        // Changes the item id in this copy only. The event still belongs to the stored row, so the
        // local write succeeds and there is something to take back.
        calendar->setItemID(c.itemId);
        auto outcome = reply(calendar, storedEvent()->mutableCopy(), 1);
        ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
        // ended() turns true at the first callback. Draining gives a second callback the chance to
        // show up in the counts before they are checked.
        quenrak::test::drainMain();
        EXPECT_EQ(outcome->failures.load(), 1);
        EXPECT_EQ(outcome->successes.load(), 0);
        EXPECT_EQ(outcome->code.load(), c.code);
        EXPECT_EQ(world.service.requestsTo("api", kUpdate).size(), 1u) << "not sent again";
        EXPECT_EQ(storedEvent()->attendeeList()[1]->status(), 0) << "the refused reply is taken back";
        EXPECT_EQ(storedEvent()->attendeeList()[2]->status(), 2) << "the others' answers stay";
        // Locked only after the rows have been read, and released at the end of each round, since
        // the next reply can't be written while the listener waits for this mutex.
        std::lock_guard<std::mutex> lock(listener->mutex);
        ASSERT_GE(listener->statuses.size(), 2u);
        // The list grows over the cases: after the second it holds 1, 0, 1, 0. Only the last two
        // entries belong to the current case.
        EXPECT_EQ((std::vector<int32_t>(listener->statuses.end() - 2, listener->statuses.end())),
                  (std::vector<int32_t>{1, 0}))
            << "told the reply, then the status it replaced";
        EXPECT_EQ(listener->storedStatus.back(), 0) << "in the transaction that took it back";
    }
}

TEST_F(InvitationReply, ARefusedReplyLeavesALaterReplyInPlace) {
    world.service.clearRequests();
    // The first reply is held on the wire and refused only once the second
    // has been written here.
    auto refused = testservice::faults::resultCode(500, "busy");
    refused.stall = true;
    world.service.script("api", kUpdate, refused);
    auto first = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 1);
    // Waiting until the first request has arrived makes sure that the stalled fault is spent on
    // the first reply and not on the second.
    ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("api", kUpdate).size() == 1; }));
    auto second = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 3);
    // The row already holds 1 from the first reply and now becomes 3. Only then is the refusal let
    // through, so taking the first reply back blindly would overwrite the 3 with 0.
    ASSERT_TRUE(runMainUntil([&] { return storedEvent()->attendeeList()[1]->status() == 3; }));
    world.service.releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first->ended() && second->ended(); }));
    quenrak::test::drainMain();
    EXPECT_EQ(first->failures.load(), 1);
    EXPECT_EQ(second->successes.load(), 1);
    EXPECT_EQ(storedEvent()->attendeeList()[1]->status(), 3) << "the later reply stands";
    EXPECT_EQ(serviceStatus(), "TENTATIVE");
}

TEST_F(InvitationReply, ARefusedReplyIsTakenBackOnlyWhenNoLaterReplyStands) {
    // Two replies to the same event, the second made while the service still
    // holds the first; the first is then refused. Events read from a mail are
    // a new plain value at each reply, as the invitation card makes them.
    enum class Second { Accepted, RefusedFirst, RefusedAfter };
    // Describes one pair of replies: whether the event has a row, the two statuses, how the second
    // ends, and what must be shown in the end.
    struct Case {
        const char* what;
        bool stored;
        int32_t first;
        int32_t second;
        Second outcome;
        int32_t shown;  // the status the listeners were told last
    };
    // Accepting twice shows that comparing statuses isn't enough: the 1 in place belongs to the
    // second reply, so refusing the first must not bring back 0. When 1 and then 3 are both
    // refused, the result must be 0, the status before both, and not the 1 that the second reply
    // replaced.
    const std::vector<Case> cases = {
        {"a mail's event: accept refused, tentative accepted", false, 1, 3, Second::Accepted, 3},
        {"a mail's event: accept twice, the first refused", false, 1, 1, Second::Accepted, 1},
        {"a stored event: accept twice, the first refused", true, 1, 1, Second::Accepted, 1},
        {"a mail's event: both refused, the later first", false, 1, 3, Second::RefusedFirst, 0},
        {"a mail's event: both refused, the later after", false, 1, 3, Second::RefusedAfter, 0},
        {"a stored event: both refused, the later after", true, 1, 3, Second::RefusedAfter, 0},
    };
    // Each call makes a new object without a row id. Two replies to the same invitation therefore
    // share neither a pointer nor a row by which they could be matched.
    const auto mailEvent = [] {
        auto event = std::make_shared<wan::MutableCalendarEvent>();
        event->setOrganizerEmail("boss@quenrak.test");
        event->setAttendeeList({calendartest::attendee(kAda, 0)});
        return event;
    };
    const auto mailCalendar = [] {
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setItemID("cal-1");
        return calendar;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests and scripts left over from the case before would upset both the waits for
        // exactly 1 and 2 requests and the pairing of faults with replies.
        world.service.clearRequests();
        world.service.clearAllScripts();
        auto refused = testservice::faults::resultCode(500, "busy");
        refused.stall = true;
        world.service.script("api", kUpdate, refused);
        if (c.outcome != Second::Accepted) {
            auto later = testservice::faults::resultCode(500, "busy");
            // Held long enough for the first refusal to be taken back.
            if (c.outcome == Second::RefusedAfter) later.delay = std::chrono::milliseconds(300);
            // Scripted after the stalled fault, so the second request gets it. When the second
            // reply is to be accepted nothing is added, and the service answers normally.
            world.service.script("api", kUpdate, later);
        }
        {
            std::lock_guard<std::mutex> lock(listener->mutex);
            listener->statuses.clear();
        }
        // For a stored event each call reads the row again, so the second reply starts from the
        // status that the first one wrote.
        const auto makeReply = [&](int32_t status) {
            return c.stored ? reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), status)
                            : reply(mailCalendar(), mailEvent(), status);
        };
        auto first = makeReply(c.first);
        ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("api", kUpdate).size() == 1; }));
        auto second = makeReply(c.second);
        // At least: a second reply refused at once may already have been
        // taken back, and told, before this wait looks.
        ASSERT_TRUE(runMainUntil([&] {
            std::lock_guard<std::mutex> lock(listener->mutex);
            return listener->statuses.size() >= 2;
        }));
        // Here the second refusal has to be complete while the first is still stalled, which gives
        // the order the case is about.
        if (c.outcome == Second::RefusedFirst) ASSERT_TRUE(runMainUntil([&] { return second->ended(); }));
        // Both requests must be with the service before the first is released; otherwise the
        // replies would not overlap.
        ASSERT_TRUE(runMainUntil([&] { return world.service.requestsTo("api", kUpdate).size() == 2; }));
        world.service.releaseStalled();
        ASSERT_TRUE(runMainUntil([&] { return first->ended(); }));
        // Confirms that the delay was long enough: the first refusal is done and the second reply
        // is still open. Without this check, the case could pass in the wrong order.
        if (c.outcome == Second::RefusedAfter) EXPECT_FALSE(second->ended());
        ASSERT_TRUE(runMainUntil([&] { return second->ended(); }));
        quenrak::test::drainMain();
        EXPECT_EQ(first->failures.load(), 1);
        EXPECT_EQ(second->failures.load(), c.outcome == Second::Accepted ? 0 : 1);
        {
            std::lock_guard<std::mutex> lock(listener->mutex);
            ASSERT_FALSE(listener->statuses.empty());
            EXPECT_EQ(listener->statuses.back(), c.shown);
        }
        // Only a stored event has a row to compare. For a mail's event, what the listeners were
        // told last is the only local trace of the result.
        if (c.stored) {
            EXPECT_EQ(storedEvent()->attendeeList()[1]->status(), c.shown);
            // The next case starts from an unanswered invitation again.
            auto reset = storedEvent()->mutableCopy();
            auto attendees = reset->attendeeList();
            // The entry is copied, changed and put back in the list, because the list shares its
            // attendee objects and they are changed only through a mutable copy.
            auto mine = attendees[1]->mutableCopy();
            mine->setStatus(0);
            attendees[1] = mine;
            reset->setAttendeeList(attendees);
            ASSERT_TRUE(database->executeReadWriteAndWait([&](const auto& connection) {
                ASSERT_TRUE(reset->updateObject(connection));
            }).committed());
        }
    }
}

TEST_F(InvitationReply, AReplyWhoseLocalWriteFailsIsNotSentAndFails) {
    world.service.clearRequests();
    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        // Makes the listener fail inside the transaction that writes the reply, after which the
        // row must be unchanged and no request may leave.
        listener->throwInJob = true;
    }
    auto outcome = reply(storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 1);
    ASSERT_TRUE(runMainUntil([&] { return outcome->ended(); }));
    quenrak::test::drainMain();
    EXPECT_EQ(outcome->failures.load(), 1);
    EXPECT_TRUE(world.service.requestsTo("api", kUpdate).empty());
    EXPECT_EQ(storedEvent()->attendeeList()[1]->status(), 0) << "the write was rolled back";

    // Without an account nothing is written or sent either.
    auto missing = std::make_shared<Outcome>();
    // The account is null, so the reply has to end in the failure callback. No success is
    // expected, so none is passed for it.
    wan::InvitationResponseCenter::GetInstance()->MakeResponse(
        storedCalendar()->mutableCopy(), storedEvent()->mutableCopy(), 1, nullptr, nullptr, false, nullptr,
        [missing](const wan::ErrorPtr&) { ++missing->failures; });
    ASSERT_TRUE(runMainUntil([&] { return missing->ended(); }));
    EXPECT_TRUE(world.service.requestsTo("api", kUpdate).empty());
}

}  // namespace
