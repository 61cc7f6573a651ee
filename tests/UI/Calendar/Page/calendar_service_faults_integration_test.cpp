// What the calendar page's refresh and delete do against a service that
// fails them: a folder's sync failing leaves the stored events as they
// were and still answers once (the refresh button ends); a delete refused
// with 1201 answers its failure once (the page's toast) and the next sync,
// a full one, brings the event back.
#include <gtest/gtest.h>

#include "bridge/calendar/calendar_class_map.h"
#include "bridge/calendar/wan_calendar_module.h"
#include "bridge/calendar/wan_calendar_rows.h"
#include "bridge/start.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/calendar/calendar_module_world.h"
#include "tests/calendar/service/calendar_service_world.h"

namespace calendar_page_faults {

using calservicetest::kEmail;
using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

using calmoduletest::kMarch;
using calmoduletest::kStart;
// Seconds in seven days, 604800, added to start times that are in seconds too.
constexpr qint64 kWeek = 7 * 86400;

// Counts both outcomes of one call, so that a missing answer, a doubled one and a success paired
// with a failure can all be told from a single answer. The closures hold this object's address:
// they count into the object they were made from, not into a copy, so it must stay in place while
// a call is pending.
struct Answers {
    int done = 0;
    int failed = 0;
    qint64 code = 0;
    QString text;
    WANCalendarModule::DoneBlock onDone() {
        return [this] { ++done; };
    }
    WANCalendarModule::ErrorBlock onFail() {
        return [this](const WANError& error) {
            ++failed;
            code = error.code();
            text = error.message();
        };
    }
    // Waits up to 30 seconds for the first answer, then drains Qt so that a second one already
    // queued is counted as well. One success plus one failure makes 2 and returns false, as does a
    // wait that ends with 0.
    bool answered() {
        const bool any = runQtUntil([&] { return done + failed > 0; }, std::chrono::seconds(30));
        drainQt();
        return any && done + failed == 1;
    }
};

class CalendarServiceFaults : public ::testing::Test, protected calmoduletest::CalendarModuleWorld {
protected:
    // Every test starts from a full successful sync and six occurrences in the week. The order
    // matters: the sync's writes are flushed before March is expanded, and the wait is needed
    // because the occurrences may turn up after the expansion call has returned.
    void SetUp() override {
        startModule();
        ASSERT_TRUE(module);
        Answers synced;
        module->refreshCalendarsWithFolder(folder, account, &receiver, synced.onDone(), synced.onFail());
        ASSERT_TRUE(synced.answered());
        ASSERT_EQ(synced.done, 1);
        quenrak::test::flushWrites(w.database);
        module->expandInstancesForMonths({kMarch}, account);
        ASSERT_TRUE(runQtUntil([&] { return weekSubjects().size() == 6; })) << weekSubjects().size();
    }
    void TearDown() override { stopModule(); }
    // Applies a change to the service's data inside its state accessor. The accessor passes on
    // what the callback returns; the 0 is only there to give it a value.
    template <class F>
    void script(F change) {
        w.world.service.state().with([&](quenrak::testservice::StateData& d) {
            change(d);
            return 0;
        });
    }
    // The subjects of the week's occurrences, by start.
    QStringList weekSubjects() {
        // The range opens 3600 seconds before kStart, so an occurrence starting right at kStart is
        // not on its edge.
        const auto week = module->calendarInstancesInRange(kStart - 3600, kStart + kWeek, true, account);
        const auto events = module->eventCacheForInstances(week, account);
        QStringList out;
        // One subject is added for each occurrence, not for each event, so a repeating event
        // appears as often as it occurs and the size of the list counts occurrences.
        for (const auto& i : week) out << events.value(qint64(i.eventRID())).subject();
        return out;
    }
    Answers refresh() {
        Answers answers;
        module->refreshCalendarsWithFolder(folder, account, &receiver, answers.onDone(), answers.onFail());
        // A non-fatal check, since the fatal gtest macros cannot be used in a function that
        // returns a value. The flush and drain that follow let the caller read the stored rows as
        // the refresh left them.
        EXPECT_TRUE(answers.answered()) << "the refresh did not answer once";
        quenrak::test::flushWrites(w.database);
        drainQt();
        return answers;
    }
};

TEST_F(CalendarServiceFaults, ARefreshWhileTheFolderSyncFailsKeepsTheStoredEventsAndStillAnswers) {
    // Taken before the failure is switched on, so the later comparisons cover the subjects and
    // their order, not just how many there are.
    const QStringList before = weekSubjects();
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.setSyncFailing(kEmail, "cal", true); });
    // The second round runs under the same failure, which shows that one failed refresh does not
    // keep the next from answering.
    for (int round = 0; round < 2; ++round) {
        const Answers failed = refresh();
        EXPECT_EQ(failed.failed, 1) << "round " << round;
        // The count alone would accept any failure; the text ties it to the one scripted for this
        // folder.
        EXPECT_EQ(failed.text, "calendar folder sync failed") << "round " << round << ": not the service's refusal";
        EXPECT_EQ(weekSubjects(), before) << "round " << round;
    }
}

TEST_F(CalendarServiceFaults, ARefusedDeleteAnswersItsFailureOnceAndTheEventIsBackAfterTheNextSync) {
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.refuseDeletes(kEmail, 1201); });
    const WANCalendar board = module->calendarForItemID("single", account);
    // Fatal, so that a null record is never passed on to the delete.
    ASSERT_FALSE(board.isNull());
    // As the page deletes a one-off: the whole item.
    Answers deleted;
    module->deleteCalendar(board, folder, account, false, &receiver, deleted.onDone(), deleted.onFail());
    ASSERT_TRUE(deleted.answered());
    EXPECT_EQ(deleted.done, 0);
    EXPECT_EQ(deleted.failed, 1) << "a refused delete must reach the page's failure closure";
    // The service still holds it.
    bool held = false;
    // Looks at the service's own copy rather than the local rows. An item without a "deleted"
    // entry counts as present; a missing item or one marked deleted leaves held false.
    w.world.service.state().with([&](quenrak::testservice::StateData& d) {
        const auto item = d.calendars.item(kEmail, "single");
        held = item && !item->value("deleted", false);
        return 0;
    });
    EXPECT_TRUE(held);
    script([](quenrak::testservice::StateData& d) { d.calendarChanges.refuseDeletes(kEmail, 0); });
    EXPECT_EQ(refresh().done, 1);
    // Waits instead of checking once, as the occurrence may reappear after the refresh has
    // answered. The size check below then rules out a second copy: six is the same count that
    // SetUp saw.
    EXPECT_TRUE(runQtUntil([&] { return weekSubjects().contains("Board"); })) << weekSubjects().join(", ").toStdString();
    EXPECT_EQ(weekSubjects().size(), 6);
}

}  // namespace calendar_page_faults
