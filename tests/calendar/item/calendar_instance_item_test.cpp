// Occurrence items over a real user database, with recording tasks behind
// the calendar module: building them in batches, expiry at the pinned
// clock, the entry and reminder ids, the module operation each delete
// takes, and the access levels of own and shared calendars, a failed
// question answered once; the user's other addresses as organizer, and a
// forward of the occurrence's event as a mail.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "account.h"
#include "account_profile.h"
#include "attachment.h"
#include "calendar/draft/calendar_event_draft.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar/module/calendar_module.h"
#include "calendar/module/calendar_tasks.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/attachments.h"
#include "folder.h"
#include "platform/linux/main_loop.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/item/body.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/user/user.h"
#include "tests/calendar/calendar_core_test_support.h"

namespace {

using RWConn = std::shared_ptr<gem::ReadWriteConnection>;

// The recording factories in ItemTest's constructor make these. A task does nothing by itself: it
// waits in the fixture's task list until a test answers it with Succeed or Fail.
struct ItemTask : wan::CalendarTask {
    std::string kind;
    // Tells a delete of one exception, which hands its event over, from a delete of the whole
    // item, which hands over null. For the other two factories it is a fixed value.
    bool withEvent = false;
};

// Fixture that wires a real database, an account, the process-wide SDK context and a calendar
// module whose service tasks are recorded. The context, the task factories and the wall clock
// outlive a test, so whatever is set on them has to be taken back in the destructor.
struct ItemTest : ::testing::Test {
    calendarcore::CoreDatabase db;
    std::shared_ptr<wan::MutableAccount> account = std::make_shared<wan::MutableAccount>();
    std::shared_ptr<wan::SDKContext> sdk = wan::SDKContext::sharedInstance();
    // Members are initialised in the order they are declared, so this has to stay below the
    // context it is built from.
    std::shared_ptr<wan::CalendarModule> module = std::make_shared<wan::CalendarModule>(sdk);
    std::shared_ptr<wan::User> user;
    std::vector<std::shared_ptr<ItemTask>> tasks;
    // Filled only by the test of shared folders. The user's pool holds the same cache, which is
    // why the destructor unloads the user.
    std::shared_ptr<wan::FolderCache> cache;

    // Stores single event `i` in a calendar of its own of `type`, with one
    // occurrence; `decorate` adds to the event before it is stored. Null
    // when a row could not be stored.
    template <class Decorate>
    std::shared_ptr<wan::CalendarInstance> storeSingle(const RWConn& c, int i, int type, Decorate decorate) {
        auto calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
        calendar->setType(type);
        calendar->setItemID("item-" + std::to_string(i));
        // Inserting is what gives the calendar its row id; the event and the occurrence below
        // refer to it, so the order calendar, event, occurrence cannot change.
        if (!calendar->insertObject(c)) return nullptr;
        auto event = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
        event->setCalendarRID(calendar->rid());
        event->setSubject("Event " + std::to_string(i));
        // Runs before the two times are set, so a start or end time set by the callback is
        // overwritten; the other fields it sets are stored.
        decorate(*event);
        // Starts are a minute apart and events last ten minutes: event 3 runs from 1180 to 1780.
        // The different starts let a test tell which row an item was read from.
        event->setStartTime(1000 + i * 60);
        event->setEndTime(1600 + i * 60);
        if (!event->insertObject(c)) return nullptr;
        auto row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
        row->setStartTime(event->startTime());
        row->setEndTime(event->endTime());
        row->setEventRID(event->rid());
        row->setCalendarRID(calendar->rid());
        if (!row->insertObject(c)) return nullptr;
        return row;
    }

