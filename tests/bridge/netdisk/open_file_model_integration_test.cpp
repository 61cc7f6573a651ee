// The drive's table through the bridge: the live list of its rows under
// Qt's model checker while the drive's listing writes a 500-file folder
// page after page, its rows equal to the table each time and readable as
// `WANOpenFile`; the row wrappers' empty values and bound new rows.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSet>
#include <QThread>
#include <functional>
#include <map>

#include "bridge/netdisk/wan_open_file_sql_model.h"
#include "bridge/start.h"
#include "gem/sql_query.h"
#include "netdisk/service/cfile_service_imp.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/bridge/records/unsigned_columns.h"
#include "tests/netdisk/drive_world.h"

namespace bridge_netdisk {

using quenrak::test::runQtUntil;

// Holds the drive world whose database both sides of the comparison read: `stored` asks the table
// by SQL, `shown` asks the model. The two must select and order alike, or equal content would
// compare as different.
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
            // A null row ends the reading with a single marker entry in place of the names
            // gathered so far, so the comparison with the table cannot succeed while such a row is
            // shown, and no name is read through a null wrapper.
            if (row.isNull()) return {"<null row " + std::to_string(r) + ">"};
            names.push_back(row.name().toStdString());
        }
        return names;
    }

    netdisktest::DriveWorld w;
};

TEST_F(BridgeOpenFiles, TheLiveListFollowsAListingOfFiveHundredFilesUnderTheModelChecker) {
    w.drive([&](auto& d, auto& tree) {
        // Names run from f1000 to f1499. Equal length makes text order the same as creation order,
        // so ORDER BY name gives the files in number order.
        for (int i = 0; i < 500; ++i) d.add(tree, "/#user/", "f" + std::to_string(1000 + i), false, "x");
    });
    auto user = w.world.root()->userCache()->GetUser(netdisktest::kEmail, false);
    auto drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(zorvel_gen::CFileService::GetInstance(user));
    ASSERT_TRUE(drive);

    WANOpenFileSQLModel model;
    // Attached before setup, so the checker sees the first fill as well as later changes. In Fatal
    // mode a broken model rule ends the program at once rather than failing one check. Declared
    // after the model, the tester is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The -1 sits where the setup case further down passes 1 and gets one row; here the list has
    // to grow to the whole result. The closure fills the question mark in the condition.
    model.setup(GemContext(w.database), "dir = ? and type = 'file'", "name:1", "", -1,
                [](GemSQLQuery& query) { query.bindValue(QStringLiteral("/#user/")); });
    // Pages of 50 entries, the first holding the shared-files folder too.
    size_t before = 0;
    // 500 files and the folder make 501 entries: ten pages of 50 leave one for the eleventh. The
    // first page brings 49 files, the tenth ends at 499 and the last at 500, so each turn adds at
    // least one file.
    for (int page = 0; page < 11; ++page) {
        int answers = 0;
        // The flag is false on the first turn and true on the later ones, which go on from the
        // page before. The closure writes to `answers`, a local of this turn, so the turn waits
        // for its answer.
        drive->ListFilesInPath("/", "", 0, page > 0, [&](const auto&, int64_t code, const auto&, const auto&) {
            EXPECT_EQ(code, 0);
            answers++;
        });
        ASSERT_TRUE(runQtUntil([&] { return answers == 1; })) << "page " << page;
        // Read once, without waiting: a page's rows have to be in the table by the time its answer
        // arrives. The model may follow later through Qt events, which is why the check on it
        // below is polled.
        const auto expected = stored();
        EXPECT_GT(expected.size(), before) << "page " << page;
        before = expected.size();
        EXPECT_TRUE(runQtUntil([&] { return shown(model) == expected; })) << "page " << page;
    }
    EXPECT_EQ(before, 500u);
}

