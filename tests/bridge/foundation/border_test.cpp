// The border conversions and the error value, from the Qt side's view.
#include <gtest/gtest.h>

#include <QObject>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "acd/values/iacd_kv.h"
#include "bridge/contact/wan_contact_views.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/foundation/gem_handles.h"
#include "bridge/foundation/proxy_support.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_contact.h"
#include "bridge/records/wan_folder.h"
#include "contact.h"
#include "folder.h"
#include "gem/sql_query.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace {

// A contact's extension field that answers `key` with the bytes given.
class ExtInfo final : public zorvel_gen::ContactExtInfo {
public:
    explicit ExtInfo(std::string key) : key_(std::move(key)) {}
    int32_t type() override { return 0; }
    std::string key() override { return key_; }
    std::string value() override { return ""; }
    void Delete() override {}

private:
    const std::string key_;
};

// The bytes stored as a TEXT column and read through a statement's handle.
QString storedAndReadBack(const std::string& bytes) {
    quenrak::test::TempDir dir;
    GemContext context;
    EXPECT_TRUE(context.setDBPath(QString::fromStdString(dir.file("texts.sqlite"))));
    QString read = QStringLiteral("not read");
    context.executeReadWriteAndWait([&](const GemReadWriteConnection& c) {
        c.queryWithSQL("CREATE TABLE t (s TEXT)").execute();
        auto insert = c.queryWithSQL("INSERT INTO t (s) VALUES (?)");
        insert.toCore()->bind(bytes);
        EXPECT_TRUE(insert.execute());
        auto select = c.queryWithSQL("SELECT s FROM t");
        if (select.next()) read = select.stringValueAtIndex(0);
    });
    return read;
}

// A text bound through a statement's handle, as the core then stores it.
std::string boundAndStored(const QString& text) {
    quenrak::test::TempDir dir;
    GemContext context;
    EXPECT_TRUE(context.setDBPath(QString::fromStdString(dir.file("bound.sqlite"))));
    std::string stored = "not read";
    context.executeReadWriteAndWait([&](const GemReadWriteConnection& c) {
        c.queryWithSQL("CREATE TABLE t (s TEXT)").execute();
        EXPECT_TRUE(c.queryWithSQL("INSERT INTO t (s) VALUES (?)").bindValue(text).execute());
        auto select = c.queryWithSQL("SELECT s FROM t");
        if (select.next()) stored = select.toCore()->stringValueAtIndex(0);
    });
    return stored;
}