    // Puts the test database behind the account's email and then installs the recording factories
    // for the whole process.
    ItemTest() {
        account->setEmail("items@example.com");
        sdk->SetDataContext("items@example.com", db.context);
        user = std::make_shared<wan::User>(account, sdk, std::weak_ptr<wan::SDKRoot>());
        wan::CalendarTasks made;
        // The factories keep copies of this lambda and with it a raw pointer to the fixture, so
        // they must be replaced before the fixture goes away. The destructor does that last but
        // for the clock and the data context.
        auto record = [this](const std::string& kind, bool withEvent) {
            auto task = std::make_shared<ItemTask>();
            task->kind = kind;
            task->withEvent = withEvent;
            tasks.push_back(task);
            return std::static_pointer_cast<wan::CalendarTask>(task);
        };
        // Whether an event came along is the one argument looked at: it separates the delete of an
        // exception from the delete of a series or a single event.
        made.deleteCalendar = [record](const std::string&, const auto&, const auto& event, const auto&, const auto&) {
            return record("deleteCalendar", event != nullptr);
        };
        made.modifyCalendar = [record](const std::string&, const auto&, const auto&, const auto&, const auto&,
                                       const auto&) { return record("modifyCalendar", true); };
        made.queryFolderCanModify = [record](const std::string&, const auto&, const auto&) {
            return record("queryFolderCanModify", false);
        };
        // Queueing is a no-op, so no task ever runs on its own and a test decides when, and with
        // what result, the answer arrives.
        made.enqueue = [](const wan::CalendarTaskPtr&, const std::string&) {};
        wan::CalendarTasks::Set(made);
    }
    ~ItemTest() override {
        // The enqueues the module posted to "main" and the test never
        // waited for run now, into this test's no-op queue, not into the
        // recording tasks of the next test of the process.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        // As a sign-out does: the user's pool lets go of what a test put
        // there (a folder cache holds the user back, and with it the
        // database and its thread, until the process ends).
        user->Unload();
        // Unloading may post work of its own; it runs here while the factories and the data
        // context it could need are still in place.
        zorvel::platform::MainLoop::instance()->runUntilIdle();
        wan::CalendarTasks::Set({});
        // The pinned clock is global. Without the reset, tests run later in the same process would
        // go on seeing the pinned second.
        zorvel::date::set_wall_clock(nullptr);
        sdk->RemoveDataContext("items@example.com");
    }

    // Turns the main loop until the condition holds, for at most ten seconds. The result has to be
    // asserted: false means the wait ran out, and the state the test goes on to read is not there
    // yet.
    static bool RunMain(const std::function<bool()>& done) {
        return zorvel::platform::MainLoop::instance()->runUntil(done, std::chrono::seconds(10));
    }

    // A stored item of one event with `occurrences` occurrence rows.
    struct Stored {
        // The calendar and event stay mutable so that a test can change a stored row and update
        // it; their row ids are set once store has inserted them.
        std::shared_ptr<wan::MutableCalendar> calendar;
        std::shared_ptr<wan::MutableCalendarEvent> event;
        std::vector<std::shared_ptr<wan::CalendarInstance>> instances;
    };
    // A frequency of -4 together with a recurrence id of 0 stores an event without any rule.
    // store(1, 0) gives a series, store(-4, 5000) an exception whose replaced start is 5000.
    Stored store(int32_t freq, int64_t recurId, const std::string& organizer = "", uint64_t folderRID = 0,
                 int32_t calendarType = 1, int occurrences = 1) {
        Stored s;
        // A failed ASSERT leaves the lambda, not store, so the caller still gets a result, with
        // fewer occurrences than asked for. The failure itself is reported by the test.
        db.write([&](const RWConn& c) {
            s.calendar = std::make_shared<wan::MutableCalendar>(c->getContext());
            s.calendar->setType(calendarType);
            s.calendar->setItemID("item");
            ASSERT_TRUE(s.calendar->insertObject(c));
            s.event = std::make_shared<wan::MutableCalendarEvent>(c->getContext());
            s.event->setCalendarRID(s.calendar->rid());
            s.event->setFolderRID(folderRID);
            s.event->setOrganizerEmail(organizer);
            s.event->setStartTime(1000);
            s.event->setEndTime(2000);
            // Either value alone is enough for a rule: an exception keeps frequency -4 and is
            // known by its recurrence id.
            if (freq != -4 || recurId != 0) {
                auto rule = std::make_shared<wan::MutableCalendarRecurrence>();
                rule->setFreq(freq);
                rule->setRecurIDForException(recurId);
                s.event->setRecurrenceRule(rule);
            }
            ASSERT_TRUE(s.event->insertObject(c));
            for (int i = 0; i < occurrences; ++i) {
                auto row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
                // Occurrences lie a day apart and keep the event's length. With three of them the
                // starts are 1000, 87400 and 173800.
                row->setStartTime(1000 + i * 86400);
                row->setEndTime(2000 + i * 86400);
                row->setEventRID(s.event->rid());
                row->setCalendarRID(s.calendar->rid());
                ASSERT_TRUE(row->insertObject(c));
                s.instances.push_back(row);
            }
        });
        return s;
    }

