// The sidebar's directory tree over the live lists of a signed-in account:
// its sections, which folders and tags it lists, the group entries and the
// expansion of folders with sub-folders at several depths.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/service/mail_service.h"
#include "src/mail/tree/mail_directory_tree.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using quenrak::test::runMainUntil;

class DelegateLog final : public zorvel_gen::ModelSourceDelegate {
public:
    void modelWillChange() override { ++willChange; }
    void modelDidChange() override { ++didChange; }
    void modelWillChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { ++willDelta; }
    void modelDidChangeWithDelta(const std::shared_ptr<zorvel_gen::ModelSourceDelta>&) override { ++didDelta; }
    void modelDidReset(int32_t count) override { resets.push_back(count); }
    int willChange = 0;
    int didChange = 0;
    int willDelta = 0;
    int didDelta = 0;
    std::vector<int32_t> resets;
};

class MailDirectoryTreeTest : public ::testing::Test {
protected:
    MailDirectoryTreeTest() {
        saved_ = wan::MailKitSeams::Get();
        wan::MailDirectoryTreeImpl::Install();
        user_ = world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
        service_ = std::dynamic_pointer_cast<wan::MailService>(zorvel_gen::MailService::GetInstance(user_));
    }
    ~MailDirectoryTreeTest() override { wan::MailKitSeams::Set(saved_); }

    // The tree of the account's service, once its four lists have loaded.
    std::shared_ptr<wan::MailDirectoryTreeImpl> tree() {
        auto tree = std::dynamic_pointer_cast<wan::MailDirectoryTreeImpl>(service_->GetDirectoryTree());
        EXPECT_NE(tree, nullptr);
        if (!tree) return nullptr;
        tree->set_delegate(log_);
        settle();
        return tree;
    }

    // Lets every list read on its queue and deliver on "main", twice over
    // (a delivery may ask for another read).
    void settle() {
        quenrak::test::flushWrites(world.database);
        for (int i = 0; i < 3; ++i) {
            service_->GetMailFolderModel()->engine()->readConnection()->queue()->DispatchSync([] {});
            service_->GetTagSQLModel()->engine()->readConnection()->queue()->DispatchSync([] {});
            service_->GetMailFavoriteFolderModel()->engine()->readConnection()->queue()->DispatchSync([] {});
            service_->GetFavoriteTagModel()->engine()->readConnection()->queue()->DispatchSync([] {});
            quenrak::test::drainMain();
        }
    }

    // The shown folders' ids and tags' values, in entry order ("#n" for a
    // group entry of group n).
    static std::vector<std::string> shown(const std::shared_ptr<wan::MailDirectoryTreeImpl>& tree) {
        std::vector<std::string> out;
        for (const auto& entry : tree->entries()) {
            if (entry->is_group()) {
                out.push_back("#" + std::to_string(entry->group_value()));
            } else if (entry->is_folder()) {
                out.push_back(entry->folder()->folder_id());
            } else {
                out.push_back(entry->tag()->tagId());
            }
        }
        return out;
    }
    static bool shows(const std::shared_ptr<wan::MailDirectoryTreeImpl>& tree, const std::string& id) {
        const auto all = shown(tree);
        return std::find(all.begin(), all.end(), id) != all.end();
    }
    static std::shared_ptr<zorvel_gen::MailDirectoryEntry> entryOf(
        const std::shared_ptr<wan::MailDirectoryTreeImpl>& tree, const std::string& folderId) {
        for (const auto& entry : tree->entries()) {
            if (entry->is_folder() && entry->folder()->folder_id() == folderId) return entry;
        }
        return nullptr;
    }
    void toggle(const std::shared_ptr<wan::MailDirectoryTreeImpl>& tree, const std::string& folderId) {
        auto entry = entryOf(tree, folderId);
        ASSERT_NE(entry, nullptr) << folderId;
        entry->ToggleExpand();
        settle();
    }

    MailWorld world;
    wan::MailKitSeams saved_;
    std::shared_ptr<wan::User> user_;
    std::shared_ptr<wan::MailService> service_;
    std::shared_ptr<DelegateLog> log_ = std::make_shared<DelegateLog>();
};

