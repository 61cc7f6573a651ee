// Event drafts of a user with a calendar folder in the folder cache, the
// clock pinned and recording tasks behind the module: a new draft's
// defaults, attendees keeping their answers, the update mode of each edit,
// the signature reaching every draft that waits for it, and a draft
// without a calendar folder answering once.
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "account_config.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/module/calendar_module.h"
#include "calendar/module/calendar_tasks.h"
#include "folder.h"
#include "platform/linux/main_loop.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/calendar_min/item/recurrence_rule.h"
#include "src/mail/item/body.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/root/address_entry.h"
#include "src/mail_common/zorvel_gen/signature.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using DraftConn = std::shared_ptr<gem::ReadWriteConnection>;

// Stands for the task a factory hook would build. It notes which hook was used and the events it
// was given, and does nothing by itself; a test ends it by calling Succeed().
struct DraftTask : wan::CalendarTask {
    std::string kind;
    std::vector<std::shared_ptr<wan::MutableCalendarEvent>> events;
};

// A signature collection that, like the real one, keeps one ready callback.
struct OneCallbackSignatures final : zorvel_gen::Signatures {
    // One fixed signature. Its body is the text the waiting drafts are checked against, and the
    // setters ignore their values.
    struct Sig final : zorvel_gen::Signature {
        std::string itemId() override { return "sig"; }
        std::string body() override { return "-- Regards"; }
        void setBody(const std::string&) override {}
        bool isLocal() override { return true; }
        bool needSync() override { return false; }
        std::string signatureTitle() override { return ""; }
        void setSignatureTitle(const std::string&) override {}
        void setIsForNew(bool) override {}
        void setIsForResponse(bool) override {}
        bool isForNew() override { return true; }
        bool isForResponse() override { return false; }
        bool hasResource() override { return false; }
        std::shared_ptr<zorvel_gen::Attachments> resources() override { return nullptr; }
        void Save() override {}
    };
    // A single slot: a second Ready() replaces the first callback. Two drafts that each registered
    // one of their own would leave the first waiting for good.
    std::shared_ptr<zorvel_gen::BaseCallback> ready;
    int32_t count() override { return 1; }
    std::shared_ptr<zorvel_gen::Signature> item(int32_t) override { return std::make_shared<Sig>(); }
    bool hasLocal() override { return true; }
    std::string defaultSignatureId() override { return "sig"; }
    void setDefaultSignatureId(const std::string&) override {}
    bool autoSelect() override { return false; }
    void setAutoSelect(bool) override {}
    void Ready(const std::shared_ptr<zorvel_gen::BaseCallback>& callback) override { ready = callback; }
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
    std::shared_ptr<zorvel_gen::Signature> GetSignature(const std::string&) override { return std::make_shared<Sig>(); }
    // The accessors for new mail and replies give null, so a signature text found in a draft has
    // come through item() or GetSignature().
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForNew() override { return nullptr; }
    std::shared_ptr<zorvel_gen::Signature> GetSignatureForReply() override { return nullptr; }
    std::shared_ptr<zorvel_gen::Signature> CreateSignature(const std::string&) override { return nullptr; }
    void ChangeSignatureForResponse(const std::shared_ptr<zorvel_gen::Signature>&) override {}
    void ChangeSignatureForNew(const std::shared_ptr<zorvel_gen::Signature>&) override {}
    void DeleteSignature(const std::shared_ptr<zorvel_gen::Signature>&,
                         const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {}
};

// Keeps each code in order, so a test sees both the value and how often the callback was answered.
struct Codes : zorvel_gen::BaseErrorCallback {
    std::vector<int64_t> codes;
    void call(int64_t code, const std::string&, const std::string&) override { codes.push_back(code); }
};

struct DraftTest : ::testing::Test {
    // Declared first, so the zone is pinned before the other members are built and put back after
    // they are destroyed.
    calendarcore::ScopedSystemZone pinned{"Europe/Berlin"};
    calendarcore::CoreDatabase db;
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::CalendarModule> module = std::make_shared<wan::CalendarModule>(wan::SDKContext::sharedInstance());
    // Null until cacheCalendarFolder() runs; a test that skips that call has a user without a
    // calendar folder.
    std::shared_ptr<wan::FolderCache> cache;
    std::shared_ptr<wan::MutableFolder> calendarFolder;
    // In the order the hooks were called, including tasks that have not been enqueued yet.
    std::vector<std::shared_ptr<DraftTask>> tasks;
    std::shared_ptr<OneCallbackSignatures> signatures = std::make_shared<OneCallbackSignatures>();
    int queued = 0;  // on "main"