    // Builds the items by one lookup per row, the way the batch tests compare against. The result
    // has the length and order of the rows, with null where a row gives no item, so index i means
    // the same occurrence in both. The event cache belongs to the caller, who can count its
    // entries or use it again for further rows.
    std::vector<std::shared_ptr<wan::CalendarInstanceItem>> items(const std::vector<std::shared_ptr<wan::CalendarInstance>>& rows,
                                                                  wan::CalendarInstanceItem::EventCache& events) {
        std::vector<std::shared_ptr<wan::CalendarInstanceItem>> out;
        db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            // These two caches live for one call, while the event cache may carry over to the
            // next.
            wan::CalendarInstanceItem::CalendarCache calendars;
            wan::CalendarInstanceItem::AttachmentCache attachments;
            for (const auto& row : rows) {
                auto item = wan::CalendarInstanceItem::MakeFromInstance(user, row, c, events, calendars, attachments);
                // The handler is what an item's delete goes through. MakeForInstances takes the
                // module as an argument instead, so both ways end with items that can act.
                if (item) item->SetCalendarUpdateHandler(module);
                out.push_back(item);
            }
        });
        return out;
    }
    // Takes the first occurrence, so the stored event must have at least one. The event cache is
    // new per call, which keeps items of different calls from sharing an event row.
    std::shared_ptr<wan::CalendarInstanceItem> item(const Stored& s) {
        wan::CalendarInstanceItem::EventCache events;
        return items({s.instances[0]}, events)[0];
    }
};

// Appends instead of overwriting, so a test sees the number and the order of the answers as well
// as their values; one recorder may serve several items.
struct LevelRecorder : zorvel_gen::CalendarAccessCallback {
    std::vector<int32_t> levels;
    void call(int32_t level) override { levels.push_back(level); }
};

// Keeps the codes alone. Success is reported through the same callback with code 0, so a single 0
// means one successful answer and no error.
struct ErrorRecorder : zorvel_gen::BaseErrorCallback {
    std::vector<int64_t> codes;
    void call(int64_t code, const std::string&, const std::string&) override { codes.push_back(code); }
};

// Three occurrences of one series and one occurrence in a calendar of type 3 are built through one
// event cache.
TEST_F(ItemTest, ABatchReadsEachEventOnceCancellationsGiveNoItemAndExpiryFollowsTheClock) {
    Stored series = store(1, 0, "", 0, 1, 3);
    Stored cancelled = store(-4, 0, "", 0, 3);
    wan::CalendarInstanceItem::EventCache events;
    auto built = items({series.instances[0], series.instances[1], series.instances[2], cancelled.instances[0]}, events);
    // Four rows lead to two cache entries: one for the series, shared by its three occurrences,
    // and one for the event of the cancelled calendar, which is cached although no item comes out
    // of it.
    EXPECT_EQ(events.size(), 2u);
    ASSERT_TRUE(built[0] && built[1] && built[2]);
    // Compares pointers, not values: the first and third occurrence must hold the very same event
    // row, not two equal readings of it.
    EXPECT_EQ(built[0]->eventRow(), built[2]->eventRow());
    EXPECT_FALSE(built[3]);
    EXPECT_EQ(built[0]->recurrence_state(), 2);
    EXPECT_EQ(built[0]->entry_id(), std::to_string(series.instances[0]->rid()));

    // The clock answers in milliseconds while events are stored in seconds, hence the factor of
    // 1000. The occurrence ends at 2000: at that second it is not yet expired, one second later it
    // is.
    zorvel::date::set_wall_clock([] { return int64_t{2000} * 1000; });
    EXPECT_FALSE(built[0]->is_expired());
    zorvel::date::set_wall_clock([] { return int64_t{2001} * 1000; });
    EXPECT_TRUE(built[0]->is_expired());

    // Plain SQL, because the row id has to be a known 42 and the notification id has to start out
    // empty.
    db.exec("INSERT INTO CalendarInstance (rid, startTime, endTime, notificationId, folderRID, calendarRID, eventRID) "
            "VALUES (42, 5, 6, '', 0, " + std::to_string(series.calendar->rid()) + ", " +
            std::to_string(series.event->rid()) + ")");
    std::shared_ptr<wan::CalendarInstance> row42;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) { row42 = wan::CalendarInstance::objectWithRID(42, c); });
    auto item42 = items({row42}, events)[0];
    ASSERT_TRUE(item42);
    EXPECT_EQ(item42->entry_id(), "42");
    // The first reminder id stays. The second call changes neither the item nor the stored row,
    // which the two checks below read separately.
    item42->set_reminder_id("remind-1");
    item42->set_reminder_id("remind-2");
    EXPECT_EQ(item42->reminder_id(), "remind-1");
    EXPECT_EQ(db.value("SELECT notificationId FROM CalendarInstance WHERE rid = 42"), "remind-1");

    // A copy edits the same event: the rows' values, no new row.
    auto draft = built[0]->Copy();
    ASSERT_TRUE(draft);
    // The draft refers to the stored event by the same row id, so saving it would change that
    // event and not add another.
    EXPECT_EQ(draft->eventRow()->rid(), series.event->rid());
    EXPECT_EQ(draft->recurrence_state(), 2);
}

