/*
 * Drives a sorted, filtered list over a SQL table through small commits and checks both the rows
 * it shows and the deltas it delivers. The usual path is to fill a LiveList, call setup() once,
 * commit a change, quiesce() so that pending work and deliveries finish, and then call follow(). A
 * shadow list fed only by deltas catches a wrong delta even when the model is right, and a direct
 * query of the table catches a wrong model. Some tests drain the change queue and then the read
 * connection's queue without running the main loop, which leaves a delta or load result posted but
 * undelivered.
 */
#include "acd/filter_sort_sql_model.h"

#include <gtest/gtest.h>

#include <set>

#include "list_model_fixtures.h"
#include "sql_list_fixtures.h"
#include "tests/support/capture_logger.h"

namespace acd {
namespace {

using test::ItemDatabase;
using test::ItemRow;
using test::RecordingDelegate;
using ItemModel = FilterSortSQLModel<ItemRow, ItemRow>;

// Matches only the default terms sendDate:0, with rid ascending for ties. Tests that sort
// ascending compare with literal rids instead.
const char* kOrder = " ORDER BY sendDate DESC, rid";

std::vector<int64_t> shownRids(const Model& model) {
    std::vector<int64_t> out;
    for (uint32_t s = 0; s < model.numberOfSections(); ++s) {
        for (uint32_t r = 0; r < model.numberOfRowsInSection(s); ++r) {
            out.push_back(model.objectAtACDIP(makeACDIP(s, r)).valueForKey("rid").longLongValue());
        }
    }
    return out;
}

// Asking for more rows than there are gives them all: n = 5 over 3 rows returns 3.
std::vector<int64_t> firstN(const std::vector<int64_t>& all, size_t n) {
    return std::vector<int64_t>(all.begin(), all.begin() + std::min(n, all.size()));
}

// The delta hook captures this, so a LiveList must stay where it was built and not be copied or
// moved. Members are destroyed in reverse order, so the list lets go of its model before the
// database goes.
struct LiveList {
    ItemDatabase db;
    std::shared_ptr<ItemModel> model = std::make_shared<ItemModel>();
    std::shared_ptr<RecordingDelegate> seen = std::make_shared<RecordingDelegate>();
    std::unique_ptr<test::Shadow> shadow;
    int64_t next_rid = 1;

    // `rows` items in folder 1 with sendDate = rid.
    explicit LiveList(int rows) {
        // EXPECT and not ASSERT, since gtest's fatal checks return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = 0; i < rows; ++i, ++next_rid) ItemDatabase::insert(c, next_rid, 1, next_rid, "s");
        }));
        model->addDelegate(seen);
    }

    void setup(int64_t window, const std::string& terms = "sendDate:0", const std::string& group = "",
               bool block = false) {
        ASSERT_TRUE(model->setup(db.context, "folder = ?", terms, group, window,
                                 [](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(int64_t{1}); }, nullptr, block,
                                 nullptr, ACDVariant(), true));
        // The first load must be in the model before the shadow copies it. Its events are then
        // cleared and the hook is set last, so follow() counts only deltas that come after setup.
        quiesce();
        grouped = !group.empty();
        shadow = std::make_unique<test::Shadow>(*model, grouped);
        seen->events.clear();
        // The shadow follows each delta when it is delivered, as a view does.
        seen->onDid = [this](Model*, const IndexPathDelta& d) {
            const std::string error = shadow->apply(d, *model);
            if (!error.empty()) errors.push_back(error);
        };
    }
    void quiesce() { db.quiesce(model->engine()->readConnection()); }

    // How many deltas were delivered since the last call; each must have
    // kept the shadow equal to the model.
    size_t follow() {
        const size_t n = seen->didDeltas().size();
        EXPECT_TRUE(errors.empty()) << errors.front();
        const std::vector<test::ShadowSection> now =
            grouped ? test::readSections(*model) : std::vector<test::ShadowSection>{{"", test::readFlat(*model)}};
        EXPECT_EQ(shadow->contents(), now);
        errors.clear();
        seen->events.clear();
        return n;
    }
    std::vector<std::string> errors;
    bool grouped = false;
    // Reads the table and not the model, for folder 1 only. It does not follow a condition changed
    // through update(), so the tests that change it compare with literal rids.
    std::vector<int64_t> all() { return db.rids(std::string("SELECT rowid FROM Item WHERE folder = 1") + kOrder); }
    bool commit(const std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)>& fn) {
        return db.write(fn);
    }
    static void setDate(const std::shared_ptr<gem::ReadWriteConnection>& c, int64_t rid, const ACDVariant& date) {
        auto q = c->query("UPDATE Item SET sendDate = ? WHERE rid = ?");
        test::bindValue(*q, date);
        q->bind(rid);
        ASSERT_TRUE(q->execute());
    }
};