    DraftTest() {
        account->setEmail("drafts@example.com");
        account->setNickname("Dora");
        // The SDK context is shared by the whole process, so the destructor has to remove this
        // entry under the same address.
        wan::SDKContext::sharedInstance()->SetDataContext("drafts@example.com", db.context);
        user = std::make_shared<wan::User>(account, wan::SDKContext::sharedInstance(), std::weak_ptr<wan::SDKRoot>());
        // The clock gives milliseconds while drafts hold seconds: 1750000000000 here becomes a
        // start time of 1750000000. The product is formed in 64 bits because it does not fit in
        // 32.
        zorvel::date::set_wall_clock([] { return int64_t{1750000000} * 1000; });
        wan::CalendarTasks made;
        // Shared by both factory hooks, which copy it, so it may outlive this constructor. It
        // still points at the fixture, which is why the destructor must clear the hooks.
        auto record = [this](const std::string& kind, std::vector<std::shared_ptr<wan::MutableCalendarEvent>> events) {
            auto task = std::make_shared<DraftTask>();
            task->kind = kind;
            task->events = std::move(events);
            tasks.push_back(task);
            return std::static_pointer_cast<wan::CalendarTask>(task);
        };
        // A send carries one event; it is wrapped in a list so that tests read both kinds of task
        // through events[0].
        made.sendCalendar = [record](const auto&, const auto&, const auto& event, const auto&, const auto&,
                                     const auto&, bool) { return record("sendCalendar", {event}); };
        made.modifyCalendar = [record](const std::string&, const auto&, const auto& events, const auto&, const auto&,
                                       const auto&) { return record("modifyCalendar", events); };
        // Counts the task without running it. A draft's local write comes before this call, so the
        // count tells a test when the write is over.
        made.enqueue = [this](const wan::CalendarTaskPtr&, const std::string&) { ++queued; };
        // Installs the hooks for the whole process, after all three are filled in.
        wan::CalendarTasks::Set(made);
    }
    ~DraftTest() override {
        // A change still being written ends here (this write queues behind
        // it), and the task it hands to "main" reaches this test's hooks:
        // left over, it would count as the next test's.
        db.write([](const DraftConn&) {});
        // Must come before the hooks are cleared: work already posted to the main loop still needs
        // them and this fixture.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        wan::CalendarTasks::Set({});
        zorvel::date::set_wall_clock(nullptr);
        wan::SDKContext::sharedInstance()->RemoveDataContext("drafts@example.com");
    }

    // Drives the main loop on the calling thread until done() holds, and returns false after ten
    // seconds. Callers assert the result, so a missing hand-over fails the test and does not hang
    // it.
    static bool RunMain(const std::function<bool()>& done) {
        return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::seconds(10));
    }

