// The drive's table through the bridge: the live list of its rows under
// Qt's model checker while the drive's listing writes a 500-file folder
// page after page, its rows equal to the table each time and readable as
// `WANOpenFile`; the row wrappers' empty values and bound new rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "bridge/netdisk/wan_open_file_sql_model.h"
#include "bridge/start.h"
#include "gem/sql_query.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/netdisk/drive_world.h"

namespace bridge_netdisk {

using quenrak::test::runQtUntil;

class BridgeOpenFiles : public quenrak::test::BridgeTest {
protected:
    std::vector<std::string> stored() {
        return w.column("SELECT name FROM OpenFile WHERE dir = '/#user/' AND type = 'file' ORDER BY name");
    }
    static std::vector<std::string> shown(const WANOpenFileSQLModel& model) {
        std::vector<std::string> names;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QVariant value = model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole);
            const WANOpenFile row = value.value<WANOpenFile>();
            if (row.isNull()) return {"<null row " + std::to_string(r) + ">"};
            names.push_back(row.name().toStdString());
        }
        return names;
    }

    netdisktest::DriveWorld w;
};

TEST_F(BridgeOpenFiles, TheLiveListFollowsAListingOfFiveHundredFilesUnderTheModelChecker) {
    w.drive([&](auto& d, auto& tree) {
        for (int i = 0; i < 500; ++i) d.add(tree, "/#user/", "f" + std::to_string(1000 + i), false, "x");
    });
    auto user = w.world.root()->userCache()->GetUser(netdisktest::kEmail, false);
    auto drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
    ASSERT_TRUE(drive);

    WANOpenFileSQLModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setup(w.database, "dir = ? and type = 'file'", "name:1", "", -1,
                [](const std::shared_ptr<gem::SQLQuery>& query) { query->bind(std::string("/#user/")); });
    // Pages of 50 entries, the first holding the shared-files folder too.
    size_t before = 0;
    for (int page = 0; page < 11; ++page) {
        int answers = 0;
        drive->ListFilesInPath("/", "", 0, page > 0, [&](const auto&, int64_t code, const auto&, const auto&) {
            EXPECT_EQ(code, 0);
            answers++;
        });
        ASSERT_TRUE(runQtUntil([&] { return answers == 1; })) << "page " << page;
        const auto expected = stored();
        EXPECT_GT(expected.size(), before) << "page " << page;
        before = expected.size();
        EXPECT_TRUE(runQtUntil([&] { return shown(model) == expected; })) << "page " << page;
    }
    EXPECT_EQ(before, 500u);
}

TEST_F(BridgeOpenFiles, RowWrappersReadEmptyValuesAndNewRowsTakeAnId) {
    const WANMutableOpenFile empty;
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.rid(), 0u);
    EXPECT_EQ(WANOpenFile::tableName(), "OpenFile");

    auto mutableRow = WANMutableOpenFile::withContext(w.database);
    mutableRow.setName(QString());
    mutableRow.setDir("/#user/");
    EXPECT_EQ(mutableRow.name(), "");
    EXPECT_NE(mutableRow.rid(), 0u);
}

}  // namespace bridge_netdisk