TEST(FilterSortSQLModelTest, FirstLoadShowsTheWindowAndResets) {
    LiveList list(120);
    std::vector<std::string> kinds;
    bool called = false;
    // Set before setup() starts the load, so the callback cannot miss it.
    list.model->engine()->setFirstLoadCallback([&] { called = true; });
    list.setup(50);
    EXPECT_TRUE(called);
    EXPECT_EQ(shownRids(*list.model), firstN(list.all(), 50));
    EXPECT_EQ(list.model->objectAtACDIP(0).objectValue()->className(), "Item");
}

TEST(FilterSortSQLModelTest, BlockingFirstLoadIsShownWhenSetupReturns) {
    LiveList list(10);
    ASSERT_TRUE(list.model->setup(list.db.context, "", "sendDate", "", 5, nullptr, nullptr, true, nullptr,
                                  ACDVariant(), true));
    // There is no quiesce() before this check: with the blocking argument true, the rows must be
    // there as soon as setup() returns.
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{1, 2, 3, 4, 5}));
    quenrak::test::ScopedCaptureLogger log;
    EXPECT_FALSE(list.model->setup(list.db.context, "", "sendDate", "", 5, nullptr, nullptr, true, nullptr,
                                   ACDVariant(), true))
        << "a model is set up once";
    list.quiesce();
}

TEST(FilterSortSQLModelTest, ChangesArriveAsOneDeltaEach) {
    LiveList list(100);
    list.setup(10);  // rids 100..91 shown
    struct Step {
        const char* what;
        std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> change;
    };
    const std::vector<Step> steps = {
        {"new first row", [](auto& c) { ItemDatabase::insert(c, 1000, 1, 5000, "new"); }},
        {"row inside changes subject", [](auto& c) { ASSERT_TRUE(c->query("UPDATE Item SET subject = 'x' WHERE rid = 95")->execute()); }},
        {"row inside moves to the top", [](auto& c) { LiveList::setDate(c, 93, 6000); }},
        {"row leaves the folder", [](auto& c) { ASSERT_TRUE(c->query("UPDATE Item SET folder = 2 WHERE rid = 97")->execute()); }},
        {"row deleted", [](auto& c) { ASSERT_TRUE(c->query("DELETE FROM Item WHERE rid = 99")->execute()); }},
        {"row past the window enters", [](auto& c) { LiveList::setDate(c, 10, 95.5); }},
        {"row gets NULL and sorts last", [](auto& c) { LiveList::setDate(c, 96, ACDVariant()); }},
        {"row outside the window is ignored", [](auto& c) { LiveList::setDate(c, 20, 21); }},
        {"other folder ignored", [](auto& c) { ItemDatabase::insert(c, 1001, 2, 9000, "other"); }},
    };
    // The steps build on each other, so their order matters. Each expects exactly one delta,
    // including the last two, whose changes leave the shown rows as they are.
    for (const auto& step : steps) {
        ASSERT_TRUE(list.commit(step.change)) << step.what;
        list.quiesce();
        EXPECT_EQ(list.follow(), 1u) << step.what;
        // Changes do not refill or trim the window to 10 rows. Over the first seven steps it holds
        // 11, 11, 11, 10, 9, 10 and 9 rows, so the expected prefix is cut to the current size.
        const std::vector<int64_t> shown = shownRids(*list.model);
        EXPECT_EQ(shown, firstN(list.all(), shown.size())) << step.what << ": the window is a prefix of the table";
    }
    // 1000, 93 entered at the top, 97, 99 and 96 went, 10 came in.
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{93, 1000, 100, 98, 10, 95, 94, 92, 91}));
}

