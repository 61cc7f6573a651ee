// The extension-field list of a contact in memory: positions kept equal to
// indexes through removals, entries that delete themselves, and the rows
// it loads from and gives back.
#include <gtest/gtest.h>

#include "src/contact/item/contact_exts.h"

namespace {

std::string keysOf(wan::ContactExts& list) {
    std::string out;
    for (int32_t i = 0; i < list.count(); ++i) {
        auto entry = std::static_pointer_cast<wan::ContactExtInfo>(list.item(i));
        out += entry->key() + std::to_string(entry->index()) + " ";
    }
    return out;
}

TEST(ContactExts, RemovingAnEntryReindexesTheLaterOnes) {
    auto list = std::make_shared<wan::ContactExts>();
    auto a = list->Add(1, "a", "1");
    auto b = list->Add(5, "b", "2");
    auto c = list->Add(1, "c", "3");
    EXPECT_EQ(keysOf(*list), "a0 b1 c2 ");
    b->Delete();
    EXPECT_EQ(keysOf(*list), "a0 c1 ");
    c->Delete();
    EXPECT_EQ(keysOf(*list), "a0 ");
    list->Remove(1);  // past the end: nothing
    list->Remove(-1);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(-1), nullptr);
    EXPECT_EQ(list->item(1), nullptr);
    // An entry that outlives its list deletes nothing.
    list.reset();
    a->Delete();
}

TEST(ContactExts, RowsGoInAndComeBackInOrder) {
    auto list = std::make_shared<wan::ContactExts>();
    std::vector<std::shared_ptr<wan::BadKeyValue>> rows;
    for (int i = 0; i < 2; ++i) {
        auto row = std::make_shared<wan::MutableBadKeyValue>();
        row->setFlag(i + 1);
        row->setKey("k" + std::to_string(i));
        row->setValue("v" + std::to_string(i));
        row->setBelongToRID(9);
        rows.push_back(row);
    }
    list->LoadFromBadKeyValues(rows);
    auto back = list->ToBadKeyValues();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1]->flag(), 2);
    EXPECT_EQ(back[1]->key(), "k1");
    EXPECT_EQ(back[1]->value(), "v1");
    EXPECT_EQ(back[1]->belongToRID(), 0u);
    EXPECT_EQ(back[1]->rid(), 0u);
}

}  // namespace