    // Stores the folder row first and loads the cache afterwards, since the cache can find just
    // what is already in the database. Drafts made before this call would have no folder to pick.
    void cacheCalendarFolder() {
        db.write([&](const DraftConn& c) {
            calendarFolder = std::make_shared<wan::MutableFolder>(c->getContext());
            calendarFolder->setFolderID("cal");
            calendarFolder->setName("Calendar");
            // 200 lies in the range of 200 to 299 that the store's deletion trigger treats as
            // calendar folders, and it is the type the wait below looks up.
            calendarFolder->setType(200);
            // A failed assertion leaves this lambda alone and not the helper; the missing folder
            // would then also show as a failed wait below.
            ASSERT_TRUE(calendarFolder->insertObject(c));
        });
        cache = std::make_shared<wan::FolderCache>(user);
        user->pool()->Set(cache);
        cache->Setup();
        // Waits for the folder itself, because it need not be in the cache yet when Setup()
        // returns.
        ASSERT_TRUE(RunMain([&] { return cache->folderWithType(200) != nullptr; }));
    }

    // The module and the signatures are handed over before Init(true), so that they are in place
    // when the draft sets itself up as a new one.
    std::shared_ptr<wan::CalendarEventDraft> newDraft() {
        auto draft = std::make_shared<wan::CalendarEventDraft>(user);
        draft->SetModule(module);
        draft->SetSignatures(signatures);
        draft->Init(true);
        return draft;
    }

    static std::shared_ptr<wan::CalendarAttendee> attendee(const std::string& email, int32_t type, int32_t status) {
        auto a = std::make_shared<wan::MutableCalendarAttendee>();
        a->setEmail(email);
        a->setName(email);
        a->setType(type);
        a->setStatus(status);
        return a;
    }

    // A stored series with its first occurrence, and an edit draft of it.
    std::shared_ptr<wan::CalendarEventDraft> editOfSeries(
        int32_t freq, std::shared_ptr<wan::CalendarInstance>& occurrence, uint64_t& eventRid,
        const std::function<void(wan::MutableCalendarRecurrence&)>& shape = nullptr) {
        // Declared outside the write so that the rows, with the row IDs they get on insertion, can
        // be handed to the draft afterwards.
        std::shared_ptr<wan::MutableCalendar> calendar;
        std::shared_ptr<wan::MutableCalendarEvent> event;
        db.write([&](const DraftConn& c) {
            calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
            calendar->setItemID("item");
            // Inserted before the event because the event stores the calendar's row ID; the
            // occurrence below needs the event's in the same way.
            calendar->insertObject(c);
            event = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
            event->setCalendarRID(calendar->rid());
            event->setFolderRID(calendarFolder->rid());
            event->setStartTime(1750000000);
            event->setEndTime(1750003600);
            event->setOrganizerEmail("drafts@example.com");
            // One required (0), one optional (1) and one of another type (5). Their statuses 1, 2
            // and 3 differ, so a test can tell whose answer was kept.
            event->setAttendeeList({attendee("a@x", 0, 1), attendee("b@x", 1, 2), attendee("c@x", 5, 3)});
            // A frequency of -4 stores a single event without a rule, which lets a test add the
            // first recurrence.
            if (freq != -4) {
                auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
                rule->setFreq(freq);
                rule->setDurationInSecond(3600);
                // Runs after the defaults, so a test can override them, and before the rule is
                // attached to the event.
                if (shape) shape(*rule);
                event->setRecurrenceRule(rule);
            }
            event->insertObject(c);
            auto row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
            // The occurrence starts 604800 seconds after the event, at 1750604800. The two starts
            // differ so that a test can see which one an exception refers to.
            row->setStartTime(1750000000 + 7 * 86400);
            row->setEndTime(1750003600 + 7 * 86400);
            row->setEventRID(event->rid());
            row->insertObject(c);
            occurrence = row;
        });
        eventRid = event->rid();
        auto draft = std::make_shared<wan::CalendarEventDraft>(user, occurrence, event, calendar,
                                                               std::vector<std::shared_ptr<wan::Attachment>>{});
        draft->SetModule(module);
        // Init(false) sets the draft up from the stored rows and not from a new draft's defaults.
        // No signatures are handed over on this path.
        draft->Init(false);
        return draft;
    }
};

