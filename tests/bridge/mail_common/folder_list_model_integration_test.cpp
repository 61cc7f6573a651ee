// The item model over a folder list of a real user database, under Qt's
// model checker: while one change notice after another inserts 500 folders,
// renames 20 and deletes 30, the shown rows equal a direct query after each;
// over 2,005 folders with a window of 50, fetchMore adds 50 rows at a time
// and canFetchMore ends false.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <memory>
#include <string>
#include <vector>

#include "acd/filter_sort_sql_model.h"
#include "bridge/foundation/acd_item_model.h"
#include "bridge/foundation/acd_loader.h"
#include "bridge/records/wan_folder.h"
#include "bridge/start.h"
#include "folder.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/mail_common_test_support.h"

namespace bridge_folder_list {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using FolderModel = acd::FilterSortSQLModel<wan::Folder, wan::Folder>;

// GoogleTest builds a new fixture object for each test, so each test starts on its own database.
// The db member exists before SetUp runs and is destroyed after TearDown, so the bridge is started
// and stopped while the database is there.
class BridgeFolderListModel : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        WANACDLoader::loadClassMap();
        bridge::Start();
    }
    void TearDown() override {
        // Queued Qt events are run while the bridge is still started; after Stop they would be
        // delivered to a bridge that has ended.
        quenrak::test::drainQt();
        bridge::Stop();
    }

    // Folders named "<prefix><n>" for n in [first, first + count), in one
    // write job (one change notice).
    void insertFolders(const std::string& prefix, int first, int count) {
        // ASSERT_TRUE returns from the lambda only: a failed insert ends the loop and marks the
        // test failed, while the caller runs on to its own count checks.
        db.write([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            for (int n = first; n < first + count; ++n) {
                auto row = std::make_shared<wan::MutableFolder>(db.context);
                row->setFolderID(prefix + std::to_string(n));
                row->setName(prefix + std::to_string(n));
                row->setType(200);
                ASSERT_TRUE(row->insertObject(c));
            }
        });
    }
    // The order by rid is the row order the model is held to. A query that could not be made gives
    // an empty list, which the count checks in the tests catch.
    std::vector<std::string> stored() {
        std::vector<std::string> names;
        db.read([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto query = c->query("SELECT name FROM Folder ORDER BY rid");
            while (query && query->next()) names.push_back(query->stringValueAtIndex(0));
        });
        return names;
    }
    // Names are read through index() and data() as a view would, in row order, so a misplaced row
    // or a stale name shows as a difference.
    static std::vector<std::string> shown(const bridge::ACDItemModel& model) {
        std::vector<std::string> names;
        for (int r = 0; r < model.rowCount(); ++r) {
            names.push_back(
                model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANFolder>().name().toStdString());
        }
        return names;
    }
    // A window of -1 shows every row without paging, while 50 limits the first page. The function
    // returns a value, so it uses EXPECT_TRUE: GoogleTest's ASSERT macros need a void function.
    std::shared_ptr<FolderModel> folderList(int64_t window) {
        auto list = std::make_shared<FolderModel>();
        EXPECT_TRUE(list->setup(db.context, "", "", "", window, nullptr, nullptr, true, nullptr, acd::ACDVariant(), false));
        return list;
    }

    mailcommontest::UserDatabase db;
};

TEST_F(BridgeFolderListModel, RowsEqualTheTableAfterEachNotice) {
    insertFolders("seed-", 0, 40);
    auto list = folderList(-1);
    bridge::ACDItemModel model;
    // The checker is attached before the source is set, so the first fill is checked as well; in
    // Fatal mode a broken model rule ends the process.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setSourceModel(list);
    ASSERT_TRUE(runQtUntil([&] { return shown(model) == stored(); }));
    // Two empty lists would also be equal, so the count proves that the seeds were really shown.
    ASSERT_EQ(model.rowCount(), 40);

    struct Step {
        const char* what;
        std::function<void()> change;
        int rows;
    };
    // Each step works on the rows the one before left: 40 + 500 = 540, the rename keeps 540, and
    // 540 - 30 = 510. The offsets put the rename and the delete inside the list, not at its ends.
    const std::vector<Step> steps{
        {"insert 500", [&] { insertFolders("new-", 0, 500); }, 540},
        {"rename 20",
         [&] {
             db.exec("UPDATE Folder SET name = 'renamed-' || name WHERE rid IN "
                     "(SELECT rid FROM Folder ORDER BY rid LIMIT 20 OFFSET 100)");
         },
         540},
        {"delete 30",
         [&] { db.exec("DELETE FROM Folder WHERE rid IN (SELECT rid FROM Folder ORDER BY rid LIMIT 30 OFFSET 10)"); },
         510},
    };
    for (const Step& step : steps) {
        step.change();
        // The expected names are taken once, after the change and before the wait. The size check
        // then proves the change took place; without it, a statement that changed nothing would
        // leave model and table equal and pass.
        const std::vector<std::string> expected = stored();
        ASSERT_EQ(static_cast<int>(expected.size()), step.rows) << step.what;
        EXPECT_TRUE(runQtUntil([&] { return shown(model) == expected; })) << step.what;
    }
}

TEST_F(BridgeFolderListModel, FetchMoreAddsOneWindowUntilTheTableIsShown) {
    // 2,005 is no multiple of 50, so the last load is a short one: from 50 rows, 39 loads reach
    // 2,000 and the 40th adds 5.
    insertFolders("f-", 0, 2005);
    auto list = folderList(50);
    bridge::ACDItemModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    bridge::ACDItemModel::Paging paging;
    paging.windowSize = 50;
    // The copied shared_ptr keeps the list alive for as long as the paging function is held.
    paging.loadMore = [list](std::function<void(uint64_t)> done) {
        list->engine()->loadMore([done](uint64_t added) { done(added); }, 0);
    };
    model.setSourceModel(list, paging);
    // Qt's model checker may fetch once itself; wait until no load runs.
    ASSERT_TRUE(runQtUntil([&] { return model.rowCount() % 50 == 0 && model.rowCount() > 0 && model.canFetchMore({}); }));
    int rows = model.rowCount();
    int loads = 0;
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        const int expected = std::min(rows + 50, 2005);
        // After a full page the wait also needs canFetchMore to be true again, so the next round
        // does not start during a load. At 2,005 rows that part is left out, since no further page
        // is expected.
        ASSERT_TRUE(runQtUntil([&] { return model.rowCount() == expected && (expected == 2005 || model.canFetchMore({})); }))
            << "after " << loads << " loads, " << model.rowCount() << " rows";
        // Let the load's answer arrive: it decides canFetchMore.
        quenrak::test::drainQt();
        rows = expected;
        ++loads;
        // At most 40 loads are needed. If canFetchMore stayed true at 2,005 rows, the row wait
        // would pass at once each time and the loop would not end without this limit.
        ASSERT_LT(loads, 60);
    }
    EXPECT_EQ(model.rowCount(), 2005);
    EXPECT_FALSE(model.canFetchMore(QModelIndex()));
    EXPECT_EQ(shown(model), stored());
}

}  // namespace bridge_folder_list
