// The shared view date's notices and lock, and the per-account lists with
// their folder filter over an in-memory occurrence list.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "UI/Calendar/Shared/calendar_sql_model_cache.h"
#include "UI/Calendar/Shared/calendar_view_date.h"
#include "bridge/records/wan_account.h"
#include "tests/UI/Calendar/calendar_test_rows.h"

namespace {

using namespace calendarui;
using namespace calendartest;

// One posted notice, kept in arrival order so that tests can check the number of posts as well as
// their content.
struct Posted {
    QString name;
    QVariantMap info;
};

// The manager gets its posting function and its clock from the test, so each post lands in the
// vector at once and the current moment stays at 15:20 on 31 March 2026.
TEST(ViewDate, TodayLocksOutOneRestedMonthScrollAndFocusIsPostedOnlyWhenGiven) {
    PinnedZone zone("Europe/Berlin");
    std::vector<Posted> posts;
    const QDateTime now = at(2026, 3, 31, 15, 20);
    KVMCalendarNotificationManager manager([&](const QString& n, const QVariantMap& i) { posts.push_back({n, i}); },
                                           [&] { return now; });
    EXPECT_EQ(manager.currentViewDate(), now) << "made at the current moment, not the day's start";

    manager.changeAppViewToToday();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, "KVMCalendarViewDateChange");
    // Going to today posts the start of the day, 00:00 on 31 March, whereas the date held since
    // construction had the time 15:20.
    EXPECT_EQ(viewDateOf(posts[0].info), at(2026, 3, 31));
    // Two identical calls with different results: the first uses up the lock set by going to today
    // and leaves the count at 1 and the date at 31 March, the second raises the count to 2 and
    // moves the date to 1 May.
    manager.changeAppViewFromMonthViewDelayUpdateToDate(at(2026, 5, 1));
    EXPECT_EQ(posts.size(), 1u) << "the first rested scroll after today is dropped";
    EXPECT_EQ(manager.currentViewDate(), at(2026, 3, 31));
    manager.changeAppViewFromMonthViewDelayUpdateToDate(at(2026, 5, 1));
    ASSERT_EQ(posts.size(), 2u) << "a second one applies";
    EXPECT_EQ(manager.currentViewDate(), at(2026, 5, 1));

    QObject sender;
    manager.changeAppViewDate(at(2026, 6, 2), &sender);
    // An event that was not given leaves its key out altogether, so a reader can test for the key
    // instead of for an empty event.
    EXPECT_FALSE(posts.back().info.contains("focusEvent"));
    EXPECT_EQ(senderOf(posts.back().info), &sender);
    WANMutableCalendarEvent event;
    event.setSubject(QStringLiteral("Stand-up"));
    manager.changeAppViewDate(at(2026, 6, 3), nullptr, event);
    EXPECT_EQ(focusEventOf(posts.back().info).subject(), "Stand-up");
    // A null sender is treated the same way: no "object" entry, rather than an entry holding null.
    EXPECT_FALSE(posts.back().info.contains("object"));

    const size_t before = posts.size();
    manager.setViewDate(at(2027, 1, 1));
    manager.setLockForToday(true);
    EXPECT_EQ(posts.size(), before) << "plain setters post nothing";
}

