// A folder's children as the drive store lists them, after each kind of
// change a route or a test makes to the tree: the listing must never answer
// from a view of the tree before the change.
#include "tests/service/drive_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/service/reply.h"

namespace quenrak::testservice {
namespace {

std::vector<std::string> namesBelow(const DriveStore& drive, const DriveStore::Tree& tree, const std::string& id) {
    std::vector<std::string> names;
    for (const auto* item : drive.children(tree, id)) names.push_back(item->name);
    return names;
}

TEST(DriveStoreTest, ChildrenFollowEveryChangeOfTheTree) {
    DriveStore drive;
    auto& tree = drive.tree("ann@example.com", "");
    const std::string docs = drive.add(tree, DriveStore::kRoot, "docs", true);
    const std::string a = drive.add(tree, docs, "a.txt", false, "a");
    EXPECT_EQ(namesBelow(drive, tree, docs), std::vector<std::string>({"a.txt"}));

    // Added after the folder was listed.
    drive.add(tree, docs, "b.txt", false, "b");
    EXPECT_EQ(namesBelow(drive, tree, docs), std::vector<std::string>({"a.txt", "b.txt"}));

    // Moved as the move route does: the keys of both folders move.
    const std::string other = drive.add(tree, DriveStore::kRoot, "other", true);
    EXPECT_TRUE(namesBelow(drive, tree, other).empty());
    drive.touch(tree, docs);
    tree.items.at(a).parentId = other;
    drive.touch(tree, other);
    EXPECT_EQ(namesBelow(drive, tree, docs), std::vector<std::string>({"b.txt"}));
    EXPECT_EQ(namesBelow(drive, tree, other), std::vector<std::string>({"a.txt"}));

    // Removed with what is below it.
    EXPECT_TRUE(drive.remove(tree, other));
    EXPECT_EQ(tree.items.count(a), 0u);
    EXPECT_EQ(namesBelow(drive, tree, DriveStore::kRoot), std::vector<std::string>({"fromshare", "docs"}));

    // Put into the tree directly, as a test may script it.
    tree.items["x9"] = DriveItem{.id = "x9", .parentId = docs, .name = "scripted.txt"};
    EXPECT_EQ(namesBelow(drive, tree, docs), std::vector<std::string>({"b.txt", "scripted.txt"}));
}

TEST(DriveStoreTest, CopiedTreeListsItsOwnItems) {
    DriveStore drive;
    auto& tree = drive.tree("ann@example.com", "");
    const std::string docs = drive.add(tree, DriveStore::kRoot, "docs", true);
    drive.add(tree, docs, "a.txt", false, "a");
    ASSERT_EQ(drive.children(tree, docs).size(), 1u);

    DriveStore::Tree copy = tree;
    const auto listed = drive.children(copy, docs);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed.front(), &copy.items.at(listed.front()->id)) << "an item of the copy, not of the original";
}

// The listing writes each item's text directly: it must be the text of
// the item's JSON value, whatever its names hold.
TEST(DriveStoreTest, ItemTextIsTheTextOfTheItemsValue) {
    DriveStore drive;
    auto& tree = drive.tree("ann@example.com", "");
    const std::string folder = drive.add(tree, DriveStore::kRoot, "dir \"q\"", true);
    const std::vector<std::string> names = {
        "plain.txt",         "quote\"and\\slash", "tab\tline\nbell\x01", "\xe6\xb1\x89\xe5\xad\x97.txt",
        "bad \xff\xfe utf8", "del\x7f",          "",
    };
    for (const auto& name : names) {
        const std::string id = drive.add(tree, folder, name, false, "12345", "c\"reator@example.com");
        tree.items.at(id).shareList = {"a@example.com", name};
        tree.items.at(id).cTime = -5;
    }
    // A sub-folder among the files: its path ends with "/".
    drive.add(tree, folder, "sub \"f\"", true);
    const std::string folderPath = drive.pathOf(tree, folder);
    for (const auto* item : drive.children(tree, folder)) {
        const std::string value = dumpJson(drive.itemInfo(tree, *item));
        std::string text;
        drive.appendItemInfoText(tree, *item, text);
        EXPECT_EQ(text, value) << item->name;
        // The same with the folder's path given, as a listing gives it.
        text.clear();
        drive.appendItemInfoText(tree, *item, text, &folderPath);
        EXPECT_EQ(text, value) << item->name;
    }
    std::string text;
    drive.appendItemInfoText(tree, tree.items.at(folder), text);
    EXPECT_EQ(text, dumpJson(drive.itemInfo(tree, tree.items.at(folder))));
}

}  // namespace
}  // namespace quenrak::testservice