TEST_F(ItemTest, ReadingABatchsRowsFirstGivesTheItemsOneByOneLookupsGiveAndLeavesOutWhatIsGone) {
    Stored series = store(1, 0, "", 0, 1, 3);
    Stored single = store(-4, 0);
    Stored cancelled = store(-4, 0, "", 0, 3);
    Stored noEvent = store(-4, 0);
    Stored noCalendar = store(-4, 0);
    db.write([&](const RWConn& c) {
        // The change is made on a copy with the same row id, so the database has the attachment
        // flag while the event object in hand stays as it was.
        auto withFile = single.event->mutableCopy();
        withFile->setHasAttachment(true);
        ASSERT_TRUE(withFile->updateObject(c));
        auto file = std::make_shared<wan::MutableAttachment>(c->getContext());
        file->setAttachmentID("agenda");
        // An attachment finds its event through the parent's row id and type. The last part of the
        // test reads it back through the item.
        file->setParentRID(static_cast<int64_t>(single.event->rid()));
        file->setParentType(1);
        ASSERT_TRUE(file->insertObject(c));
    });
    // Only the event row goes; its occurrence stays behind and points to nothing. The next
    // statement does the same to a calendar.
    db.exec("DELETE FROM CalendarEvent WHERE rid = " + std::to_string(noEvent.event->rid()));
    db.exec("DELETE FROM Calendar WHERE rid = " + std::to_string(noCalendar.calendar->rid()));
    // The occurrences of the series sit at 0, 2 and 5 with other rows between them, so sharing one
    // event row cannot depend on their being neighbours.
    const std::vector<std::shared_ptr<wan::CalendarInstance>> rows = {
        series.instances[0], single.instances[0], series.instances[1], cancelled.instances[0],
        noEvent.instances[0], series.instances[2], noCalendar.instances[0]};

    wan::CalendarInstanceItem::EventCache alone;
    const auto expected = items(rows, alone);
    std::vector<std::shared_ptr<wan::CalendarInstanceItem>> batched;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        batched = wan::CalendarInstanceItem::MakeForInstances(user, rows, c, module);
    });

    ASSERT_EQ(batched.size(), expected.size());
    // Positions 3, 4 and 6 are the cancelled calendar, the missing event and the missing calendar.
    // They stay in the result as null and do not shift the items after them.
    const bool present[] = {true, true, true, false, false, true, false};
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(static_cast<bool>(batched[i]), present[i]) << i;
        ASSERT_EQ(static_cast<bool>(expected[i]), present[i]) << i;
        if (!present[i]) continue;
        EXPECT_EQ(batched[i]->entry_id(), expected[i]->entry_id()) << i;
        EXPECT_EQ(batched[i]->eventRow()->rid(), expected[i]->eventRow()->rid()) << i;
        EXPECT_EQ(batched[i]->calendarRow()->rid(), expected[i]->calendarRow()->rid()) << i;
        EXPECT_EQ(batched[i]->recurrence_state(), expected[i]->recurrence_state()) << i;
        EXPECT_EQ(batched[i]->event()->subject(), expected[i]->event()->subject()) << i;
    }
    // The event's attachment list is read with it.
    EXPECT_TRUE(batched[1]->eventRow()->hasAttachment());
    auto files = batched[1]->event()->attachments();
    ASSERT_TRUE(files);
    ASSERT_EQ(files->count(), 1);
    EXPECT_EQ(files->item(0)->attachmentId(), "agenda");
    // Pointer equality again, this time across positions 0, 5 and 2, with rows of other events
    // read in between.
    EXPECT_EQ(batched[0]->eventRow(), batched[5]->eventRow()) << "one row for the occurrences of one event";
    EXPECT_EQ(batched[0]->eventRow(), batched[2]->eventRow());
}