// One text rule at every place a text crosses. What the core's objects
// answer (a proxy's result, a view's getter, a closure's argument, a list
// value) is read whole; what a row stores (a record's getter, a statement's
// column) is read up to its first zero byte; bytes that are not UTF-8 read
// as a null QString on both; and every text goes into the core whole.
TEST(BridgeBorder, EveryPathReadsAndWritesTextsByTheSameRule) {
    const QString nul = QString::fromUtf8("a\0b", 3);
    struct Case {
        const char* name;
        std::string bytes;
        QString whole;   // as the core's objects answer it
        QString stored;  // as a row's column reads
    };
    const Case cases[] = {
        {"plain", "plain", QStringLiteral("plain"), QStringLiteral("plain")},
        {"non-ASCII", "收件箱 \xF0\x9F\x93\xAE", QString::fromUtf8("收件箱 \xF0\x9F\x93\xAE"),
         QString::fromUtf8("收件箱 \xF0\x9F\x93\xAE")},
        {"empty", "", QStringLiteral(""), QStringLiteral("")},
        {"a zero inside", std::string("a\0b", 3), nul, QStringLiteral("a")},
        {"not UTF-8", "a\xFF" "b", QString(), QString()},
        {"cut short", "ab\xE6\x94", QString(), QString()},
        {"overlong", "\xC0\xAF", QString(), QString()},
        {"a surrogate", "\xED\xA0\x80", QString(), QString()},
        {"not UTF-8 after a zero", std::string("a\0\xFF", 3), QString(), QStringLiteral("a")},
    };

    const std::function<QString(const std::string&)> whole[] = {
        [](const std::string& b) { return bridge::toQString(b); },
        [](const std::string& b) { return bridge::toQt<QString>(b); },
        [](const std::string& b) { return bridge::toQt<QStringList>(std::vector<std::string>{b}).value(0); },
        [](const std::string& b) { return bridge::toQVariantMap(std::map<std::string, std::string>{{"k", b}}).value("k").toString(); },
        [](const std::string& b) { return bridge::toQVariant(acd::ACDVariant(b)).toString(); },
        // A view's getter.
        [](const std::string& b) { return WANContactExtInfo(std::make_shared<ExtInfo>(b)).key(); },
        // A closure's argument, handed over on the GUI thread.
        [](const std::string& b) {
            quenrak::test::qtApp();
            QObject receiver;
            std::optional<QString> heard;
            bridge::statusClosure(&receiver, [&](qint64, const QString& message, const QString&) { heard = message; })
                ->call(1, b, "");
            EXPECT_TRUE(quenrak::test::runQtUntil([&] { return heard.has_value(); }));
            return heard.value_or(QStringLiteral("not heard"));
        },
    };
    const std::function<QString(const std::string&)> stored[] = {
        [](const std::string& b) { return bridge::columnToQString(b); },
        [](const std::string& b) {
            auto row = std::make_shared<wan::MutableContact>();
            row->setName(b);
            return WANContact(row).name();
        },
        [](const std::string& b) {
            auto row = std::make_shared<wan::MutableContact>();
            row->setPopAccounts({b});
            return WANContact(row).popAccounts().value(0);
        },
        [](const std::string& b) { return storedAndReadBack(b); },
    };
    for (const Case& c : cases) {
        for (size_t path = 0; path < std::size(whole); ++path) {
            const QString read = whole[path](c.bytes);
            EXPECT_EQ(read, c.whole) << c.name << ", whole path " << path;
            EXPECT_EQ(read.isNull(), c.whole.isNull()) << c.name << ", whole path " << path;
        }
        for (size_t path = 0; path < std::size(stored); ++path) {
            const QString read = stored[path](c.bytes);
            EXPECT_EQ(read, c.stored) << c.name << ", row path " << path;
            EXPECT_EQ(read.isNull(), c.stored.isNull()) << c.name << ", row path " << path;
        }
    }

    // Into the core: whole, a null text as "".
    const std::pair<QString, std::string> into[] = {
        {QStringLiteral("plain"), "plain"}, {QString(), ""}, {QStringLiteral(""), ""}, {nul, std::string("a\0b", 3)}};
    for (const auto& [text, bytes] : into) {
        EXPECT_EQ(bridge::toStd(text), bytes);
        EXPECT_EQ(bridge::toCore<std::string>(text), bytes);
        EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(text)).stringValue(), bytes);
        WANMutableContact contact;
        contact.setRemark(text);
        contact.setSmtpAccounts({text});
        EXPECT_EQ(contact.toCore()->remark(), bytes);
        EXPECT_EQ(contact.toCore()->smtpAccounts(), std::vector<std::string>{bytes});
        EXPECT_EQ(boundAndStored(text), bytes);
    }
    EXPECT_EQ(bridge::toQString(static_cast<const char*>(nullptr)), "");
    EXPECT_FALSE(bridge::toQString(static_cast<const char*>(nullptr)).isNull());
}

