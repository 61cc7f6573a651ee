#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "driver/model/model_source_delta_impl.h"
#include "driver/serializer/map_serializer.h"
#include "driver/util/avatar_color.h"
#include "driver/util/pinyin.h"
#include "driver/zorvel_gen/pinyin_converter.h"
#include "driver/zorvel_gen/error_codes.h"
#include "driver/zorvel_gen/monitor_names.h"

namespace {

// Records every call as one line.
class RecordingSerializer : public wan::ISerializer {
public:
    void setBool(const std::string& n, bool v) override { add("bool " + n + "=" + std::to_string(v)); }
    void setInt(const std::string& n, int32_t v) override { add("int " + n + "=" + std::to_string(v)); }
    void setLong(const std::string& n, int64_t v) override { add("long " + n + "=" + std::to_string(v)); }
    void setFloat(const std::string& n, float v) override { add("float " + n + "=" + std::to_string(v)); }
    void setCString(const std::string& n, const char* v) override { add("cstring " + n + "=" + v); }
    void setString(const std::string& n, const std::string& v) override { add("string " + n + "=" + v); }
    void setIntList(const std::string& n, const std::vector<int32_t>&) override { add("intlist " + n); }
    void setStringList(const std::string& n, const std::vector<std::string>&) override { add("stringlist " + n); }
    void setObject(const std::string& n, const std::shared_ptr<wan::ISerializable>& v) override {
        add("object " + n + "{" + nested(v) + "}");
    }
    void setObjectList(const std::string& n, const std::vector<std::shared_ptr<wan::ISerializable>>& v) override {
        std::string text = "list " + n + "[";
        for (const auto& item : v) text += "{" + nested(item) + "}";
        add(text + "]");
    }
    void setStringMap(const std::string& n, const std::unordered_map<std::string, std::string>&) override {
        add("map " + n);
    }
    void setMapList(const std::string& n, const std::vector<std::unordered_map<std::string, std::string>>&) override {
        add("maplist " + n);
    }
    void setJson(const std::string& n, const json11::Json&) override { add("json " + n); }