TEST(FilterSortSQLModelTest, LastRowMovingLaterLeavesWithoutSkippingRows) {
    LiveList list(30);
    list.setup(5);  // 30..26
    // Row 26 is the last one loaded. At 1.5 it sorts between rows 2 and 1; if the window's end
    // followed it there, rows 25 to 2 would count as loaded without ever being read. So the row
    // has to leave, and the next page starts at 25.
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 26, 1.5); }));
    list.quiesce();
    list.follow();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{30, 29, 28, 27}));
    std::vector<uint64_t> added;
    list.model->engine()->loadMore([&](uint64_t n) { added.push_back(n); }, 3);
    list.quiesce();
    list.follow();
    EXPECT_EQ(added, (std::vector<uint64_t>{3}));
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{30, 29, 28, 27, 25, 24, 23}));
}

TEST(FilterSortSQLModelTest, WindowThatHoldsEveryRowTakesRowsAddedAtTheEnd) {
    LiveList list(3);
    list.setup(50);
    // The first load asked for 50 rows and found 3, so the window has no unread rows behind it.
    // That is why a row sorting after the last one comes in here, while a window with more rows
    // behind it would leave it out.
    ASSERT_TRUE(list.commit([](auto& c) { ItemDatabase::insert(c, 50, 1, -7, "oldest"); }));
    list.quiesce();
    list.follow();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{3, 2, 1, 50}));
}

TEST(FilterSortSQLModelTest, UnlimitedWindowTakesEveryChangeAndLoadsNothingMore) {
    LiveList list(20);
    list.setup(-1);
    EXPECT_EQ(list.model->numberOfObjects(), 20u);
    ASSERT_TRUE(list.commit([](auto& c) { ItemDatabase::insert(c, 70, 1, -1, "last"); }));
    std::vector<uint64_t> added;
    // The new row arrives through its change and not through this load, so the answer is 0; the
    // callback must be called all the same.
    list.model->engine()->loadMore([&](uint64_t n) { added.push_back(n); }, 0);
    list.quiesce();
    list.follow();
    EXPECT_EQ(added, (std::vector<uint64_t>{0}));
    EXPECT_EQ(shownRids(*list.model), list.all());
}

TEST(FilterSortSQLModelTest, LoadMoreWhileADeltaIsInFlight) {
    LiveList list(200);
    list.setup(10);
    auto loop = zorvel::platform::MainLoop::instance();
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 150, 150.5); }));
    // Let the delta be built and posted, but not delivered.
    list.db.context->database()->changeQueue()->DispatchSync([] {});
    // The change queue is drained first, so that work it hands to the read queue is finished here
    // as well. The main loop does not run, so the posted delta stays undelivered.
    list.model->engine()->readConnection()->queue()->DispatchSync([] {});
    std::vector<uint64_t> answers;
    list.model->engine()->loadMore([&](uint64_t n) { answers.push_back(n); }, 5);
    list.model->engine()->loadMore([&](uint64_t n) { answers.push_back(n); }, 20);
    list.model->engine()->loadMore(nullptr, 50);  // dropped
    list.quiesce();
    EXPECT_EQ(list.follow(), 2u) << "the change, then one read for both requests";
    // Requests that wait together share one read of the largest count: 5 and 20 give 20 rows, not
    // 25, and both callbacks get 20. The window ends at 10 + 20 = 30 rows; had the request without
    // a callback counted, it would hold 60.
    EXPECT_EQ(answers, (std::vector<uint64_t>{20, 20}));
    EXPECT_EQ(shownRids(*list.model), firstN(list.all(), 30));
    (void)loop;
}