TEST_F(BridgeOpenFiles, RowWrappersReadEmptyValuesAndNewRowsTakeAnId) {
    // A default-made writable wrapper has a row of its own with empty values, so it is not null,
    // but that row has no id yet.
    const WANMutableOpenFile empty;
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.rid(), 0u);
    EXPECT_EQ(WANOpenFile::tableName(), "OpenFile");

    auto mutableRow = WANMutableOpenFile::withContext(GemContext(w.database));
    mutableRow.setName(QString());
    mutableRow.setDir("/#user/");
    EXPECT_EQ(mutableRow.name(), "");
    EXPECT_NE(mutableRow.rid(), 0u);
}

// A value of each Qt type the drive's columns cross as, unlike the zero.
QVariant sampleOf(const QVariant& current, int seed) {
    switch (current.typeId()) {
        case QMetaType::QString: return QString::fromUtf8("列-%1-é").arg(seed);
        case QMetaType::Int: return 1000 + seed;
        // The shift binds before the or: seed 3 gives 1099511627776 + 3 = 1099511627779. That
        // needs more than 32 bits, so a column cut to an int on the way would come back different.
        case QMetaType::LongLong: return qint64(1) << 40 | seed;
        case QMetaType::QStringList: return QStringList{QString("a%1").arg(seed), QString::fromUtf8("标签")};
        // An invalid value stops the columns case with the column's name, so a column of a new
        // type needs a branch here.
        default: return {};
    }
}

