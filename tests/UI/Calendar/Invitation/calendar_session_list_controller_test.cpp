// The calendar conversation's list over a hand-fed list of conversations:
// what it lists and in which order, the rows' heights, the reset when a new
// invitation moves the rows, and the band of rows that keep a live card
// while 500 invitations are scrolled through.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "UI/Calendar/Invitation/calendar_session_list_controller.h"
#include "acd/manual_list_model.h"
#include "bridge/mail/mail_class_map.h"
#include "session.h"

namespace calendar_session_list_controller_test {

using kvm::calendar::CalendarSessionListController;
using kvm::calendar::CardAnswerControls;

// Stands in for the real view and only records what the controller asks of it, so tests can tell a
// full reload from a change of one row's height.
struct RecordingView : kvm::calendar::CalendarSessionListView {
    int reloads = 0;
    std::vector<uint32_t> heightChanges;
    void reloadAllRows() override { ++reloads; }
    void rowHeightChanged(uint32_t row) override { heightChanges.push_back(row); }
};

// The defaults make a row that the list accepts, with bizType 1 and a non-empty key; a test
// overrides one of them to get a row that is left out.
acd::ACDVariant session(const std::string& id, int64_t sendDate, int32_t bizType = 1,
                        const std::string& bizKey = "item") {
    auto row = std::make_shared<wan::MutableSession>();
    row->setSessionID(id);
    row->setParentSessionID("calendar-parent");
    row->setSendDate(sendDate);
    row->setBizType(bizType);
    row->setBizKey(bizKey);
    return acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row));
}

