// The sidebar's group and in-group sort key of each kind of row: a group
// digit, then a 9-character order (a tag's value right-aligned with '0's,
// the others' numbers zero-padded), so that keys compare as text.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "folder.h"
#include "presenters/folder_list/folder_list_presenter.h"
#include "tag.h"

namespace {

using wan::FolderListPresenter;

acd::ACDVariant item(std::shared_ptr<acd::IACDKV> row, const char* kind) {
    row->setAttachedValue(acd::ACDVariant(kind));
    return acd::ACDVariant(std::move(row));
}

acd::ACDVariant folder(const char* kind, bool pop, int32_t calculatedOrder, int64_t orderAtFavorite) {
    auto row = std::make_shared<wan::MutableFolder>();
    row->setPop(pop);
    row->setCalculatedOrder(calculatedOrder);
    row->setOrderAtFavorite(orderAtFavorite);
    return item(row, kind);
}

acd::ACDVariant tag(const char* kind, const std::string& value, int64_t orderAtFavorite) {
    auto row = std::make_shared<wan::MutableTag>();
    row->setTagValue(value);
    row->setOrderAtFavorite(orderAtFavorite);
    return item(row, kind);
}

TEST(FolderListSortKeys, EachKindHasItsGroupAndAKeyOfGroupDigitAndNineCharacters) {
    struct Case {
        const char* name;
        acd::ACDVariant row;
        int32_t group;
        std::string key;
    };
    const Case cases[] = {
        {"favourite folder", folder("FavoriteFolder", false, 0, 3), 0, "0000000003"},
        {"favourite tag", tag("FavoriteTag", "7", 12), 0, "0000000012"},
        {"folder", folder("Folder", false, 42, 0), 1, "1000000042"},
        {"folder of another mailbox", folder("Folder", true, 5, 0), 3, "3000000005"},
        {"tag", tag("Tag", "15", 0), 2, "200000015"},
        {"tag of eight characters", tag("Tag", "12345678", 0), 2, "212345678"},
        {"long tag value joined as it is", tag("Tag", "123456789", 0), 2, "2123456789"},
        {"unknown kind", folder("Other", false, 1, 1), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FolderListPresenter::GroupOf(c.row), c.group);
        EXPECT_EQ(FolderListPresenter::SortKeyOf(c.row), c.key);
    }
    // Text order is numeric order within a group.
    EXPECT_LT(FolderListPresenter::SortKeyOf(tag("Tag", "9", 0)), FolderListPresenter::SortKeyOf(tag("Tag", "15", 0)));
    EXPECT_LT(FolderListPresenter::SortKeyOf(folder("Folder", false, 9, 0)),
              FolderListPresenter::SortKeyOf(folder("Folder", false, 10, 0)));
}

}  // namespace
