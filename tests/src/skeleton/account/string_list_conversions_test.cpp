// Lists of strings between repeated fields, JSON arrays and containers: order
// and duplicates where the target keeps them, "" for elements that are not
// text, nothing for values that are not arrays, and appending never clears.
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "src/skeleton/account/string_set.h"

namespace {

using Strings = std::vector<std::string>;
using Set = std::unordered_set<std::string>;

TEST(StringListConversions, JsonArraysReadAsVectorsAndSets) {
    struct Case {
        json11::Json value;
        Strings vector;
        Set set;
    };
    const std::vector<Case> cases = {
        {json11::Json::array{"b", "a", "b"}, {"b", "a", "b"}, {"a", "b"}},
        {json11::Json::array{"x", 3, nullptr, json11::Json::array{"y"}, "z"}, {"x", "", "", "", "z"}, {"x", "", "z"}},
        {json11::Json::array{}, {}, {}},
        {json11::Json("not an array"), {}, {}},
        {json11::Json::object{{"a", "b"}}, {}, {}},
        {json11::Json(), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wan::JsonArrayToStringVector(c.value), c.vector) << c.value.dump();
        EXPECT_EQ(wan::JsonArrayToStringSet(c.value), c.set) << c.value.dump();
    }
}

TEST(StringListConversions, RepeatedFieldsKeepOrderAndAppendWithoutClearing) {
    google::protobuf::RepeatedPtrField<std::string> field;
    *field.Add() = "kept";
    wan::StringVectorToRepeatedField(&field, {"b", "a", "b"});
    EXPECT_EQ(wan::RepeatedFieldToStringVector(field), (Strings{"kept", "b", "a", "b"}));

    wan::StringSetToRepeatedField(&field, {"c", "d"});
    const Strings all = wan::RepeatedFieldToStringVector(field);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(Set(all.begin() + 4, all.end()), (Set{"c", "d"}));
    EXPECT_EQ(wan::StringSetFromRepeatedField(field), (Set{"kept", "a", "b", "c", "d"}));
}

}  // namespace