// Member order matters here. The cache holds a plain pointer to the settings and is declared last,
// so it is destroyed before them; the settings in turn go before the temporary directory that
// holds their file.
class FolderFilter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<QSettings>(dir.filePath("defaults.ini"), QSettings::IniFormat);
        list = std::make_shared<acd::ManualListModel>();
        // Folders 7, 8, 7, 9 by row. Folder 7 sits in two rows that do not touch, so hiding it has
        // to remove separate rows and showing it has to put each back in its own place.
        list->appendObjects({variant(occurrence(100, 200, 7)), variant(occurrence(110, 210, 8)), variant(occurrence(120, 220, 7)),
                             variant(occurrence(130, 230, 9))});
        // The first source ignores the account and hands out the same list for all of them, so any
        // difference between two accounts comes from their filters. The second source gives an
        // empty list.
        cache = std::make_unique<KVMCalendarSQLModelCache>(
            [this](const WANAccount&) { return CalendarList{list, nullptr}; },
            [](const WANAccount&) { return CalendarList{}; }, defaults.get());
    }
    static WANAccount account(const QString& email) {
        WANMutableAccount a;
        a.setEmail(email);
        return a;
    }
    // Reads section 0 from top to bottom, so comparisons with the result check row order along
    // with content.
    std::vector<quint64> folders(const std::shared_ptr<acd::Model>& model) {
        std::vector<quint64> out;
        for (uint32_t i = 0; i < model->numberOfRowsInSection(0); ++i)
            out.push_back(instanceOf(model->objectAtACDIP(makeACDIP(0, i))).folderRID());
        return out;
    }
    QTemporaryDir dir;
    std::unique_ptr<QSettings> defaults;
    std::shared_ptr<acd::ManualListModel> list;
    std::unique_ptr<KVMCalendarSQLModelCache> cache;
};

// Counts change notices, not changed rows: two rows removed together should add 1.
struct CountingDelegate : acd::ModelDelegate {
    int changes = 0;
    void acdModelDidChangeContent(acd::Model*) override { ++changes; }
};

TEST_F(FolderFilter, HidingAFolderRemovesExactlyItsOccurrencesInOneChangeAndShowingBringsThemBack) {
    const WANAccount ann = account("ann@quenrak.test");
    auto filtered = cache->filteredInstanceSQLModelForAccount(ann);
    EXPECT_EQ(filtered->filterMode(), 0u) << "no stored key, no filter";
    EXPECT_EQ(folders(filtered), (std::vector<quint64>{7, 8, 7, 9}));
    auto counter = std::make_shared<CountingDelegate>();
    // Attached after the first read, so that the count covers only what the filter changes do.
    filtered->addDelegate(counter);

    cache->setFilteredCalendarFolderRIDs({7}, ann);
    EXPECT_EQ(folders(filtered), (std::vector<quint64>{8, 9}));
    EXPECT_EQ(counter->changes, 1);
    // The settings key is a fixed prefix followed directly by the address, which keeps the
    // accounts apart. The hidden folders are stored as a list.
    EXPECT_EQ(defaults->value("SDKZorvelFilteredCalendarFolderann@quenrak.test").toList(), QVariantList{7});

    cache->setFilteredCalendarFolderRIDs({}, ann);
    EXPECT_EQ(folders(filtered), (std::vector<quint64>{7, 8, 7, 9}));
    // Compares pointers: the same model object must come back, so that views holding it and
    // delegates attached to it remain connected.
    EXPECT_EQ(cache->filteredInstanceSQLModelForAccount(ann), filtered) << "not rebuilt";
}

// Bob's set is stored before his list exists, so the list has to pick it up while being made:
// hiding 8 and 9 from 7, 8, 7, 9 leaves 7, 7. Ann has nothing stored, gets an empty set and keeps
// all 4 rows.
TEST_F(FolderFilter, SetsArePerAddressAndASetWrittenFirstIsReadWhenTheListIsMade) {
    const WANAccount ann = account("ann@quenrak.test");
    const WANAccount bob = account("bob@quenrak.test");
    cache->setFilteredCalendarFolderRIDs({8, 9}, bob);
    EXPECT_EQ(cache->filteredCalendarFolderRIDsForAccount(ann), QSet<quint64>{});
    EXPECT_EQ(folders(cache->filteredInstanceSQLModelForAccount(bob)), (std::vector<quint64>{7, 7}));
    EXPECT_EQ(folders(cache->filteredInstanceSQLModelForAccount(ann)).size(), 4u);
    EXPECT_NE(cache->filteredInstanceSQLModelForAccount(ann), cache->filteredInstanceSQLModelForAccount(bob));
}

}  // namespace