// The row wrappers' operations and the live list's, each from Qt types.
TEST_F(BridgeOpenFiles, EveryOperationOfTheRowWrappersAndTheLiveListFromQtTypes) {
    // A write job on the database's handle, as a screen runs one.
    auto connection = [&](const GemContext::WriteBlock& f) { GemContext(w.database).executeReadWriteAndWait(f); };
    // Shared by the cases below: bound in initWithContext, stored in insertObject, given its size
    // in updateObject, removed in deleteObject.
    WANMutableOpenFile stored;
    quint64 storedRid = 0;
    // The wrappers' operations, in the order they build on each other.
    const QStringList rows{"init", "initWithObj", "columns", "tableSchema", "tableName", "initWithContext",
                           "addToContext", "insertObject", "updateObject", "rid", "context",
                           "objectWithRID:context", "objectWithRID:conn", "queryWithCondition", "objectsFromQuery",
                           "objectFromQuery", "mutableObjectsFromQuery", "mutableObjectFromQuery", "mutableCopy",
                           "allObjects", "deleteObject"};
    // The map sorts by name and would put addToContext first, so the order of running has to come
    // from `rows`. The cases capture locals by reference and must run before this test returns.
    std::map<QString, std::function<void()>> cases;
    cases["init"] = [&] {
        const WANMutableOpenFile empty;
        for (const QString& column : WANOpenFile::columnNames()) {
            const QVariant value = empty.value(column);
            ASSERT_TRUE(value.isValid()) << column.toStdString();
            if (value.typeId() == QMetaType::QString) EXPECT_EQ(value.toString(), "") << column.toStdString();
            else if (value.typeId() == QMetaType::QStringList) EXPECT_TRUE(value.toStringList().isEmpty());
            else EXPECT_EQ(value.toLongLong(), 0) << column.toStdString();
        }
        EXPECT_EQ(empty.rid(), 0u);
        EXPECT_TRUE(empty.context().isNull());
    };
    cases["initWithObj"] = [&] {
        auto row = std::make_shared<wan::MutableOpenFile>();
        row->setName("core.txt");
        EXPECT_EQ(WANOpenFile(row).name(), "core.txt");
        EXPECT_EQ(WANMutableOpenFile(row).toMutableCore(), row);
    };
    cases["columns"] = [&] {
        const QStringList& columns = WANOpenFile::columnNames();
        EXPECT_EQ(columns.size(), 27) << "a column has no Qt accessor";
        WANMutableOpenFile written;
        std::map<QString, QVariant> samples;
        int seed = 1;
        for (const QString& column : columns) {
            const QVariant sample = sampleOf(written.value(column), seed++);
            ASSERT_TRUE(sample.isValid()) << column.toStdString() << ": no sample";
            ASSERT_TRUE(written.setValue(column, sample)) << column.toStdString();
            samples[column] = sample;
        }
        // Values go in through the writable wrapper and come out through the read-only one, so a
        // column that only one of them handles rightly fails the comparison.
        const WANOpenFile read(written.toCore());
        for (const auto& [column, sample] : samples) {
            if (column == "tags") continue;  // a set: its own order
            EXPECT_EQ(read.value(column), quenrak::test::readBackOf("OpenFile", column, sample)) << column.toStdString();
        }
        QStringList tags = read.tags();
        tags.sort();
        QStringList sampled = samples["tags"].toStringList();
        sampled.sort();
        EXPECT_EQ(tags, sampled);
        // Empty elements stay, as empty texts.
        written.setShareList({"", "b@example.com"});
        EXPECT_EQ(WANOpenFile(written.toCore()).shareList(), (QStringList{"", "b@example.com"}));
        written.setTags({"x", "x", "y"});
        QStringList setTags = WANOpenFile(written.toCore()).tags();
        setTags.sort();
        EXPECT_EQ(setTags, (QStringList{"x", "y"})) << "a set";
        written.setName(QString());
        // Qt treats a null QString as equal to an empty one, so the comparison below would pass
        // for either; only isNull tells them apart. A null name has to come back as an empty text
        // that is not null.
        EXPECT_FALSE(written.name().isNull());
        EXPECT_EQ(written.name(), "");
    };
    cases["tableSchema"] = [&] { EXPECT_TRUE(WANOpenFile::tableSchema().contains("OpenFile")); };
    cases["tableName"] = [&] { EXPECT_EQ(WANOpenFile::tableName(), "OpenFile"); };
    cases["initWithContext"] = [&] {
        stored = WANMutableOpenFile::withContext(GemContext(w.database));
        EXPECT_NE(stored.rid(), 0u);
        EXPECT_EQ(WANMutableOpenFile::withContext(GemContext(nullptr)).rid(), 0u);
    };
    cases["addToContext"] = [&] {
        WANMutableOpenFile loose;
        EXPECT_EQ(loose.rid(), 0u);
        loose.addToContext(GemContext(w.database));
        const quint64 first = loose.rid();
        EXPECT_NE(first, 0u);
        loose.addToContext(GemContext(w.database));
        EXPECT_EQ(loose.rid(), first) << "bound once";
    };
    cases["insertObject"] = [&] {
        stored.setName("one.txt");
        stored.setDir("/#q/");
        stored.setType("file");
        bool inserted = false;
        connection([&](const auto& c) { inserted = stored.insertObject(c); });
        EXPECT_TRUE(inserted);
        storedRid = stored.rid();
        // With one.txt this makes three rows in /#q/. The query, list and allObjects cases below
        // count on exactly these names and that number.
        for (const char* name : {"two.txt", "three.txt"}) {
            auto more = WANMutableOpenFile::withContext(GemContext(w.database));
            more.setName(name);
            more.setDir("/#q/");
            connection([&](const auto& c) { EXPECT_TRUE(more.insertObject(c)); });
        }
    };
    cases["updateObject"] = [&] {
        stored.setSize(42);
        bool updated = false;
        connection([&](const auto& c) { updated = stored.updateObject(c); });
        EXPECT_TRUE(updated);
        EXPECT_EQ(w.column("SELECT size FROM OpenFile WHERE name = 'one.txt'"), std::vector<std::string>{"42"});
    };
    cases["rid"] = [&] { EXPECT_EQ(WANOpenFile::objectWithRID(storedRid, GemContext(w.database)).rid(), storedRid); };
    cases["context"] = [&] { EXPECT_EQ(stored.context().toCore(), w.database); };
    cases["objectWithRID:context"] = [&] {
        EXPECT_EQ(WANOpenFile::objectWithRID(storedRid, GemContext(w.database)).size(), 42);
        EXPECT_TRUE(WANOpenFile::objectWithRID(987654321, GemContext(w.database)).isNull());
    };
    cases["objectWithRID:conn"] = [&] {
        connection([&](const auto& c) { EXPECT_EQ(WANOpenFile::objectWithRID(storedRid, c).name(), "one.txt"); });
    };
    auto names = [](const auto& list) {
        QStringList out;
        for (const auto& row : list) out << row.name();
        return out;
    };
    cases["queryWithCondition"] = [&] {
        connection([&](const auto& c) {
            // The ORDER BY travels in the condition text. By name the order is one, three, two,
            // since h sorts before w, and not the order of insertion.
            auto query = WANOpenFile::queryWithCondition("dir = ? ORDER BY name", c);
            // An ASSERT in here leaves only the innermost closure. The test itself stops at the
            // HasFatalFailure check after the table.
            ASSERT_FALSE(query.isNull());
            query.bindValue(QStringLiteral("/#q/"));
            EXPECT_EQ(names(WANOpenFile::objectsFromQuery(query)), (QStringList{"one.txt", "three.txt", "two.txt"}));
            EXPECT_TRUE(WANOpenFile::queryWithCondition("no such (", c).isNull()) << "a condition that does not compile";
        });
    };
    cases["objectsFromQuery"] = [&] {
        connection([&](const auto& c) {
            auto none = WANOpenFile::queryWithCondition("dir = 'nowhere'", c);
            EXPECT_TRUE(WANOpenFile::objectsFromQuery(none).isEmpty());
        });
    };
    cases["objectFromQuery"] = [&] {
        connection([&](const auto& c) {
            auto query = WANOpenFile::queryWithCondition("name = 'one.txt'", c);
            // The query has to stand on a row before objectFromQuery can read one, so next comes
            // first; the list forms are handed a query that was not stepped.
            ASSERT_TRUE(!query.isNull() && query.next());
            EXPECT_EQ(WANOpenFile::objectFromQuery(query, 0).rid(), storedRid);
        });
    };
    cases["mutableObjectsFromQuery"] = [&] {
        connection([&](const auto& c) {
            auto query = WANOpenFile::queryWithCondition("dir = '/#q/' ORDER BY rid", c);
            const auto writable = WANOpenFile::mutableObjectsFromQuery(query);
            ASSERT_EQ(writable.size(), 3);
            EXPECT_EQ(writable[0].rid(), storedRid);
            EXPECT_LT(writable[0].rid(), writable[1].rid());
            auto none = WANOpenFile::queryWithCondition("dir = 'nowhere'", c);
            EXPECT_TRUE(WANOpenFile::mutableObjectsFromQuery(none).isEmpty());
        });
    };
    cases["mutableObjectFromQuery"] = [&] {
        connection([&](const auto& c) {
            auto query = WANOpenFile::queryWithCondition("name = 'two.txt'", c);
            ASSERT_TRUE(!query.isNull() && query.next());
            auto row = WANOpenFile::mutableObjectFromQuery(query, 0);
            row.setSize(7);
            EXPECT_TRUE(row.updateObject(c));
        });
        EXPECT_EQ(w.column("SELECT size FROM OpenFile WHERE name = 'two.txt'"), std::vector<std::string>{"7"});
    };
    cases["mutableCopy"] = [&] {
        const WANOpenFile read = WANOpenFile::objectWithRID(storedRid, GemContext(w.database));
        WANMutableOpenFile copy = read.mutableCopy();
        EXPECT_EQ(copy.rid(), storedRid);
        EXPECT_EQ(copy.context().toCore(), w.database);
        // The copy shares id and database but not its values: the new name must not show in
        // `read`. It is not saved, so the table keeps one.txt.
        copy.setName("changed.txt");
        EXPECT_EQ(read.name(), "one.txt");
    };
    cases["allObjects"] = [&] {
        // Three, because the row bound in the addToContext case took an id but was not inserted.
        connection([&](const auto& c) { EXPECT_EQ(WANOpenFile::allObjects(c).size(), 3); });
    };
    cases["deleteObject"] = [&] {
        bool deleted = false;
        // Starts true, so the check below passes only if deleteObject really returned false.
        bool loose = true;
        connection([&](const auto& c) {
            deleted = stored.deleteObject(c);
            loose = WANMutableOpenFile().deleteObject(c);
        });
        EXPECT_TRUE(deleted);
        EXPECT_FALSE(loose) << "a row never stored";
        EXPECT_TRUE(WANOpenFile::objectWithRID(storedRid, GemContext(w.database)).isNull());
    };
    quenrak::test::runTable(rows, std::move(cases));
    if (HasFatalFailure()) return;

    // The live list over the rows left.
    WANOpenFileSQLModel model;
    std::map<QString, std::function<void()>> modelCases;
    auto shownNames = [&] {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, 0), bridge::ACDItemModel::ObjectRole).value<WANOpenFile>().name();
        return out;
    };
    modelCases["setup"] = [&] {
        model.setup(GemContext(w.database), "dir = ?", "name:1", "", 1, [](auto& query) {
            query.bindValue(QStringLiteral("/#q/"));
        });
        EXPECT_TRUE(runQtUntil([&] { return shownNames() == QStringList{"three.txt"}; }))
            << shownNames().join(",").toStdString();
    };
    modelCases["loadMore"] = [&] {
        int answers = 0;
        bool offGui = false;
        quint64 added = 0;
        // Up to five more are asked for, but one row is left, so the answer is 1 and two.txt joins
        // the list.
        model.loadMore([&](quint64 got) {
            ++answers;
            offGui = QThread::currentThread() != quenrak::test::qtApp().thread();
            added = got;
        }, 5);
        ASSERT_TRUE(runQtUntil([&] { return answers > 0; }));
        EXPECT_FALSE(offGui);
        EXPECT_EQ(added, 1u);
        EXPECT_TRUE(runQtUntil([&] { return shownNames() == QStringList{"three.txt", "two.txt"}; }));
    };
    modelCases["pause"] = [&] {
        model.pause();
        auto row = WANMutableOpenFile::withContext(GemContext(w.database));
        row.setName("paused.txt");
        row.setDir("/#q/");
        connection([&](const auto& c) { EXPECT_TRUE(row.insertObject(c)); });
        // The insert is already done. Running the pending Qt events gives a change notice the
        // chance to arrive, so a missing row points to the pause and not to a check made too
        // early.
        quenrak::test::drainQt();
        EXPECT_FALSE(shownNames().contains("paused.txt"));
    };
    modelCases["resume"] = [&] {
        // No further write follows: resume alone has to bring in the row inserted during the
        // pause.
        model.resume();
        EXPECT_TRUE(runQtUntil([&] { return shownNames().contains("paused.txt"); }))
            << shownNames().join(",").toStdString();
    };
    modelCases["update"] = [&] {
        // The row other.txt fits the old condition but not the name pattern, so it would appear if
        // the list still read under the old one. The new condition has its own question mark and
        // is given its own closure.
        model.update("dir = ? AND name LIKE 't%'", true, [](auto& query) { query.bindValue(QStringLiteral("/#q/")); });
        auto row = WANMutableOpenFile::withContext(GemContext(w.database));
        row.setName("other.txt");
        row.setDir("/#q/");
        connection([&](const auto& c) { EXPECT_TRUE(row.insertObject(c)); });
        quenrak::test::flushWrites(w.database);
        quenrak::test::drainQt();
        EXPECT_FALSE(shownNames().contains("other.txt")) << "read under the new condition";
    };
    QStringList modelOrder{"setup", "loadMore", "pause", "resume", "update"};
    // Compared as sets because the running order is picked by hand above. An operation the model
    // declares but the list above lacks fails here.
    EXPECT_EQ(QSet<QString>(modelOrder.begin(), modelOrder.end()),
              QSet<QString>(WANOpenFileSQLModel::operationNames().begin(), WANOpenFileSQLModel::operationNames().end()));
    quenrak::test::runTable(modelOrder, std::move(modelCases));
}

}  // namespace bridge_netdisk