// A screen that writes back what a row showed changes nothing, also where
// the row's text reads shortened (a zero byte) or as nothing (not UTF-8); a
// text of its own replaces the stored one.
TEST(BridgeBorder, ARowsTextWrittenBackAsShownKeepsItsStoredBytes) {
    for (const std::string& bytes : {std::string("a\0b", 3), std::string("a\xFF" "b"), std::string("plain")}) {
        auto core = std::make_shared<wan::MutableContact>();
        core->setName(bytes);
        core->setAliases({bytes, "x"});
        WANMutableContact row(core);
        row.setName(row.name());
        row.setAliases(row.aliases());
        EXPECT_EQ(core->name(), bytes);
        EXPECT_EQ(core->aliases(), (std::set<std::string>{bytes, "x"}));
        row.setName(QStringLiteral("new"));
        row.setAliases({QStringLiteral("x")});
        EXPECT_EQ(core->name(), "new");
        EXPECT_EQ(core->aliases(), std::set<std::string>{"x"});
    }
}

TEST(BridgeBorder, ListsAndMapsKeepOrderAndValues) {
    const std::vector<std::string> texts{"b", "a", "", "文件夹"};
    const QStringList list = bridge::toQStringList(texts);
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[3], QString::fromUtf8("文件夹"));
    EXPECT_EQ(bridge::toStdStrings(list), texts);
    EXPECT_TRUE(bridge::toStdStrings(QStringList{}).empty());

    const auto numbers = bridge::toQList(std::vector<int>{3, 1, 2}, [](int v) { return v * 10; });
    EXPECT_EQ(numbers, (QList<int>{30, 10, 20}));
    const auto back = bridge::toStdVector(numbers, [](int v) { return v / 10; });
    EXPECT_EQ(back, (std::vector<int>{3, 1, 2}));

    const std::map<std::string, std::string> hosts{{"api", "https://a.example"}, {"webmail", ""}};
    const QVariantMap map = bridge::toQVariantMap(hosts);
    EXPECT_EQ(map.value("api").toString(), "https://a.example");
    EXPECT_TRUE(map.contains("webmail"));
    EXPECT_EQ(bridge::toStdStringMap(map), hosts);
    QVariantMap mixed{{"n", 7}, {"b", true}, {"none", QVariant()}};
    EXPECT_EQ(bridge::toStdStringMap(mixed), (std::map<std::string, std::string>{{"b", "true"}, {"n", "7"}, {"none", ""}}));
}

class Row final : public acd::IACDKV {
public:
    explicit Row(std::string name) : name_(std::move(name)) {}
    acd::ACDVariant valueForKey(const std::string&) const override { return {}; }
    std::string className() const override { return name_; }

private:
    const std::string name_;
};

TEST(BridgeBorder, ListValuesBecomeVariantsOfTheirKind) {
    EXPECT_FALSE(bridge::toQVariant(acd::ACDVariant()).isValid());
    EXPECT_EQ(bridge::toQVariant(acd::ACDVariant(true)), QVariant(true));
    EXPECT_EQ(bridge::toQVariant(acd::ACDVariant(int32_t{-5})).typeId(), QMetaType::LongLong);
    EXPECT_EQ(bridge::toQVariant(acd::ACDVariant(int64_t{1} << 40)).toLongLong(), int64_t{1} << 40);
    EXPECT_EQ(bridge::toQVariant(acd::ACDVariant(2.5)).typeId(), QMetaType::Double);
    EXPECT_EQ(bridge::toQVariant(acd::ACDVariant("星标")).toString(), QString::fromUtf8("星标"));
    // An object of a class nobody registered gives nothing rather than a
    // wrong wrapper; once registered, its wrapper.
    // A class name of its own on each run in one process: registrations last.
    static int runs = 0;
    const std::string name = "BorderTestRow" + std::to_string(runs++);
    const acd::ACDVariant object(std::shared_ptr<acd::IACDKV>(std::make_shared<Row>(name)));
    EXPECT_FALSE(bridge::toQVariant(object).isValid());
    ACDVariantUiConvertor::registerClassWithName(
        name, [](const std::shared_ptr<acd::IACDKV>& row) { return QVariant(QString::fromStdString(row->className())); });
    EXPECT_EQ(bridge::toQVariant(object).toString(), QString::fromStdString(name));
    EXPECT_FALSE(bridge::toQVariant(acd::ACDVariant(std::shared_ptr<acd::IACDKV>())).isValid());
}