// More rows than a connection's row cache holds are read past it: the
// same items as one lookup each, the occurrences of one event on one row,
// an occurrence naming another calendar than its event's still given that
// one, cancellations and rows that are gone left out.
TEST_F(ItemTest, ABatchLargerThanTheRowCacheGivesTheSameItemsAsOneLookupEach) {
    constexpr int kSingles = 1100;
    std::vector<std::shared_ptr<wan::CalendarInstance>> rows;
    db.write([&](const RWConn& c) {
        for (int i = 0; i < kSingles; ++i) {
            // One index in a hundred, 7, 107 and so on up to 1007, goes into a calendar of type 3.
            // That makes 11 of the 1100 events that give no item.
            rows.push_back(storeSingle(c, i, i % 100 == 7 ? 3 : 1, [](wan::MutableCalendarEvent&) {}));
            ASSERT_TRUE(rows.back());
        }
    });
    Stored series = store(1, 0, "", 0, 1, 3);
    // Its own occurrence is not put into the batch, so this calendar is reached through the
    // crossed row alone.
    Stored other = store(-4, 0);
    Stored gone = store(-4, 0);
    db.exec("DELETE FROM CalendarEvent WHERE rid = " + std::to_string(gone.event->rid()));
    // An occurrence of the series' event that names the single's calendar.
    std::shared_ptr<wan::CalendarInstance> crossed;
    db.write([&](const RWConn& c) {
        auto row = std::make_shared<wan::MutableCalendarInstance>(c->getContext());
        row->setStartTime(500);
        row->setEndTime(600);
        row->setEventRID(series.event->rid());
        row->setCalendarRID(other.calendar->rid());
        ASSERT_TRUE(row->insertObject(c));
        crossed = row;
    });
    // The series goes to positions 10 to 12, behind the first cancelled single at 7, which keeps
    // the indexes used at the end of the test fixed.
    rows.insert(rows.begin() + 10, series.instances.begin(), series.instances.end());
    rows.push_back(gone.instances[0]);
    // Has to stay last, as the checks at the end find it through back().
    rows.push_back(crossed);

    wan::CalendarInstanceItem::EventCache alone;
    const auto expected = items(rows, alone);
    std::vector<std::shared_ptr<wan::CalendarInstanceItem>> batched;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        batched = wan::CalendarInstanceItem::MakeForInstances(user, rows, c, module);
    });
    ASSERT_EQ(batched.size(), rows.size());
    size_t present = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Compares presence before values: a null on one side alone stops the test here, so the
        // lines below never follow a null item.
        ASSERT_EQ(static_cast<bool>(batched[i]), static_cast<bool>(expected[i])) << i;
        if (!batched[i]) continue;
        ++present;
        EXPECT_EQ(batched[i]->entry_id(), expected[i]->entry_id()) << i;
        EXPECT_EQ(batched[i]->start_time(), expected[i]->start_time()) << i;
        EXPECT_EQ(batched[i]->eventRow()->rid(), expected[i]->eventRow()->rid()) << i;
        EXPECT_EQ(batched[i]->eventRow()->subject(), expected[i]->eventRow()->subject()) << i;
        EXPECT_EQ(batched[i]->calendarRow()->rid(), expected[i]->calendarRow()->rid()) << i;
        EXPECT_EQ(batched[i]->calendarRow()->itemID(), expected[i]->calendarRow()->itemID()) << i;
        EXPECT_EQ(batched[i]->recurrence_state(), expected[i]->recurrence_state()) << i;
    }
    // The cancelled singles (one in a hundred) and the deleted event give none.
    EXPECT_EQ(present, rows.size() - kSingles / 100 - 1);
    EXPECT_EQ(batched[10]->eventRow(), batched[12]->eventRow()) << "one row for the occurrences of one event";
    ASSERT_TRUE(batched.back());
    // The occurrence's own calendar id decides, not the one its event names, while the event row
    // is still shared with the rest of the series.
    EXPECT_EQ(batched.back()->calendarRow()->rid(), other.calendar->rid());
    EXPECT_EQ(batched.back()->eventRow(), batched[10]->eventRow());
}