// A window that ends exactly at the last row learns it is complete only
// from a load that reads nothing. A second load asked for meanwhile waits
// for that apply and then has nothing to read; a change that waited for the
// same apply must still be handled, though no later commit comes.
TEST(FilterSortSQLModelTest, ChangeWaitingBehindALoadThatReadsNothingIsStillApplied) {
    LiveList list(10);
    list.setup(10);
    ASSERT_EQ(shownRids(*list.model), list.all());
    std::vector<uint64_t> answers;
    list.model->engine()->loadMore([&](uint64_t n) { answers.push_back(n); }, 10);
    list.model->engine()->loadMore([&](uint64_t n) { answers.push_back(n); }, 10);
    list.model->engine()->readConnection()->queue()->DispatchSync([] {});
    // The deletion reaches the list while the first load's apply is posted
    // to main and not yet delivered.
    ASSERT_TRUE(list.commit([](auto& c) { ASSERT_TRUE(c->query("DELETE FROM Item WHERE rid = 7")->execute()); }));
    list.db.context->database()->changeQueue()->DispatchSync([] {});
    list.model->engine()->readConnection()->queue()->DispatchSync([] {});
    list.quiesce();
    EXPECT_EQ(answers, (std::vector<uint64_t>{0, 0}));
    // Only the deletion produces a delta; the loads that read nothing answer their callbacks
    // without one.
    EXPECT_EQ(list.follow(), 1u);
    EXPECT_EQ(shownRids(*list.model), list.all());
}

TEST(FilterSortSQLModelTest, CommitsDuringOneSlowDeliveryAreMerged) {
    LiveList list(300);
    list.setup(50);
    int64_t rid = 1000;
    // The first delta is posted to main, which does not run meanwhile.
    ASSERT_TRUE(list.commit([&](auto& c) {
        // A date of 10000 + rid puts each inserted row above the 300 original ones, so it always
        // lands inside the window.
        ItemDatabase::insert(c, rid, 1, 10000 + rid, "n");
        ++rid;
    }));
    list.db.context->database()->changeQueue()->DispatchSync([] {});
    list.model->engine()->readConnection()->queue()->DispatchSync([] {});
    // Main stays blocked for all 100 commits: 34 inserts, 33 date changes and 33 deletions. For
    // example, i = 2 deletes row 288, i = 4 gives row 296 the date 2.0 and i = 7 gives row 293
    // NULL. Without merging, each commit would bring its own delta.
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(list.commit([&](auto& c) {
            if (i % 3 == 0) {
                ItemDatabase::insert(c, rid, 1, 10000 + rid, "n");
                ++rid;
            } else if (i % 3 == 1) {
                LiveList::setDate(c, 300 - i, i % 2 ? ACDVariant() : ACDVariant(0.5 * i));
            } else {
                ASSERT_TRUE(c->query("DELETE FROM Item WHERE rid = " + std::to_string(290 - i))->execute());
            }
        }));
    }
    list.quiesce();
    const size_t deltas = list.follow();
    EXPECT_GE(deltas, 2u);
    EXPECT_LE(deltas, 3u) << "the slow one and at most 2 further";
    const std::vector<int64_t> shown = shownRids(*list.model);
    EXPECT_EQ(shown, firstN(list.all(), shown.size()));
}