class CoreError final : public zorvel_gen::Error {
public:
    int64_t error_code() override { return 101; }
    std::string error_msg() override { return "token expired"; }
    std::string domain() override { return "rpc"; }
};

TEST(BridgeBorder, ErrorsAreValuesAndNullIsNoError) {
    EXPECT_FALSE(WANError::fromCore(nullptr).isValid());
    EXPECT_FALSE(WANError().isValid());
    const WANError core = WANError::fromCore(std::make_shared<CoreError>());
    EXPECT_TRUE(core.isValid());
    EXPECT_EQ(core.code(), 101);
    EXPECT_EQ(core.message(), "token expired");
    EXPECT_EQ(core.domain(), "rpc");
    const WANError thrown = WANError::fromException(std::runtime_error("boom"));
    EXPECT_EQ(thrown, WANError(-1, "boom", "exception"));
    // It travels in a QVariant, as queued signals carry it.
    EXPECT_EQ(QVariant::fromValue(thrown).value<WANError>(), thrown);
}

}  // namespace

// What a screen puts into a core list comes back as what it was: plain
// values by kind, a record wrapper as a wrapper of the same row, and any
// other Qt value (a QObject, a map, nothing) as itself.
TEST(BridgeBorder, QtValuesGoThroughACoreListAndComeBackAsThemselves) {
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(true)).longLongValue(), 1);
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(true)).type(), acd::ACDVariant::Number);
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(2.75)).longLongValue(), 2);
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(-2.75)).longLongValue(), -2);
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(1e300)).longLongValue(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(qlonglong{1} << 40)).longLongValue(), int64_t{1} << 40);
    EXPECT_EQ(ACDVariantUiConvertor::toCore(QVariant(QString::fromUtf8("收件箱"))).stringValue(), "收件箱");

    WANFolder::registerListClass();
    const WANMutableFolder folder;
    const acd::ACDVariant row = ACDVariantUiConvertor::toCore(QVariant::fromValue(WANFolder(folder)));
    ASSERT_EQ(row.type(), acd::ACDVariant::KVObject);
    EXPECT_EQ(row.objectValue(), std::static_pointer_cast<acd::IACDKV>(folder.toCore()));
    EXPECT_EQ(ACDVariantUiConvertor::toUi(row).value<WANFolder>(), WANFolder(folder));

    QObject screenObject;
    screenObject.setObjectName("reader");
    const acd::ACDVariant carried = ACDVariantUiConvertor::toCore(QVariant::fromValue(&screenObject));
    ASSERT_EQ(carried.type(), acd::ACDVariant::KVObject);
    EXPECT_EQ(carried.objectValue()->className(), "ACDUiProxyObject");
    EXPECT_EQ(ACDVariantUiConvertor::toUi(carried).value<QObject*>(), &screenObject);
    // The list's filters and sorts read the object's properties by key.
    EXPECT_EQ(carried.objectValue()->valueForKey("objectName").stringValue(), "reader");
    EXPECT_EQ(carried.objectValue()->valueForKey("noSuchProperty").type(), acd::ACDVariant::Null);

    const QVariantMap map{{"order", 3}, {"name", "x"}};
    const acd::ACDVariant mapped = ACDVariantUiConvertor::toCore(map);
    EXPECT_EQ(mapped.objectValue()->valueForKey("order").longLongValue(), 3);
    EXPECT_EQ(ACDVariantUiConvertor::toUi(mapped).toMap(), map);

    const acd::ACDVariant nothing = ACDVariantUiConvertor::toCore(QVariant());
    EXPECT_FALSE(ACDVariantUiConvertor::toUi(nothing).isValid());
    EXPECT_EQ(nothing.objectValue()->valueForKey("any").type(), acd::ACDVariant::Null);
}
