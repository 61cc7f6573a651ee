// The border conversions and the error value, from the Qt side's view.
#include <gtest/gtest.h>

#include <QObject>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "acd/values/iacd_kv.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_folder.h"
#include "folder.h"

namespace {

using bridge::toQString;
using bridge::toStd;

TEST(BridgeBorder, TextsCrossBothWaysAndNullBecomesEmpty) {
    struct Case {
        std::string utf8;
        QString text;
    };
    const Case cases[] = {
        {"", QStringLiteral("")},
        {"plain", QStringLiteral("plain")},
        {"收件箱", QString::fromUtf8("收件箱")},
        {"emoji \xF0\x9F\x93\xAE", QString::fromUtf8("emoji \xF0\x9F\x93\xAE")},
        {std::string("nul\0inside", 10), QString::fromUtf8("nul\0inside", 10)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQString(c.utf8), c.text) << c.utf8;
        EXPECT_FALSE(toQString(c.utf8).isNull()) << c.utf8;
        EXPECT_EQ(toStd(c.text), c.utf8);
    }
    EXPECT_EQ(toStd(QString()), "");
    EXPECT_FALSE(toQString(static_cast<const char*>(nullptr)).isNull());
    EXPECT_TRUE(toQString(static_cast<const char*>(nullptr)).isEmpty());
    // Bytes that are not UTF-8 show as the replacement character, not as
    // a silently shortened text.
    EXPECT_EQ(toQString(std::string("a\xFF" "b")), QString::fromUtf8("a\xEF\xBF\xBD" "b"));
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