TEST(FilterSortSQLModelTest, LoadMoreNeverAddsARowAlreadyLoaded) {
    LiveList list(100);
    list.setup(10);  // 100..91
    // While paused, row 95 moves past the window; the next page reads it
    // before its change is handled.
    list.model->engine()->pause();
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 95, 88.5); }));
    list.quiesce();
    std::vector<uint64_t> added;
    list.model->engine()->loadMore([&](uint64_t n) { added.push_back(n); }, 5);
    list.quiesce();
    // The page of 5 reads rows 90, 89, 95 (now at 88.5), 88 and 87. Row 95 is still in the list at
    // its old place, so it is skipped and not replaced by a further row.
    EXPECT_EQ(added, (std::vector<uint64_t>{4})) << "90, 89, 88.5 is loaded already, 88";
    std::vector<int64_t> shown = shownRids(*list.model);
    EXPECT_EQ(std::set<int64_t>(shown.begin(), shown.end()).size(), shown.size());
    list.model->engine()->resume(false);
    list.quiesce();
    list.follow();
    // The 10 first rows and the 4 added make 14. On resume, row 95 only moves to its new place
    // between 89 and 88, so the size stays the same.
    EXPECT_EQ(shownRids(*list.model), firstN(list.all(), 14));
}

TEST(FilterSortSQLModelTest, UpdateAppliesTheNewConditionToLaterChangesAndResetClimbsTheChain) {
    LiveList list(5);
    list.setup(-1);
    ASSERT_TRUE(list.commit([](auto& c) { ItemDatabase::insert(c, 60, 2, 60, "other folder"); }));
    list.quiesce();
    list.follow();
    EXPECT_EQ(list.model->numberOfObjects(), 5u);

    // Reads nothing by itself: row 60 is already in folder 2 but appears only once the next commit
    // touches it. The window is unlimited, so the changed row needs no load before it can come in.
    list.model->engine()->update("folder = ? OR folder = ?", false, [](const std::shared_ptr<gem::SQLQuery>& q) {
        q->bind(int64_t{1});
        q->bind(int64_t{2});
    });
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 60, 61); }));
    list.quiesce();
    list.follow();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{60, 5, 4, 3, 2, 1}));

    list.model->reset();
    // Checked without quiesce(), so both events must have been delivered by the time reset()
    // returns. follow() emptied the list before, which is why these are the only two.
    EXPECT_EQ(list.seen->kinds(), (std::vector<std::string>{"willReset", "reset"}));
    EXPECT_EQ(list.seen->events[1].model, list.model.get());
}

TEST(FilterSortSQLModelTest, UpdateStartsTheWindowOverUnderTheNewCondition) {
    // Folder 1 holds 3 rows, all in the window of 5; folder 2 holds 10.
    LiveList list(3);
    ASSERT_TRUE(list.commit([](auto& c) {
        for (int64_t rid = 11; rid <= 20; ++rid) ItemDatabase::insert(c, rid, 2, rid, "s");
    }));
    list.setup(5);
    ASSERT_EQ(shownRids(*list.model), (std::vector<int64_t>{3, 2, 1}));

    list.model->engine()->update("folder = ?", false,
                                 [](const std::shared_ptr<gem::SQLQuery>& q) { q->bind(int64_t{2}); });
    // Changes all ten rows of folder 2 in one commit but leaves their dates alone, so a row that
    // appears afterwards came in through the window's bound and not through a move.
    auto touchFolder2 = [&] {
        ASSERT_TRUE(list.commit([](auto& c) {
            ASSERT_TRUE(c->query("UPDATE Item SET subject = subject || '.' WHERE folder = 2")->execute());
        }));
        list.quiesce();
        list.follow();
    };
    // Nothing is read under the new condition yet: changed rows wait for a load.
    touchFolder2();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{3, 2, 1}));

    std::vector<uint64_t> added;
    // A count of 0 asks for a page of the window's own size, here 5.
    list.model->engine()->loadMore([&](uint64_t n) { added.push_back(n); }, 0);
    list.quiesce();
    list.follow();
    EXPECT_EQ(added, (std::vector<uint64_t>{5})) << "the load reads the first window of the new condition";
    // Rows 3, 2 and 1 came in under the old condition and stay, since neither update() nor the
    // load removes rows that are already shown.
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{20, 19, 18, 17, 16, 3, 2, 1}));

    // Rows past the new bound stay out; one that moves before it comes in.
    touchFolder2();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{20, 19, 18, 17, 16, 3, 2, 1}));
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 12, 30); }));
    list.quiesce();
    list.follow();
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{12, 20, 19, 18, 17, 16, 3, 2, 1}));
}