TEST_F(DraftTest, ANewDraftStartsNowForAnHourAsARequestInTheCalendarFolderAndSendsTheUserAsOrganiser) {
    cacheCalendarFolder();
    auto draft = newDraft();
    // Start and end follow from the pinned clock: 1750000000 and 3600 seconds later.
    EXPECT_EQ(draft->start_time(), 1750000000);
    EXPECT_EQ(draft->end_time(), 1750003600);
    EXPECT_FALSE(draft->is_all_day());
    EXPECT_EQ(draft->alarm(), -1);
    EXPECT_EQ(draft->type(), 2);
    EXPECT_EQ(draft->recurrence_state(), 0);
    EXPECT_EQ(draft->eventRow()->eventClass(), 0);
    ASSERT_TRUE(draft->folder());
    EXPECT_EQ(draft->folder()->folder_id(), "cal");
    // The request to change the type has no effect on a new draft, which stays at 2.
    draft->set_type(3);
    EXPECT_EQ(draft->type(), 2);
    // The draft hands out a rule object even when nothing repeats. Asking for it must not attach a
    // rule to the event, which is checked after the send.
    EXPECT_EQ(draft->recurrence_rule()->freqType(), zorvel_gen::FreqTypeNone);
    auto answers = std::make_shared<Codes>();
    // Sent through the generated interface, as the bridge sends it.
    std::shared_ptr<zorvel_gen::CalendarEventDraft> api = draft;
    api->Send(answers);
    // The task exists as soon as Send() returns, so no main loop run is needed here.
    ASSERT_EQ(tasks.size(), 1u);
    EXPECT_EQ(tasks[0]->kind, "sendCalendar");
    EXPECT_EQ(draft->eventRow()->organizerEmail(), "drafts@example.com");
    EXPECT_FALSE(draft->eventRow()->recurrenceRule());
    // The answer follows the task: nothing has run it, so the test ends it by hand and expects one
    // code, 0 for success.
    tasks[0]->Succeed();
    EXPECT_EQ(answers->codes, (std::vector<int64_t>{0}));
}

TEST_F(DraftTest, TwoDraftsWaitingForTheSignaturesBothGetThem) {
    cacheCalendarFolder();
    auto first = newDraft();
    // Made before the signatures are ready, so both drafts are waiting when the one stored
    // callback is called.
    auto second = newDraft();
    // The body counts as loaded once its signature has arrived, not when the draft is made.
    EXPECT_FALSE(first->bodyObject()->IsLoaded());
    ASSERT_TRUE(signatures->ready);
    // One call has to serve both drafts, because the collection kept no other callback.
    signatures->ready->call();
    for (const auto& draft : {first, second}) {
        EXPECT_TRUE(draft->bodyObject()->IsLoaded());
        EXPECT_EQ(draft->bodyObject()->signature(), "-- Regards");
    }
}