std::vector<acd::ACDVariant> invitations(int count) {
    std::vector<acd::ACDVariant> out;
    // Each date is one second older than the one before, so the newest-first order equals the
    // source order and list row i shows conversation "s" followed by i.
    for (int i = 0; i < count; ++i) out.push_back(session("s" + std::to_string(i), 1'800'000'000 - i));
    return out;
}

class CalendarSessionList : public ::testing::Test {
protected:
    CalendarSessionList() { bridge::mail::loadMailClassMap(); }
    // Must stay above list, which is constructed with a reference to it and so has to be created
    // later and destroyed earlier.
    RecordingView view;
    CalendarSessionListController list{view};
};

TEST_F(CalendarSessionList, ListsInvitationConversationsNewestFirst) {
    // The source is deliberately unsorted, and its two newest rows are the ones to be left out, so
    // both the filter and the sorting are needed to get "newer" into row 0.
    list.setModel(std::make_shared<acd::ManualListModel>(std::vector<acd::ACDVariant>{
        session("older", 100), session("no key", 300, 1, ""), session("plain", 400, 0), session("newer", 200)}));
    ASSERT_EQ(list.numberOfRows(), 2u) << "an empty bizKey and bizType 0 are not listed";
    EXPECT_EQ(list.sessionAtRow(0).sessionID(), "newer");
    EXPECT_EQ(list.sessionAtRow(1).sessionID(), "older");
    // A row one past the end gives a null session instead of failing.
    EXPECT_TRUE(list.sessionAtRow(2).isNull());
}

TEST_F(CalendarSessionList, RowsAre400UntilMeasuredAndARepeatedHeightChangesNothing) {
    list.setModel(std::make_shared<acd::ManualListModel>(invitations(3)));
    // Only row 0 is bound; row 2 stays unbound for the last check.
    list.willBindRow(0);
    EXPECT_EQ(list.heightOfRow(0), 400);
    list.cardHeightChanged(0, 0);
    EXPECT_EQ(list.heightOfRow(0), 400) << "a report of 0 is kept as unmeasured";
    list.cardHeightChanged(0, 520);
    EXPECT_EQ(list.heightOfRow(0), 520);
    // The measured 520 of row 0 plus the default 400 of row 1.
    EXPECT_EQ(list.topOfRow(2), 920);
    const size_t told = view.heightChanges.size();
    list.cardHeightChanged(0, 520);
    EXPECT_EQ(view.heightChanges.size(), told) << "the same height twice: no update";
    list.cardHeightChanged(2, 610);
    EXPECT_EQ(list.heightOfRow(2), 400) << "a row never bound records nothing";
    EXPECT_EQ(view.heightChanges.size(), told + 1) << "but the view is still told";
}

TEST_F(CalendarSessionList, ANewInvitationAtTheTopForgetsTheHeightsOnce) {
    auto source = std::make_shared<acd::ManualListModel>(invitations(2));
    list.setModel(source);
    list.willBindRow(0);
    list.willBindRow(1);
    list.cardHeightChanged(0, 500);
    list.cardHeightChanged(1, 600);
    const int reloads = view.reloads;
    // Appended at the end of the source, yet its date is later than those of the other two, so it
    // sorts to the top and pushes each old row down by one.
    ASSERT_TRUE(source->appendObjects({session("newest", 1'900'000'000)}));
    EXPECT_GT(view.reloads, reloads) << "the list's change lays the rows out again";
    const int afterDelta = view.reloads;
    // Binding is where the shift is noticed: row 0 was last bound to "s0" and now shows "newest".
    // Heights are kept by row, so without the reset the 500 measured for "s0" would be applied to
    // another conversation.
    list.willBindRow(0);
    EXPECT_EQ(view.reloads, afterDelta + 1) << "row 0 now shows another conversation: one reset";
    EXPECT_EQ(list.heightOfRow(1), 400) << "every height is forgotten";
    list.willBindRow(1);
    EXPECT_EQ(view.reloads, afterDelta + 1) << "the rows bound after the reset need none";
}

TEST_F(CalendarSessionList, OnlyAChangeOfAListedInvitationLaysTheRowsOutAgain) {
    // Row 0 of the source is a plain conversation the list leaves out.
    auto source = std::make_shared<acd::ManualListModel>(
        std::vector<acd::ACDVariant>{session("plain", 500, 0), session("a", 400), session("b", 300)});
    list.setModel(source);
    ASSERT_EQ(list.numberOfRows(), 2u);
    struct Case {
        const char* what;
        uint32_t sourceRow;
        acd::ACDVariant now;
        bool reloads;
    };
    // The cases run in order on one source and build on each other. The last one turns source row
    // 0 into an invitation, which is why the list ends with three rows.
    const Case cases[] = {
        {"the plain conversation changes", 0, session("plain", 510, 0), false},
        {"a listed invitation changes", 1, session("a", 400, 1, "answered"), true},
        {"the plain one becomes an invitation", 0, session("plain", 520), true},
    };
    for (const Case& c : cases) {
        const int before = view.reloads;
        // The index path names the row in the source, not in the list: "a" is source row 1 but
        // list row 0.
        ASSERT_TRUE(source->updateObjects({c.now}, {makeACDIP(0, c.sourceRow)})) << c.what;
        EXPECT_EQ(view.reloads > before, c.reloads) << c.what;
    }
    EXPECT_EQ(list.numberOfRows(), 3u);
}

TEST_F(CalendarSessionList, ScrollingThrough500InvitationsKeepsAtMost24LiveCards) {
    list.setModel(std::make_shared<acd::ManualListModel>(invitations(500)));
    const double viewport = 800;
    std::set<uint32_t> live;
    size_t most = 0;
    int loads = 0;  // cards made (each loads its body)
    std::map<uint32_t, int> loadsOfRow;
    // Plays the view's part for one scroll position: asks for the band, makes cards for rows new
    // to it, drops the others, then checks that no visible row lacks a card. The check uses the
    // heights just reported, so the band needs spare rows: cards that shrink from 400 to 300 bring
    // further rows into the viewport.
    const auto scrollTo = [&](double top) {
        const auto rows = list.liveRows(top, viewport);
        most = std::max(most, rows.size());
        std::set<uint32_t> now(rows.begin(), rows.end());
        for (uint32_t row : now) {
            if (!live.count(row)) {
                ++loads;
                ++loadsOfRow[row];
                // Binding has to come before the height report, since a row never bound records
                // nothing.
                list.willBindRow(row);
                // Cards measure themselves: heights between 300 and 700.
                list.cardHeightChanged(row, 300 + (row * 37) % 400);
            }
        }
        live = now;
        // Every row in the viewport has its card.
        double y = 0;
        for (uint32_t row = 0; row < list.numberOfRows() && y < top + viewport; ++row) {
            const double h = list.heightOfRow(row);
            if (y + h > top) EXPECT_TRUE(live.count(row)) << row;
            y += h;
        }
    };
    // The total is read again at each step because it moves as cards replace the default 400 with
    // their own height. Steps of 700 are shorter than the viewport of 800, so successive positions
    // overlap.
    for (double top = 0; top < list.totalHeight() - viewport; top += 700) scrollTo(top);
    const double bottom = list.totalHeight() - viewport;
    scrollTo(bottom);
    EXPECT_LE(most, CalendarSessionListController::kMaxLiveCards);
    // Pins the number itself, where the check above follows the constant.
    EXPECT_LE(live.size(), 24u);
    EXPECT_FALSE(live.count(0)) << "the first card went when its row left the band";
    EXPECT_EQ(list.heightOfRow(0), 300) << "a far row keeps its measured height";
    EXPECT_EQ(list.heightOfRow(1), 337);
    for (double top = bottom; top > 0; top -= 700) scrollTo(top);
    scrollTo(0);
    EXPECT_TRUE(live.count(0)) << "back at the top, the first row has a card again";
    // One load at the start and one on the return. A count of 1 would mean the card had been kept
    // all along, a higher one that it was dropped and remade while still near.
    EXPECT_EQ(loadsOfRow[0], 2) << "and it is bound and loaded again";
    // 499 * 37 is 18463, which leaves 63 after division by 400, so the last row keeps 363.
    EXPECT_EQ(list.heightOfRow(499), 300 + (499 * 37) % 400);
    // More than one load for each of the 500 rows on average, since cards dropped on the way down
    // are made again on the way up.
    EXPECT_GT(loads, 500);
}

TEST(CalendarSessionCard, AnswerControlsFollowWhoMayAnswerTheEndAndTheStoredAnswer) {
    struct Case {
        bool canResponse;
        bool expired;
        int status;
        CardAnswerControls controls;
    };
    // Expiry outweighs a stored answer: status 1 gives the pop-up while the event is open and
    // nothing once it has ended. Status 0, no answer yet, is what brings up the buttons.
    const Case cases[] = {
        {true, false, 0, CardAnswerControls::Buttons}, {true, false, 1, CardAnswerControls::PopUp},
        {true, false, 2, CardAnswerControls::PopUp},   {false, false, 0, CardAnswerControls::None},
        {true, true, 0, CardAnswerControls::None},     {true, true, 1, CardAnswerControls::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kvm::calendar::cardAnswerControls(c.canResponse, c.expired, c.status), c.controls)
            << c.canResponse << c.expired << c.status;
    }
}

}  // namespace calendar_session_list_controller_test
