/*
 * Pins down how ACDVariant compares, converts, prints and shares the value it holds. Tables of
 * cases cover comparison and the accessors, and separate tests cover object identity, key lookup,
 * sharing and lifetime. Kinds order as null, number, boolean, string, object, and the value
 * matters only within one kind. An accessor asked for another kind answers an empty default
 * instead of converting.
 */
#include "acd/values/acd_variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "acd/values/acd_value.h"
#include "acd/values/iacd_kv.h"

namespace acd {
namespace {

// A minimal row object: it answers "name" and gives null for other keys, so a test can tell the
// row's own answer from one made by the variant.
class Row : public IACDKV {
public:
    explicit Row(std::string name) : name_(std::move(name)) {}
    ACDVariant valueForKey(const std::string& key) const override {
        if (key == "name") return name_;
        return ACDVariant();
    }
    std::string className() const override { return "Row"; }

private:
    std::string name_;
};

// Goes through the stream operator, so the expectations also fix the printed form of each kind.
std::string printed(const ACDVariant& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// The table relies on implicit construction from C++ literals. A string literal has to reach a
// string constructor, since plain overload rules would otherwise turn the pointer into a boolean.
struct CompareCase {
    const char* what;
    ACDVariant a;
    ACDVariant b;
    int expected;  // compare(a, b)
};

TEST(ACDVariantTest, CompareFollowsKindOrderThenValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // "10" sorts before "9" because strings compare byte by byte, 0x31 against 0x39. Byte 0xff has
    // to count as 255 and follow "a" (97); as a signed char it would be -1 and come first. A NaN
    // yields 1 whichever side it is on.
    const std::vector<CompareCase> cases = {
        {"int 3 == long 3", int32_t{3}, int64_t{3}, 0},
        {"int 3 == double 3.0", int32_t{3}, 3.0, 0},
        {"long 3 == double 3.0", int64_t{3}, 3.0, 0},
        {"long 3 < double 3.5", int64_t{3}, 3.5, -1},
        {"double 3.5 > int 3", 3.5, int32_t{3}, 1},
        {"negative before positive", int32_t{-1}, uint64_t{1}, -1},
        {"int 1 < true (number before boolean)", int32_t{1}, true, -1},
        {"true > int 1", true, int32_t{1}, 1},
        {"false < true", false, true, -1},
        {"true == true", true, true, 0},
        {"null < int", ACDVariant(), int32_t{-100}, -1},
        {"null < false", ACDVariant(), false, -1},
        {"null < empty string", ACDVariant(), "", -1},
        {"null < null object", ACDVariant(), std::shared_ptr<IACDKV>(), -1},
        {"null == null", ACDVariant(), ACDVariant::nullValue(), 0},
        {"\"10\" < \"9\"", "10", "9", -1},
        {"\"ab\" < \"abc\"", "ab", std::string("abc"), -1},
        {"bytes are unsigned", "a", "\xff", -1},
        {"equal strings", std::string("x"), "x", 0},
        {"true < string", true, "", -1},
        {"string < object", "zzz", std::shared_ptr<IACDKV>(), -1},
        {"NaN vs number", nan, 1.0, 1},
        {"number vs NaN", 1.0, nan, 1},
        {"NaN vs NaN", nan, nan, 1},
        {"NaN vs int", int32_t{0}, nan, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expected) << c.what;
        EXPECT_EQ(c.a == c.b, c.expected == 0) << c.what;
        // The order is the same whichever way round it is asked, except that
        // a NaN is unordered against everything.
        const bool has_nan = (c.a.type() == ACDVariant::Number && std::isnan(c.a.doubleValue())) ||
                             (c.b.type() == ACDVariant::Number && std::isnan(c.b.doubleValue()));
        EXPECT_EQ(c.a < c.b, c.expected == -1) << c.what;
        // For 3.5 against 3 the result is 1, so the reversed test must be true. For NaN against
        // 1.0 it is also 1, yet neither side is less than the other.
        EXPECT_EQ(c.b < c.a, !has_nan && c.expected == 1) << c.what;
    }
}

TEST(ACDVariantTest, ObjectsCompareByIdentity) {
    // Equal names on two separate rows show that contents play no part in the comparison.
    auto first = std::make_shared<Row>("same");
    auto second = std::make_shared<Row>("same");
    ACDVariant a(std::static_pointer_cast<IACDKV>(first));
    ACDVariant b(std::static_pointer_cast<IACDKV>(second));
    EXPECT_FALSE(a == b);
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    EXPECT_EQ(a < b, std::less<const void*>()(first.get(), second.get()));
    EXPECT_EQ(b < a, std::less<const void*>()(second.get(), first.get()));
    // A second variant around the same row is equal, so identity belongs to the row and not to the
    // variant holding it.
    EXPECT_EQ(a.compare(ACDVariant(std::static_pointer_cast<IACDKV>(first))), 0);
}

struct AccessorCase {
    const char* what;
    ACDVariant value;
    ACDVariant::Type type;
    double as_double;
    int32_t as_int;
    int64_t as_long;
    bool as_bool;
    std::string as_string;
    std::string as_printed;
};

TEST(ACDVariantTest, AccessorsNeverConvertBetweenKinds) {
    // Integers narrow to their low 32 bits: 2^32 + 5 becomes 5. Doubles drop their fraction toward
    // zero, so -2.9 becomes -2, and out of range they stop at the nearest limit, where a plain C++
    // cast would be undefined. True is no number: it reads as 0 although it prints as 1.
    const std::vector<AccessorCase> cases = {
        {"null", ACDVariant(), ACDVariant::Null, 0.0, 0, 0, false, "", "(null)"},
        {"true", true, ACDVariant::Boolean, 0.0, 0, 0, true, "", "1"},
        {"false", false, ACDVariant::Boolean, 0.0, 0, 0, false, "", "0"},
        {"int 1", int32_t{1}, ACDVariant::Number, 1.0, 1, 1, false, "", "1"},
        {"int -7", int32_t{-7}, ACDVariant::Number, -7.0, -7, -7, false, "", "-7"},
        {"long 2^32+5", int64_t{(int64_t{1} << 32) + 5}, ACDVariant::Number, 4294967301.0, 5,
         (int64_t{1} << 32) + 5, false, "", "4294967301"},
        {"unsigned max keeps its bits", std::numeric_limits<uint64_t>::max(), ACDVariant::Number, -1.0, -1, -1,
         false, "", "-1"},
        {"double 2.9", 2.9, ACDVariant::Number, 2.9, 2, 2, false, "", "2.9"},
        {"double -2.9", -2.9, ACDVariant::Number, -2.9, -2, -2, false, "", "-2.9"},
        {"double far above int range", 1e30, ACDVariant::Number, 1e30, std::numeric_limits<int32_t>::max(),
         std::numeric_limits<int64_t>::max(), false, "", "1e+30"},
        {"double far below", -1e30, ACDVariant::Number, -1e30, std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int64_t>::min(), false, "", "-1e+30"},
        {"string \"12\" is not parsed", "12", ACDVariant::String, 0.0, 0, 0, false, "12", "12"},
        {"string \"true\"", "true", ACDVariant::String, 0.0, 0, 0, false, "true", "true"},
        {"null object", std::shared_ptr<IACDKV>(), ACDVariant::KVObject, 0.0, 0, 0, false, "", "(object)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.what;
        EXPECT_EQ(c.value.doubleValue(), c.as_double) << c.what;
        EXPECT_EQ(c.value.intValue(), c.as_int) << c.what;
        EXPECT_EQ(c.value.longLongValue(), c.as_long) << c.what;
        EXPECT_EQ(c.value.boolValue(), c.as_bool) << c.what;
        EXPECT_EQ(c.value.stringValue(), c.as_string) << c.what;
        EXPECT_EQ(printed(c.value), c.as_printed) << c.what;
        if (c.type != ACDVariant::KVObject) {
            EXPECT_EQ(c.value.objectValue(), nullptr) << c.what;
        }
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN has no nearest integer, so the integer accessors answer 0 for it.
    EXPECT_EQ(ACDVariant(nan).intValue(), 0);
    EXPECT_EQ(ACDVariant(nan).longLongValue(), 0);
    EXPECT_EQ(ACDVariant(static_cast<const char*>(nullptr)).stringValue(), "");
}

TEST(ACDVariantTest, ValueForKey) {
    auto row = std::make_shared<Row>("Ada");
    const ACDVariant object(std::static_pointer_cast<IACDKV>(row));
    // Braces are needed: with parentheses this line would declare a function.
    const ACDVariant null_object{std::shared_ptr<IACDKV>()};
    const ACDVariant number(int64_t{42});

    // "self" hands back the same shared value, not an equal copy.
    EXPECT_EQ(number.valueForKey("self").valueObject(), number.valueObject());
    // A value that is not an object answers other keys with the number 0, not with null. Null
    // itself does so too.
    EXPECT_EQ(number.valueForKey("name").type(), ACDVariant::Number);
    EXPECT_EQ(number.valueForKey("name").intValue(), 0);
    // The key must match as a whole; starting with "self" is not enough.
    EXPECT_EQ(ACDVariant("text").valueForKey("selfish").intValue(), 0);
    EXPECT_EQ(ACDVariant().valueForKey("x").type(), ACDVariant::Number);

    EXPECT_EQ(object.valueForKey("name").stringValue(), "Ada");
    EXPECT_EQ(object.valueForKey("unknown").type(), ACDVariant::Null);
    // Row has no "self" key and would answer null, so the variant resolves this key before asking
    // the row.
    EXPECT_TRUE(object.valueForKey("self") == object);

    EXPECT_EQ(null_object.valueForKey("name").type(), ACDVariant::Null);
    EXPECT_EQ(null_object.valueForKey("self").type(), ACDVariant::KVObject);
}

TEST(ACDVariantTest, SharedValuesAreNotReallocated) {
    // Both temporaries live until the comparison ends, so equal addresses mean one shared value
    // and not reused memory.
    EXPECT_EQ(ACDVariant().valueObject(), ACDVariant::nullValue().valueObject());
    EXPECT_EQ(ACDVariant(true).valueObject(), ACDVariant(true).valueObject());
    EXPECT_EQ(ACDVariant(false).valueObject(), ACDVariant(false).valueObject());
    EXPECT_NE(ACDVariant(true).valueObject(), ACDVariant(false).valueObject());
    // The empty string and empty object that other kinds answer are shared too.
    EXPECT_EQ(&ACDVariant(int32_t{1}).stringValue(), &ACDVariant().stringValue());
    EXPECT_EQ(&ACDVariant(1.5).objectValue(), &ACDVariant(true).objectValue());

    ACDVariant a("shared");
    ACDVariant b = a;
    EXPECT_EQ(a.valueObject(), b.valueObject());
    // Assignment gives b a new value and leaves the one it shared with a untouched.
    b = int32_t{3};
    EXPECT_EQ(a.stringValue(), "shared");
}

TEST(ACDVariantTest, ObjectKeepsItsRowAliveAndAttachedValueRoundTrips) {
    std::weak_ptr<Row> weak;
    ACDVariant held;
    {
        auto row = std::make_shared<Row>("kept");
        weak = row;
        held = ACDVariant(std::static_pointer_cast<IACDKV>(row));
    }
    ASSERT_FALSE(weak.expired());
    // This lock is a second owner, so the row expires only after both held and row let go.
    auto row = weak.lock();
    EXPECT_EQ(row->attachedValue().type(), ACDVariant::Null);
    row->setAttachedValue(int32_t{9});
    EXPECT_EQ(held.objectValue()->attachedValue().intValue(), 9);
    held = ACDVariant();
    row.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(ACDVariantTest, OrderedSetOfMixedKinds) {
    // Eight values go in and seven come out, because 2.0 equals the earlier 2 and is not inserted.
    std::set<ACDVariant> values = {"b", int32_t{2}, true, ACDVariant(), 2.0, "a", int64_t{1}, false};
    std::vector<std::string> seen;
    for (const auto& v : values) seen.push_back(printed(v));
    // 2 and 2.0 are one key; kinds sort null, numbers, booleans, strings.
    EXPECT_EQ(seen, (std::vector<std::string>{"(null)", "1", "2", "0", "1", "a", "b"}));
}

}  // namespace
}  // namespace acd