TEST_F(DraftTest, AWeeklyRuleIsWrittenWithShiftedDaysAndAttendeesKeepTheirAnswers) {
    cacheCalendarFolder();
    std::shared_ptr<wan::CalendarInstance> occurrence;
    uint64_t rid = 0;
    // -4 asks for an event without a rule, so the weekly rule set below is a recurrence added to a
    // single event.
    auto draft = editOfSeries(-4, occurrence, rid);
    // b moves from optional to required; d is new; c (type 5) is dropped.
    std::dynamic_pointer_cast<wan::Recipients>(draft->optional_attendess())->RemoveAt(0);
    // Added back with an address and a name only, so the answer b gave has to be looked up in the
    // stored event by the address.
    draft->required_attendees()->Add("b@x", "b@x");
    draft->required_attendees()->Add("d@x", "d@x");
    auto rule = draft->recurrence_rule();
    rule->setFreqType(zorvel_gen::FreqTypeWeekly);
    rule->setInterval(1);
    // The draft's weekdays run one above the stored ones: 1 and 7 here are written as 0 and 6.
    rule->setDaysOfWeek({1, 7});
    draft->Update(true, nullptr);
    ASSERT_EQ(tasks.size(), 1u);
    const auto& sent = tasks[0]->events[0];
    std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>> rows;
    for (const auto& a : sent->attendeeList()) rows.emplace_back(a->email(), a->type(), a->role(), a->status());
    // a keeps status 1. b changes from type 1 to 0 and keeps status 2. d is new and has status 0.
    // c is missing because type 5 is in neither list of the draft.
    EXPECT_EQ(rows, (std::vector<std::tuple<std::string, int32_t, int32_t, int32_t>>{
                        {"a@x", 0, 1, 1}, {"b@x", 0, 1, 2}, {"d@x", 0, 1, 0}}));
    ASSERT_TRUE(sent->recurrenceRule());
    EXPECT_EQ(sent->recurrenceRule()->byDayListOfWeek(), (std::set<int32_t>{0, 6}));
    EXPECT_TRUE(sent->recurrenceRule()->bySetPosList().empty());
    EXPECT_EQ(sent->rid(), rid);  // a recurrence added: UpdateEvent, the same row
    EXPECT_TRUE(draft->is_dirty());
}

TEST_F(DraftTest, OneOccurrenceIsAppendedAsAnExceptionTheWholeSeriesIsUpdated) {
    cacheCalendarFolder();
    std::shared_ptr<wan::CalendarInstance> occurrence;
    uint64_t rid = 0;
    auto one = editOfSeries(1, occurrence, rid);
    // Reads the rule and changes nothing: looking at it must not turn the edit of one occurrence
    // into a change of the series.
    one->recurrence_rule();
    one->set_subject("Just this once");
    // Reading the rule and setting the subject hand over no task; that is left to Update().
    ASSERT_EQ(queued, 0);
    // False limits the edit to this occurrence, true further down applies it to the whole series.
    one->Update(false, nullptr);
    ASSERT_TRUE(RunMain([&] { return queued == 1; }));  // after the local write
    ASSERT_EQ(tasks[0]->events.size(), 1u);
    // The exception is a row of its own, so the series row keeps its content for the other
    // occurrences.
    EXPECT_NE(tasks[0]->events[0]->rid(), rid);
    // The exception names the occurrence it replaces by that occurrence's start, 1750604800, and
    // not by the start of the series, 1750000000.
    EXPECT_EQ(tasks[0]->events[0]->recurrenceRule()->recurIDForException(), occurrence->startTime());
    // Read on the writer: here a read connection can still be reading the
    // snapshot of before the write.
    std::string subject;
    db.write([&](const DraftConn& c) {
        auto stored = wan::CalendarEvent::objectWithRID(tasks[0]->events[0]->rid(), c);
        // A missing row gets a text of its own, so a failure shows whether the row or its subject
        // was wrong.
        subject = stored ? stored->subject() : "<no row>";
    });
    EXPECT_EQ(subject, "Just this once");

    // Stores a second series beside the first and overwrites occurrence and rid, so the checks on
    // the first must be finished by now.
    auto all = editOfSeries(1, occurrence, rid);
    all->recurrence_rule();
    all->Update(true, nullptr);
    // The count runs on from the first update, so two means that this one has been handed over
    // too.
    ASSERT_TRUE(RunMain([&] { return queued == 2; }));
    EXPECT_EQ(tasks[1]->events[0]->rid(), rid);
    EXPECT_EQ(tasks[1]->events[0]->recurrenceRule()->freq(), 1);
}