    std::string text() const {
        std::string out;
        for (const auto& line : lines_) out += (out.empty() ? "" : ";") + line;
        return out;
    }

private:
    void add(const std::string& line) { lines_.push_back(line); }
    static std::string nested(const std::shared_ptr<wan::ISerializable>& item) {
        auto inner = std::make_shared<RecordingSerializer>();
        item->serialize(inner);
        return inner->text();
    }
    std::vector<std::string> lines_;
};

TEST(MapSerializerTest, WritesEachJsonKindAsItsSetter) {
    std::string error;
    const auto json = json11::Json::parse(
        R"({"a":"x","b":3.7,"c":true,"d":null,"e":[{"k":"v"},5],"f":{"g":1},"h":12345678901})", error);
    auto out = std::make_shared<RecordingSerializer>();
    wan::MapSerializer(json).serialize(out);
    EXPECT_EQ(out->text(), "string a=x;int b=3;list e[{string k=v}{}];object f{int g=1};int h=-539222987");

    auto strings = std::make_shared<RecordingSerializer>();
    wan::MapSerializer(std::unordered_map<std::string, std::string>{{"only", "pair"}}).serialize(strings);
    EXPECT_EQ(strings->text(), "string only=pair");

    auto array = std::make_shared<RecordingSerializer>();
    wan::MapSerializer(json11::Json::parse("[1,2]", error)).serialize(array);
    EXPECT_EQ(array->text(), "");
}

TEST(AvatarColorTest, NamesHashToAStableColour) {
    const struct {
        std::string name;
        int32_t colour;
    } rows[] = {
        {"", 0x07A9EA},
        {"A", 0x50A5F2},   // h = 97, index 6
        {"a", 0x50A5F2},
        {"ab", 0x59CCCE},  // h = 97 * 31 + 98 = 3105, index 4
        {"\xff", 0xFB7560},  // bytes from 0x80 count negative: h = -1, |h| = 1
    };
    for (const auto& row : rows) EXPECT_EQ(wan::AvatarColorForName(row.name), row.colour) << row.name;
    EXPECT_EQ(wan::AvatarColorForName("Zhang San"), wan::AvatarColorForName("zhang san"));
    // Non-ASCII letters keep their case: É (C3 89) and é (C3 A9) differ.
    EXPECT_NE(wan::AvatarColorForName("\xC3\x89"), wan::AvatarColorForName("\xC3\xA9"));
}

TEST(AvatarColorTest, TheMostNegativeHashUsesIndexTwo) {
    // A name whose hash wraps to exactly -2^31: with characters 'a' + d
    // (d from 0 to 30, none of them upper case), the hash of L characters is
    // 97 * (31^L - 1) / 30 plus the base-31 number of the digits d, so a
    // target 2^31 + k * 2^32 in that range gives the digits directly.
    std::string name;
    for (int length = 1; length <= 8 && name.empty(); ++length) {
        uint64_t power = 1;
        for (int i = 0; i < length; ++i) power *= 31;
        const uint64_t base = 97 * ((power - 1) / 30);
        for (uint64_t k = 0; k < 64 && name.empty(); ++k) {
            const uint64_t target = (uint64_t{1} << 31) + k * (uint64_t{1} << 32);
            if (target < base || target - base >= power) continue;
            uint64_t rest = target - base;
            std::string digits(static_cast<size_t>(length), 'a');
            for (int i = length - 1; i >= 0; --i, rest /= 31) digits[static_cast<size_t>(i)] = char(97 + rest % 31);
            name = digits;
        }
    }
    ASSERT_FALSE(name.empty());
    uint32_t h = 0;
    for (char c : name) h = h * 31u + static_cast<uint32_t>(static_cast<signed char>(c));
    ASSERT_EQ(h, 0x80000000u) << name;
    EXPECT_EQ(wan::AvatarColorForName(name), 0xFFB500);
}

TEST(PinyinTest, ConvertsUtf8Text) {
    EXPECT_EQ(wan::PinyinOfString("张三"), "ZhangSan");
    EXPECT_EQ(wan::JianpinOfString("张三"), "ZS");
    EXPECT_EQ(zorvel_gen::PinyinConverter::pinyin("Li 阿"), "Li A");
    EXPECT_EQ(zorvel_gen::PinyinConverter::jianpin(""), "");
    EXPECT_EQ(wan::PinyinOfString("\xff\xfe"), wan::PinyinOfString("\xef\xbf\xbd\xef\xbf\xbd"));
}

TEST(ModelSourceDeltaTest, CopiesTheListModelsChange) {
    IndexPathDelta change;
    change.updated = {makeACDIP(0, 1)};
    change.removed = {makeACDIP(1, 2), makeACDIP(1, 3)};
    change.insertedSections = {4};
    wan::ModelSourceDeltaImpl delta(change, 7);
    EXPECT_EQ(delta.updates(), (std::vector<int64_t>{1}));
    EXPECT_EQ(delta.deletes(), (std::vector<int64_t>{(int64_t{1} << 32) | 2, (int64_t{1} << 32) | 3}));
    EXPECT_TRUE(delta.inserts().empty());
    EXPECT_TRUE(delta.sectionDeletes().empty());
    EXPECT_EQ(delta.sectionInserts(), (std::vector<int32_t>{4}));
    EXPECT_EQ(delta.willInsertPredicateSize(), 7);
}

TEST(ConstantHoldersTest, CodesAndNamesAreUniqueAndInDeclarationOrder) {
    auto unique = [](const auto& values) {
        std::set<std::decay_t<decltype(values[0])>> seen(std::begin(values), std::end(values));
        return seen.size() == std::size(values);
    };
    EXPECT_EQ(std::size(zorvel_gen::AuthErrorCode::kAllCodes), 36u);
    EXPECT_EQ(std::size(zorvel_gen::BizCommonErrorCode::kAllCodes), 63u);
    EXPECT_EQ(std::size(zorvel_gen::CommonErrorCode::kAllCodes), 26u);
    EXPECT_TRUE(unique(zorvel_gen::AuthErrorCode::kAllCodes));
    EXPECT_TRUE(unique(zorvel_gen::BizCommonErrorCode::kAllCodes));
    EXPECT_TRUE(unique(zorvel_gen::CommonErrorCode::kAllCodes));
    EXPECT_EQ(zorvel_gen::AuthErrorCode::kAllCodes[0], 0);
    EXPECT_EQ(zorvel_gen::BizCommonErrorCode::kAllCodes[0], 0);
    EXPECT_EQ(zorvel_gen::CommonErrorCode::kAllCodes[0], 0);
    EXPECT_EQ(zorvel_gen::AuthErrorCode::kAllCodes[35], 100142);
    EXPECT_EQ(zorvel_gen::BizCommonErrorCode::kAllCodes[62], 401);

    EXPECT_EQ(std::size(zorvel_gen::MonitorDimension::kAllNames), 8u);
    EXPECT_EQ(std::size(zorvel_gen::MonitorMeasure::kAllNames), 7u);
    EXPECT_EQ(std::size(zorvel_gen::MonitorPoint::kAllNames), 39u);
    std::set<std::string> points(std::begin(zorvel_gen::MonitorPoint::kAllNames),
                                 std::end(zorvel_gen::MonitorPoint::kAllNames));
    EXPECT_EQ(points.size(), 39u);
    EXPECT_EQ(std::string(zorvel_gen::MonitorMeasure::kDBSize), zorvel_gen::MonitorDimension::kDBSize);
    EXPECT_EQ(std::string(zorvel_gen::MonitorMeasure::kFreeDisk), zorvel_gen::MonitorDimension::kFreeDisk);
}

}  // namespace
