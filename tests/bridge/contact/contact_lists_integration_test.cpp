// The contact service proxy's live lists over a signed-in account with
// thousands of contacts: the item model stays consistent (fatal model
// tester) while contacts arrive, move between groups and go; its rows are
// the rows a direct query finds, as `WANContactItem`; a paused list takes
// changes only once resumed; a windowed list pages with `fetchMore`; the
// class map gives contact, contact-item and company-contact rows their
// wrappers.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <set>

#include "bridge/contact/contact_rows.h"
#include "bridge/contact/wan_contact_module.h"
#include "bridge/contact/wan_contact_service.h"
#include "bridge/records/wan_company_contact.h"
#include "bridge/start.h"
#include "gem/sql_query.h"
#include "src/mail_common/folder/folder_cache.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/contact/contact_world.h"

namespace bridge_contact_lists {

using quenrak::test::drainQt;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Fixture with one folder each of types 100, 104 and 102. The tests list the first two, so the
// third shows what a list by type must leave out.
class BridgeContactLists : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        bridge::Start();
        bridge::contact_rows::loadContactClassMap();
        personal = world.addContactFolder(100, "9", "ungrouped");
        company = world.addContactFolder(104, "10");
        blocked = world.addContactFolder(102, "16");
        service = WANContactService::GetInstance(WANUser(world.user));
        ASSERT_TRUE(service);
        // The lists over folder types read the user's folder cache.
        for (const auto& folder : {personal, company, blocked}) {
            // The cache learns of the new folders in its own time. Each one is awaited here, so
            // that a list made by folder type in a test finds them all.
            ASSERT_TRUE(runQtUntil([&] {
                return wan::FolderCache::GetInstance(world.user)->folderWithRid(static_cast<int64_t>(folder->rid())) != nullptr;
            }));
        }
    }
    void TearDown() override {
        // The service is released and the queued Qt work is run while the bridge is still up; only
        // then is the bridge stopped.
        service.reset();
        drainQt();
        bridge::Stop();
    }
    // Writes contacts [from, to) in one transaction, alternating between the
    // two listed folders, in five groups.
    void add(int from, int to, const std::shared_ptr<wan::Folder>& only = nullptr) {
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int i = from; i < to; ++i) {
                auto row = std::make_shared<wan::MutableContact>(world.database);
                row->setEmail("c" + std::to_string(i) + "@quenrak.test");
                row->setName("c" + std::to_string(i));
                // Adding 100000 keeps the digits at one length, so text order follows number
                // order: c100009 sorts before c100010, whereas c9 would sort after c10.
                row->setPinYinName("c" + std::to_string(100000 + i));
                row->setGroupName("group" + std::to_string(i % 5));
                row->setFolderRID((only ? only : (i % 2 ? company : personal))->rid());
                ASSERT_TRUE(row->insertObject(c));
            }
        });
    }
    void exec(const std::string& sql) {
        // Both the statement and the commit are checked, so a change that was rolled back cannot
        // pass for one that the list failed to show.
        EXPECT_TRUE(world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            ASSERT_TRUE(q);
            EXPECT_TRUE(q->execute());
        }).committed());
    }
    // The emails of the listed folders' contacts, straight from the table.
    std::multiset<std::string> direct() {
        // A multiset keeps duplicates, so a contact listed twice makes the comparison with the
        // table fail. It also sorts, so the order of the rows plays no part.
        std::multiset<std::string> out;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = gem::SQLQuery::prepare(c,
                                            "SELECT email FROM Contact WHERE folderRID IN (" +
                                                std::to_string(personal->rid()) + "," +
                                                std::to_string(company->rid()) + ")",
                                            false);
            while (q && q->next()) out.insert(q->stringValueAtIndex(0));
        });
        return out;
    }
    std::multiset<std::string> shown(const WANContactItemSQLModel& model) {
        std::multiset<std::string> out;
        for (int row = 0; row < model.rowCount(); ++row) {
            // Reads each row as a view would, through the object role of column 0, so the wrapper
            // made from the class map is tested along with the row.
            out.insert(model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole)
                           .value<WANContactItem>()
                           .email()
                           .toStdString());
        }
        return out;
    }

    // Declared first and so destroyed last: the folders and the service below go before the world
    // they came from.
    contacttest::ContactWorld world{false};
    std::shared_ptr<wan::Folder> personal, company, blocked;
    std::shared_ptr<WANContactService> service;
};