TEST_F(DraftTest, ASavedDraftKeepsTheSeriesRuleWithItsDayOrdinalsWhileItsFrequencyAllowsThem) {
    // A monthly series on the second Tuesday, edited as a whole.
    const int32_t secondTuesday = wan::WeekdayCode(2, 2);
    // One edit and the stored rule expected from it. The days are in stored form, one below the
    // numbers the edit uses: Tuesday is 3 in an edit and 2 when stored.
    struct Case {
        const char* what;
        std::function<void(zorvel_gen::RecurrenceRule&)> edit;  // null: the rule is never asked for
        int32_t freq;
        std::set<int32_t> days;
    };
    const std::vector<Case> cases = {
        {"the rule never asked for", nullptr, 2, {secondTuesday}},
        {"the rule read and its days set back",
         [](zorvel_gen::RecurrenceRule& rule) {
             // The draft's days are plain weekdays and carry no ordinal. Setting them back
             // unchanged must still keep the second Tuesday and not widen it to every Tuesday.
             rule.setDaysOfWeek(rule.daysOfWeek());
             rule.setInterval(2);
         },
         2,
         {secondTuesday}},
        {"a weekday added", [](zorvel_gen::RecurrenceRule& rule) { rule.setDaysOfWeek({3, 5}); }, 2,
         {secondTuesday, 4}},
        {"the weekday replaced", [](zorvel_gen::RecurrenceRule& rule) { rule.setDaysOfWeek({5}); }, 2, {4}},
        // A weekly rule has no day ordinals: every Tuesday.
        {"switched to weekly",
         [](zorvel_gen::RecurrenceRule& rule) { rule.setFreqType(zorvel_gen::FreqTypeWeekly); }, 1, {2}},
        {"switched to weekly with its days set back",
         [](zorvel_gen::RecurrenceRule& rule) {
             // The frequency changes first, so the days are read and set while the rule is already
             // weekly; the ordinal must not come back with them.
             rule.setFreqType(zorvel_gen::FreqTypeWeekly);
             rule.setDaysOfWeek(rule.daysOfWeek());
         },
         1,
         {2}},
        {"switched to yearly", [](zorvel_gen::RecurrenceRule& rule) { rule.setFreqType(zorvel_gen::FreqTypeYearly); },
         5, {secondTuesday}},
    };
    cacheCalendarFolder();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty list, or the wait below would be satisfied at once by the
        // task of the case before.
        tasks.clear();
        std::shared_ptr<wan::CalendarInstance> occurrence;
        uint64_t rid = 0;
        auto draft = editOfSeries(2, occurrence, rid, [&](wan::MutableCalendarRecurrence& rule) {
            // Shapes the stored rule before the draft is made, so the ordinal comes from the
            // database and not from the edit.
            rule.setInterval(1);
            rule.setByDayListOfWeek({secondTuesday});
        });
        // Skipped in the first case, where the draft is saved without its rule having been asked
        // for and must still write the stored one.
        if (c.edit) c.edit(*draft->recurrence_rule());
        draft->Update(true, nullptr);
        // The task may be made only after the local write, so the loop has to run before it can be
        // read.
        ASSERT_TRUE(RunMain([&] { return !tasks.empty(); }));
        const auto rule = tasks.back()->events[0]->recurrenceRule();
        ASSERT_TRUE(rule) << "the series stays a series";
        EXPECT_EQ(rule->freq(), c.freq);
        EXPECT_EQ(rule->byDayListOfWeek(), c.days);
        // Whatever happens to the rule, an edit of the whole series stays on the series row.
        EXPECT_EQ(tasks.back()->events[0]->rid(), rid);
    }
}

TEST_F(DraftTest, WithoutACalendarFolderSendAndUpdateAnswer300Once) {
    // The folder cache was not set up, so the draft is made and initialised without a folder.
    auto draft = newDraft();
    auto answers = std::make_shared<Codes>();
    draft->Send(answers);
    draft->Update(true, answers);
    // One 300 for each of the two calls, present as soon as they return; a second answer to either
    // would make the list longer.
    EXPECT_EQ(answers->codes, (std::vector<int64_t>{300, 300}));
    // The calls end before any factory hook is reached, so nothing is left to be sent later.
    EXPECT_TRUE(tasks.empty());
}

}  // namespace