// The rows of a large batch share blocks of memory: a few items kept after
// the rest of the batch is let go (on another thread) still read their own
// rows whole, attendees decoded only now included, and a changed copy of a
// kept event leaves the row it came from as it was.
TEST_F(ItemTest, ItemsKeptFromALargeBatchOutliveTheRestOfIt) {
    constexpr int kEvents = 1100;
    std::vector<std::shared_ptr<wan::CalendarInstance>> rows;
    db.write([&](const RWConn& c) {
        for (int i = 0; i < kEvents; ++i) {
            rows.push_back(storeSingle(c, i, 1, [i](wan::MutableCalendarEvent& event) {
                // The length matters: a short string could sit inside the string object itself,
                // while this one needs memory of its own that must still be there after the batch
                // is gone.
                event.setLocation("A room whose name is longer than a short string " + std::to_string(i));
                auto attendee = std::make_shared<wan::MutableCalendarAttendee>();
                attendee->setEmail("guest" + std::to_string(i) + "@example.com");
                event.setAttendeeList({attendee});
            }));
            ASSERT_TRUE(rows.back());
        }
    });
    std::vector<std::shared_ptr<wan::CalendarInstanceItem>> batched;
    db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
        batched = wan::CalendarInstanceItem::MakeForInstances(user, rows, c, module);
    });
    ASSERT_EQ(batched.size(), rows.size());
    std::vector<std::pair<int, std::shared_ptr<wan::CalendarInstanceItem>>> kept;
    // The first and last rows, direct neighbours and one from the middle, so that kept items lie
    // both close together and far apart in the batch.
    for (int i : {0, 1, 31, 32, 33, 500, 1099}) kept.emplace_back(i, batched[static_cast<size_t>(i)]);
    // The vector is moved into the thread, so items not kept lose their last holder there. The
    // join makes sure that has happened before anything is read below.
    std::thread([gone = std::move(batched)]() mutable { gone.clear(); }).join();
    // Drops the occurrences the batch was built from too; from here on the kept items have to live
    // on what they hold themselves.
    rows.clear();

    for (const auto& [i, item] : kept) {
        ASSERT_TRUE(item) << i;
        const auto& event = item->eventRow();
        EXPECT_EQ(event->subject(), "Event " + std::to_string(i));
        EXPECT_EQ(event->location(), "A room whose name is longer than a short string " + std::to_string(i));
        EXPECT_EQ(event->startTime(), 1000 + i * 60);
        ASSERT_EQ(event->attendeeList().size(), 1u) << i;
        EXPECT_EQ(event->attendeeList()[0]->email(), "guest" + std::to_string(i) + "@example.com");
        EXPECT_EQ(item->calendarRow()->itemID(), "item-" + std::to_string(i));
        // Changing the copy's subject must not reach the row it came from, and the location, left
        // alone, must still read the same through both.
        auto copy = event->mutableCopy();
        copy->setSubject("Changed");
        EXPECT_EQ(copy->location(), event->location());
        EXPECT_EQ(event->subject(), "Event " + std::to_string(i));
    }
    // The last holders go in an order of their own, each block with its
    // last row.
    for (size_t k = kept.size(); k-- > 0;) kept[k].second.reset();
}