TEST_F(BridgeContactLists, TheContactItemListFollowsArrivalsMovesAndDeletesAndWaitsWhilePaused) {
    add(0, 5000);
    // These ten must not count towards the 5000. Their addresses start with c9, so the UPDATE and
    // DELETE below do not touch them either.
    add(9000, 9010, blocked);  // not a listed folder type
    auto model = service->GetContactSQLModelWithTypes({100, 104}, "pinYinName", "groupName");
    ASSERT_TRUE(model);
    // Attached before the rows are awaited, so the tester also watches the first load, and any
    // broken model signal ends the run.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 5000; }, std::chrono::seconds(30)));
    EXPECT_EQ(shown(*model), direct());

    add(5000, 5200);
    // Only the group and the name change. The sort key and the email stay, so the rows move
    // between groups while the expected set of emails remains the same.
    exec("UPDATE Contact SET groupName = 'moved', name = 'renamed' WHERE rid IN (SELECT rid FROM Contact "
         "WHERE email LIKE 'c1%' ORDER BY rid LIMIT 100)");
    exec("DELETE FROM Contact WHERE rid IN (SELECT rid FROM Contact WHERE email LIKE 'c2%' ORDER BY rid LIMIT 50)");
    // 5000 + 200 added - 50 deleted = 5150. The renamed rows start with c1 and the deleted ones
    // with c2, so no row is hit by both.
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 5150; }, std::chrono::seconds(30)));
    drainQt();
    EXPECT_EQ(shown(*model), direct());

    model->pause();
    add(6000, 6005);
    // Gives a list that ignored the pause the chance to take the five new rows, so the unchanged
    // count below means something.
    drainQt();
    EXPECT_EQ(model->rowCount(), 5150);
    model->resume();
    // No row is written after resuming, so the five extra rows can only be those that arrived
    // during the pause.
    ASSERT_TRUE(runQtUntil([&] { return model->rowCount() == 5155; }));
    EXPECT_EQ(shown(*model), direct());
}

TEST_F(BridgeContactLists, AWindowedListPagesAndTheClassMapNamesEveryRowKind) {
    add(0, 120);
    WANContactSQLModel windowed;
    QAbstractItemModelTester tester(&windowed, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // With 120 contacts and a window of 50, the list stops at 50 rows and one further page brings
    // it to 100, still short of the end.
    windowed.setup(GemContext(world.database), "", "email:1", "", 50);
    ASSERT_TRUE(runQtUntil([&] { return windowed.rowCount() == 50; }));
    // Awaited separately, since the model may report that more rows exist only after the first
    // page is shown.
    ASSERT_TRUE(runQtUntil([&] { return windowed.canFetchMore({}); }));
    windowed.fetchMore({});
    ASSERT_TRUE(runQtUntil([&] { return windowed.rowCount() == 100; }));
    // This model gives its rows as WANContact, while the lists made by the service give
    // WANContactItem.
    EXPECT_FALSE(windowed.data(windowed.index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANContact>().isNull());

    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        for (int i = 0; i < 3; ++i) {
            auto card = std::make_shared<wan::MutableCompanyContact>(world.database);
            card->setEmail("card" + std::to_string(i) + "@quenrak.test");
            ASSERT_TRUE(card->insertObject(c));
        }
    });
    WANCompanyContactSQLModel cards;
    cards.setup(GemContext(world.database), "", "email:1", "");
    ASSERT_TRUE(runQtUntil([&] { return cards.rowCount() == 3; }));
    // Sorted upwards by email, the three cards stand as card0, card1, card2, so the last row is
    // card2.
    EXPECT_EQ(cards.data(cards.index(2, 0), bridge::ACDItemModel::ObjectRole).value<WANCompanyContact>().email(),
              "card2@quenrak.test");

    auto items = service->GetContactSQLModel("", "email:1", "");
    ASSERT_TRUE(items);
    // Without a window the list loads all 120 contacts by itself, with no call to fetchMore.
    ASSERT_TRUE(runQtUntil([&] { return items->rowCount() == 120; }));
    EXPECT_EQ(items->data(items->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANContactItem>().email(),
              "c0@quenrak.test");
    // Asking again for the same user returns the instance already held, not a second service.
    EXPECT_EQ(WANContactService::GetInstance(WANUser(world.user)), service);
}

}  // namespace bridge_contact_lists