TEST_F(MailDirectoryTreeTest, ExpandingATopFolderShowsEveryDepthAndCollapsingHidesThemAll) {
    // A top-level folder with a child that has a child of its own.
    world.exec(
        "INSERT INTO Folder (rid, folderID, type, name, level, parentID, hasChildFolder, calculatedOrder, spaceRID) "
        "VALUES (301, 'A', 8, 'A', 0, '', 1, 10, 0), (302, 'A1', 8, 'A1', 1, 'A', 1, 11, 0), "
        "(303, 'A1a', 8, 'A1a', 2, 'A1', 0, 12, 0)");
    auto tree = this->tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(service_->GetDirectoryTree(), tree);
    ASSERT_TRUE(shows(tree, "A"));
    EXPECT_FALSE(shows(tree, "A1"));
    EXPECT_FALSE(shows(tree, "A1a"));
    auto top = entryOf(tree, "A");
    EXPECT_TRUE(top->can_expand());
    EXPECT_FALSE(top->is_expand());

    toggle(tree, "A");
    EXPECT_TRUE(top->is_expand());
    EXPECT_TRUE(shows(tree, "A1"));
    EXPECT_TRUE(shows(tree, "A1a"));
    // The rebuilt entry of the top-level folder still shows it expanded; the
    // leaf cannot expand, and toggling it changes nothing.
    EXPECT_TRUE(entryOf(tree, "A")->is_expand());
    auto leaf = entryOf(tree, "A1a");
    EXPECT_FALSE(leaf->can_expand());
    leaf->ToggleExpand();
    EXPECT_FALSE(leaf->is_expand());
    EXPECT_GT(log_->didChange + static_cast<int>(log_->resets.size()), 0);

    // The child expanded on its own, then the top collapsed: both go.
    toggle(tree, "A1");
    toggle(tree, "A");
    EXPECT_TRUE(shows(tree, "A"));
    EXPECT_FALSE(shows(tree, "A1"));
    EXPECT_FALSE(shows(tree, "A1a"));
    EXPECT_FALSE(entryOf(tree, "A")->is_expand());

    // Expanded again, the state survives a change of the rows.
    toggle(tree, "A");
    world.exec("UPDATE Folder SET name = 'A renamed' WHERE folderID = 'A'");
    settle();
    EXPECT_TRUE(entryOf(tree, "A")->is_expand());
    EXPECT_TRUE(shows(tree, "A1a"));
}

TEST_F(MailDirectoryTreeTest, EmptySectionsOfFavouritesAndFoldersStay) {
    world.exec("DELETE FROM Folder; DELETE FROM Tag");
    auto tree = this->tree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->groups(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(tree->group_value(0), 0);
    EXPECT_EQ(tree->group_value(1), 1);
    EXPECT_TRUE(tree->entries().empty());
    EXPECT_EQ(tree->entry_at_index(0, 0), nullptr);

    // With group entries, each section gets its header (at the next rebuild).
    tree->set_group_as_entry(true);
    world.exec("INSERT INTO Folder (rid, folderID, type, name, level, calculatedOrder, spaceRID) VALUES "
               "(401, 'P', 8, 'P', 0, 1, 0)");
    settle();
    // On a loaded machine the folder list's delivery can come after the
    // rounds of `settle`.
    runMainUntil([&] { return shown(tree).size() == 3; });
    EXPECT_EQ(shown(tree), (std::vector<std::string>{"#0", "#1", "P"}));
    EXPECT_EQ(tree->groups(), (std::vector<int32_t>{0, 1}));
    ASSERT_NE(tree->entry_at_index(1, 0), nullptr);
    EXPECT_EQ(tree->entry_at_index(1, 0)->folder()->folder_id(), "P");
}

TEST_F(MailDirectoryTreeTest, ListsTagsOfTypeZeroAndOnlyTheOutboxAndUnreadLocalFolders) {
    world.exec(
        "INSERT INTO Tag (rid, tagName, tagValue, tagType) VALUES (501, 'work', '31', 0), (502, 'system', '32', 1);"
        "INSERT INTO Folder (rid, folderID, type, name, level, isLocalFolder, calculatedOrder, spaceRID, "
        "isFavorited) VALUES (601, 'L7', 7, 'Outbox', 0, 1, 90, 0, 0), (602, 'L11', 11, 'Unread', 0, 1, 91, 0, 1), "
        "(603, 'L9', 9, 'Composing', 0, 1, 92, 0, 1)");
    auto tree = this->tree();
    ASSERT_NE(tree, nullptr);
    const auto all = shown(tree);
    // (All unread mails reach the tree as a favourite only: the folder list
    // leaves type 11 out.)
    EXPECT_TRUE(shows(tree, "31"));
    EXPECT_FALSE(shows(tree, "32"));
    EXPECT_TRUE(shows(tree, "L7"));
    EXPECT_TRUE(shows(tree, "L11"));
    EXPECT_FALSE(shows(tree, "L9"));
    // The inbox and the red flag lead (favourites), the user tag comes last.
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "31");
    const auto groups = tree->groups();
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(tree->group_value(static_cast<int32_t>(groups.size()) - 1), 3);

    // Out-of-range look-ups answer nothing, also a row past its section's
    // end that would land in the next section.
    EXPECT_EQ(tree->entry_at_index(static_cast<int32_t>(groups.size()), 0), nullptr);
    EXPECT_EQ(tree->entry_at_index(0, groups[0]), nullptr);
    EXPECT_EQ(tree->entry_at_index(-1, 0), nullptr);
    EXPECT_NE(tree->entry_at_index(0, groups[0] - 1), nullptr);
}

}  // namespace