TEST_F(ItemTest, EachDeleteTakesTheModuleOperationOfItsEventKind) {
    struct Case {
        // The first two values shape the stored event, the third is the flag passed to Delete, and
        // the last two are what the recorded task must show.
        int32_t freq;
        int64_t recurId;
        bool wholeSeries;
        const char* kind;
        bool withEvent;
    };
    const Case cases[] = {
        {-4, 5000, true, "deleteCalendar", true},   // an exception, whatever the flag
        {1, 0, true, "deleteCalendar", false},      // the whole series
        {1, 0, false, "modifyCalendar", true},      // one occurrence of it
        {-4, 0, false, "deleteCalendar", false},    // a single event
    };
    for (const Case& c : cases) {
        // Emptied per case, so that the wait below ends on a task of this case and tasks[0] is the
        // right one.
        tasks.clear();
        auto it = item(store(c.freq, c.recurId));
        auto answers = std::make_shared<ErrorRecorder>();
        it->Delete(c.wholeSeries, answers);
        ASSERT_TRUE(RunMain([&] { return !tasks.empty(); })) << c.kind;
        EXPECT_EQ(tasks[0]->kind, c.kind);
        EXPECT_EQ(tasks[0]->withEvent, c.withEvent) << c.kind;
        // The answer reaches the callback within this call, so the codes can be read on the next
        // line without turning the main loop.
        tasks[0]->Succeed();
        EXPECT_EQ(answers->codes, (std::vector<int64_t>{0}));
        db.write([](const RWConn&) {});  // the local change has been written
    }
}

TEST_F(ItemTest, AccessIsTwoOrOneInOwnCalendarsAndSharedOnesAskOnceAFailedQuestionAnswersTheLocalLevel) {
    auto own = item(store(-4, 0));
    auto levels = std::make_shared<LevelRecorder>();
    own->RefreshAccessAuthority(levels);
    // Same kind of calendar, but organized by somebody else: the level falls from 2 to 1. Both
    // answers arrive at once and without a task.
    item(store(-4, 0, "boss@example.com"))->RefreshAccessAuthority(levels);
    EXPECT_EQ(levels->levels, (std::vector<int32_t>{2, 1}));

    std::shared_ptr<wan::MutableFolder> readOnly, other;
    db.write([&](const RWConn& c) {
        readOnly = std::make_shared<wan::MutableFolder>(c->getContext());
        readOnly->setFolderID("shared-1");
        readOnly->setType(200);
        readOnly->setOwnerEmail("boss@example.com");
        // The two shared folders differ in this value: with "1" the local level is 1, with "2" a
        // folder that may not be modified ends at 0.
        readOnly->setFolderAcl("1");
        ASSERT_TRUE(readOnly->insertObject(c));
        other = std::make_shared<wan::MutableFolder>(c->getContext());
        other->setFolderID("shared-2");
        other->setType(200);
        other->setOwnerEmail("boss@example.com");
        other->setFolderAcl("2");
        ASSERT_TRUE(other->insertObject(c));
    });
    cache = std::make_shared<wan::FolderCache>(user);
    user->pool()->Set(cache);
    cache->Setup();
    // The cache fills by way of the main loop. Waiting for the folder inserted last keeps the
    // items below from asking before the folders are known.
    ASSERT_TRUE(RunMain([&] { return cache->folderWithRid(static_cast<int64_t>(other->rid())) != nullptr; }));

    auto shared = item(store(-4, 0, "", readOnly->rid()));
    auto sharedLevels = std::make_shared<LevelRecorder>();
    shared->RefreshAccessAuthority(sharedLevels);
    ASSERT_TRUE(RunMain([&] { return !tasks.empty(); }));
    // A failure still gives the caller an answer, the level known locally, and is not passed on as
    // an error.
    tasks.back()->Fail(std::make_shared<wan::Error>(500, "down", false));
    EXPECT_EQ(sharedLevels->levels, (std::vector<int32_t>{1}));
    shared->RefreshAccessAuthority(sharedLevels);
    ASSERT_EQ(tasks.size(), 2u);  // asked again: the failure taught nothing
    tasks.back()->Succeed();      // not modifiable
    shared->RefreshAccessAuthority(sharedLevels);
    EXPECT_EQ(tasks.size(), 2u);  // remembered
    // Three calls gave three answers: after the failure, after the success, and from memory
    // without a task.
    EXPECT_EQ(sharedLevels->levels, (std::vector<int32_t>{1, 1, 1}));

    auto plain = item(store(-4, 0, "", other->rid()));
    auto plainLevels = std::make_shared<LevelRecorder>();
    plain->RefreshAccessAuthority(plainLevels);
    // An item in another folder asks a question of its own; the answer remembered above does not
    // serve it.
    ASSERT_EQ(tasks.size(), 3u);
    tasks.back()->Succeed();
    EXPECT_EQ(plainLevels->levels, (std::vector<int32_t>{0}));
}