TEST(FilterSortSQLModelTest, PauseChangesResumeGiveOneDelta) {
    LiveList list(100);
    list.setup(20);
    list.model->engine()->pause();
    for (int i = 0; i < 10; ++i) {
        // Rows 100, 97, down to 73 get dates 200 to 209. The window held 100 to 81, so 79, 76 and
        // 73 come in from outside and it grows from 20 to 23 rows.
        ASSERT_TRUE(list.commit([&](auto& c) { LiveList::setDate(c, 100 - i * 3, 200 + i); }));
    }
    list.quiesce();
    EXPECT_EQ(list.follow(), 0u);
    list.model->engine()->resume(true);
    list.quiesce();
    EXPECT_EQ(list.follow(), 1u);
    const std::vector<int64_t> shown = shownRids(*list.model);
    EXPECT_EQ(shown, firstN(list.all(), shown.size()));
}

TEST(FilterSortSQLModelTest, GroupedDisplayDoesNotMoveTheWindowsBound) {
    // Display groups by subject, which does not follow the sort order; the
    // window still pages by date and never shows a row twice.
    LiveList list(0);
    ASSERT_TRUE(list.commit([&](auto& c) {
        for (int64_t rid = 1; rid <= 60; ++rid) ItemDatabase::insert(c, rid, 1, rid, rid % 2 ? "b" : "a");
    }));
    list.setup(10, "sendDate:0", "subject");
    for (int i = 0; i < 4; ++i) {
        // Each pass loads another page of 10 rows, so the first 10 and four pages reach from rid
        // 60 down to 11. With no other load waiting, a request without a callback is carried out.
        list.model->engine()->loadMore(nullptr, 0);
        list.quiesce();
        list.follow();
    }
    std::vector<int64_t> shown = shownRids(*list.model);
    EXPECT_EQ(std::set<int64_t>(shown.begin(), shown.end()).size(), shown.size()) << "no row twice";
    std::sort(shown.begin(), shown.end());
    std::vector<int64_t> expected;
    for (int64_t rid = 11; rid <= 60; ++rid) expected.push_back(rid);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(list.model->numberOfSections(), 2u);
}

TEST(FilterSortSQLModelTest, SecondLevelFilterBuilderAndExtraValue) {
    // Replaces each table row with a TestRow. The value given to setup() reaches it as the row's
    // attached value and comes out under the key extra.
    struct Builder : ModelBuilderEx {
        std::shared_ptr<IACDKV> build(const std::shared_ptr<IACDKV>& row,
                                      const std::shared_ptr<gem::ReadConnection>&) override {
            return std::make_shared<test::TestRow>(std::map<std::string, ACDVariant>{
                {"rid", row->valueForKey("rid")}, {"sendDate", row->valueForKey("sendDate")},
                {"extra", row->attachedValue()}});
        }
    };
    LiveList list(10);
    auto model = std::make_shared<ItemModel>(list.db.context, std::make_shared<Builder>());
    auto seen = std::make_shared<RecordingDelegate>();
    model->addDelegate(seen);
    ASSERT_TRUE(model->setup(nullptr, "", "sendDate", "", -1, nullptr,
                             [](const std::shared_ptr<gem::Connection>&, const std::shared_ptr<ItemRow>& row) {
                                 // Runs on the table row and not on the built one, which has no
                                 // subject. The SQL condition is empty here, so this filter alone
                                 // decides which rows are shown.
                                 return row->rid() % 2 == 0 && row->valueForKey("subject").stringValue() != "hide";
                             },
                             false, nullptr, ACDVariant("tag"), false));
    list.db.quiesce(model->engine()->readConnection());
    EXPECT_EQ(shownRids(*model), (std::vector<int64_t>{2, 4, 6, 8, 10}));
    EXPECT_EQ(model->objectAtACDIP(0).valueForKey("extra").stringValue(), "tag");
    EXPECT_EQ(model->objectAtACDIP(0).objectValue()->className(), "TestRow");

    // A change the filter now rejects removes the row.
    ASSERT_TRUE(list.commit([](auto& c) {
        ASSERT_TRUE(c->query("UPDATE Item SET subject = 'hide' WHERE rid = 4")->execute());
    }));
    list.db.quiesce(model->engine()->readConnection());
    EXPECT_EQ(shownRids(*model), (std::vector<int64_t>{2, 6, 8, 10}));
}

TEST(FilterSortSQLModelTest, ModelGoneBeforeItsWorkRunsStillAnswersLoads) {
    LiveList list(10);
    std::shared_ptr<gem::ReadConnection> connection;
    std::vector<uint64_t> answers;
    {
        auto model = std::make_shared<ItemModel>();
        ASSERT_TRUE(model->setup(list.db.context, "", "", "", 5, nullptr, nullptr, false, nullptr, ACDVariant(), true));
        // Keeps the connection alive past the model, so that there is still something to quiesce
        // after the model is gone.
        connection = model->engine()->readConnection();
        model->engine()->loadMore([&](uint64_t n) { answers.push_back(n); }, 3);
    }
    ASSERT_TRUE(list.commit([](auto& c) { LiveList::setDate(c, 3, 30); }));
    list.db.quiesce(connection);  // nothing crashes, nothing is delivered
    EXPECT_EQ(answers, (std::vector<uint64_t>{0})) << "answered once, with nothing added";

    ItemModel never_set_up;
    // The added 100 tells this answer from the earlier one: an engine that was never set up must
    // also call back with 0, giving 100.
    never_set_up.engine()->loadMore([&](uint64_t n) { answers.push_back(n + 100); }, 3);
    list.db.quiesce(connection);
    EXPECT_EQ(answers, (std::vector<uint64_t>{0, 100}));
}

TEST(FilterSortSQLModelTest, WindowPositionsOfAMixedChange) {
    // Keys (rids) 10..50 in the window; 20 and 40 go, 5, 35 and 45 come: the
    // window's own delta removes positions 1 and 3 and inserts 0, 3 and 4.
    LiveList list(0);
    ASSERT_TRUE(list.commit([](auto& c) {
        for (int64_t rid : {10, 20, 30, 40, 50}) ItemDatabase::insert(c, rid, 1, rid, "s");
    }));
    list.setup(-1, "sendDate");
    auto window = std::make_shared<RecordingDelegate>();
    // Listens to the window itself, below the display model, so the positions are those in the
    // sorted window.
    list.model->engine()->accessor()->addDelegate(window);
    ASSERT_TRUE(list.commit([](auto& c) {
        ASSERT_TRUE(c->query("DELETE FROM Item WHERE rid IN (20, 40)")->execute());
        for (int64_t rid : {5, 35, 45}) ItemDatabase::insert(c, rid, 1, rid, "s");
    }));
    list.quiesce();
    ASSERT_EQ(window->didDeltas().size(), 1u);
    // Removed positions count in the old list (10, 20, 30, 40, 50) and inserted ones in the new
    // list (5, 10, 30, 35, 45, 50). So 35 is at 3 although two rows went before it.
    EXPECT_EQ(window->didDeltas()[0].removed, (std::vector<ACDIP>{1, 3}));
    EXPECT_EQ(window->didDeltas()[0].inserted, (std::vector<ACDIP>{0, 3, 4}));
    EXPECT_EQ(list.follow(), 1u);
    EXPECT_EQ(shownRids(*list.model), (std::vector<int64_t>{5, 10, 30, 35, 45, 50}));
}

}  // namespace
}  // namespace acd