TEST_F(ItemTest, TheUsersOwnAddressesOrganizingGiveTwoWithOrWithoutAProfile) {
    account->setMasterAccount("master@example.com");
    struct Case {
        const char* organizer;
        int32_t withoutProfile;
        int32_t withProfile;
    };
    const Case cases[] = {
        {"items@example.com", 2, 2},     // the account itself
        {"master@example.com", 2, 2},    // the account it belongs to
        {"me.alias@example.com", 1, 2},  // an alias, known once the profile is
        {"boss@example.com", 1, 1},
    };
    std::vector<std::shared_ptr<wan::CalendarInstanceItem>> built;
    // The items are made before there is a profile and asked again after it is set, so the second
    // round shows that the addresses are looked up at the time of the question and not kept from
    // the building.
    for (const Case& c : cases) built.push_back(item(store(-4, 0, c.organizer)));
    auto before = std::make_shared<LevelRecorder>();
    for (const auto& it : built) it->RefreshAccessAuthority(before);

    auto profile = std::make_shared<wan::MutableAccountProfile>();
    profile->setAliases({"me.alias@example.com", "master@example.com"});
    user->SetProfile(profile);
    auto after = std::make_shared<LevelRecorder>();
    for (const auto& it : built) it->RefreshAccessAuthority(after);

    // The table's two columns in its row order. The recorders are compared by position, so the
    // items have to be asked in that same order.
    std::vector<int32_t> wantBefore, wantAfter;
    for (const Case& c : cases) {
        wantBefore.push_back(c.withoutProfile);
        wantAfter.push_back(c.withProfile);
    }
    EXPECT_EQ(before->levels, wantBefore);
    EXPECT_EQ(after->levels, wantAfter);
    EXPECT_TRUE(tasks.empty());  // own calendars never ask the service
}

TEST_F(ItemTest, ForwardingAsMailQuotesThisOccurrencesEventAndRefersToItsCalendarItem) {
    Stored s = store(1, 0, "olga@example.com");
    // Updated before the item is built, so the item reads the new values, while s.event keeps them
    // for the header comparison at the end.
    db.write([&](const RWConn& c) {
        s.event->setSubject("Review");
        s.event->setBody("<p>agenda</p><script>alert(1)</script>");
        s.event->setOrganizerName("Olga");
        ASSERT_TRUE(s.event->updateObject(c));
    });
    // ForwardAsMail returns a wider type; the cast fails to null if the draft is not a mail draft.
    auto draft = std::dynamic_pointer_cast<wan::MailDraft>(item(s)->ForwardAsMail());
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->composeType(), wan::KVMailReferTypeEventForward);
    EXPECT_FALSE(draft->can_save_draft());
    EXPECT_NE(draft->subject().find("Review"), std::string::npos) << draft->subject();
    // The id given to the calendar by store, which ties the mail to the item on the service and
    // not to a local row id.
    EXPECT_EQ(draft->mail()->referItemID(), "item");
    EXPECT_EQ(draft->mail()->referType(), wan::KVMailReferTypeEventForward);
    auto body = std::dynamic_pointer_cast<wan::Body>(draft->body());
    ASSERT_TRUE(body);
    // The paragraph survives and the script element is dropped together with its content.
    EXPECT_EQ(body->quoted(), "<p>agenda</p>");
    const std::string header = body->quoted_header();
    // The header must be the one the shared builder makes from the event, so the expectation
    // follows any change of its wording; the search below makes sure the organizer is really in
    // it.
    EXPECT_EQ(header, wan::MailDraft::BuildEventQuoteHeader(s.event));
    EXPECT_NE(header.find("olga@example.com"), std::string::npos) << header;
}

}  // namespace
