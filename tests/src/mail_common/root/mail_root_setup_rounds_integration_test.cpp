// What a set-up asks of the service while it waits for the profile: the
// folder-list syncs its own writes would otherwise start one after the
// other, the profile syncs each profile notice's folder write would start
// again, a profile sync whose answer was dropped, and the profile row lost
// behind its folder's sync point, which no sync from that point brings back.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;
namespace faults = quenrak::testservice::faults;
using namespace std::chrono_literals;

// Writes a folder row whenever a folder-list sync ends, as the mail module's
// refresh of the favourite marks does: every such sync then brings a look.
class MarkingListener final : public wan::IFolderListener {
public:
    explicit MarkingListener(std::shared_ptr<gem::Context> database) : database_(std::move(database)) {}
    void OnFoldersSyncBegin(const std::shared_ptr<wan::Account>&) override {}
    void OnFoldersSyncComplete(const std::shared_ptr<wan::Account>&) override {
        database_->executeReadWrite2([](const std::shared_ptr<gem::ReadWriteConnection>& c, gem::TransactionCompletion&) {
            sqlite3_exec(c->handle(), "UPDATE Folder SET orderAtFavorite = orderAtFavorite + 1 WHERE type = 0", nullptr,
                         nullptr, nullptr);
        });
    }
    void OnFoldersLoaded(const std::shared_ptr<wan::Account>&, const std::vector<std::shared_ptr<wan::Folder>>&) override {}

private:
    const std::shared_ptr<gem::Context> database_;
};

// Waits until the folder-list syncs set-up started have ended (a `Sync`
// answers once the running one has).
void settle(const std::shared_ptr<wan::MailRoot>& root) {
    Answers synced;
    root->Sync(synced.make());
    ASSERT_TRUE(runMainUntil([&] { return synced.count() > 0; }));
    drainMain();
}

std::string folderKey(const json& request) {
    const auto& folders = request["folders"];
    return folders.is_array() && !folders.empty() ? folders[0].value("syncKey", std::string()) : "<no folder>";
}

TEST(MailRootSetupRounds, AUsableFolderListIsSyncedOnceMoreWhileTheProfileIsOnItsWay) {
    RootWorld world;
    auto root = world.mailRoot();
    auto marks = std::make_shared<MarkingListener>(world.database);
    root->AddFolderListener(marks);
    // The profile takes a while.
    world.service().script("api", "v1/items/sync", faults::delay(1500ms));

    const auto heard = world.setup();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 0);
    EXPECT_TRUE(root->setupComplete());
    EXPECT_EQ(world.count("AccountProfile"), 1);
    // The list from nothing, and at most once more meanwhile: not a round
    // for every look its own marks brought.
    EXPECT_LE(world.folderListKeys().size(), 2u);
    EXPECT_EQ(world.itemSyncRequests().size(), 1u);
    EXPECT_TRUE(wan::Platform::GetInstance()->push()->started(kEmail));
}

TEST(MailRootSetupRounds, AProfileNoticeThatFoundNoneIsNotFollowedByAProfileSyncAtEveryLook) {
    MailboxSeed seed;  // the profile folder holds no item
    RootWorld world(seed);
    auto root = world.mailRoot();
    auto marks = std::make_shared<MarkingListener>(world.database);
    root->AddFolderListener(marks);

    EXPECT_EQ(world.setup().at(0).code, 0);
    // Each profile sync writes its folder's row, and the marks keep coming.
    runMainUntil([] { return false; }, 2s);
    EXPECT_FALSE(root->setupComplete());
    EXPECT_TRUE(root->setupRunning());
    EXPECT_EQ(world.itemSyncRequests().size(), 1u);
    EXPECT_LE(world.folderListKeys().size(), 2u);
}

TEST(MailRootSetupRounds, AProfileLostBehindItsFoldersSyncPointIsSyncedAgainFromNothingAndSetUpEnds) {
    RootWorld world;
    ASSERT_EQ(world.setup().at(0).code, 0);
    settle(world.mailRoot());
    // The row goes, the profile folder keeps its point: every sync from
    // there answers nothing new.
    world.exec("DELETE FROM AccountProfile");
    ASSERT_NE(world.value("SELECT syncKey FROM Folder WHERE type = " + std::to_string(wan::kLocalFolderProfile)), "");
    world.relogin();
    auto root = world.mailRoot();
    ASSERT_TRUE(root);
    auto listener = std::make_shared<RecordingListener>();
    root->AddFolderListener(listener);
    const size_t before = world.itemSyncRequests().size();

    Answers answers;
    root->Setup(answers.make());
    ASSERT_TRUE(runMainUntil([&] { return root->setupComplete(); }, 10s));
    drainMain();
    EXPECT_EQ(world.count("AccountProfile"), 1);
    EXPECT_EQ(listener->count("loaded"), 1u);
    // From the stored point, then once from nothing.
    const auto items = world.itemSyncRequests();
    ASSERT_EQ(items.size(), before + 2);
    EXPECT_NE(folderKey(items[before]), "");
    EXPECT_EQ(folderKey(items[before + 1]), "");
    EXPECT_EQ(answers.count(), 1u);
}

TEST(MailRootSetupRounds, AProfileSyncOvertakenByAnotherSyncOfItsFolderIsAskedAgainAndSetUpEnds) {
    RootWorld world;
    auto root = world.mailRoot();
    // The profile sync waits at the service while another sync of the
    // folder (the contacts page syncs it too) moves its point on: the answer
    // no longer fits and is dropped.
    world.service().script("api", "v1/items/sync", faults::stall());
    Answers answers;
    root->Setup(answers.make());
    ASSERT_TRUE(runMainUntil([&] { return world.itemSyncRequests().size() == 1; }));
    const std::string moved = world.items([](quenrak::testservice::ItemStore& s) {
        return s.currentKey(kEmail, MailboxSeed::kProfileFolderId);
    });
    world.exec("UPDATE Folder SET syncKey = '" + moved + "' WHERE type = " + std::to_string(wan::kLocalFolderProfile));
    world.service().releaseStalled();

    ASSERT_TRUE(runMainUntil([&] { return root->setupComplete(); }, 10s));
    drainMain();
    EXPECT_EQ(world.count("AccountProfile"), 1);
    EXPECT_TRUE(wan::Platform::GetInstance()->push()->started(kEmail));
    // The dropped one; a while later one from the moved point, which brings
    // nothing new; then one from nothing.
    const auto items = world.itemSyncRequests();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(folderKey(items[0]), "");
    EXPECT_EQ(folderKey(items[1]), moved);
    EXPECT_EQ(folderKey(items[2]), "");
    EXPECT_EQ(answers.count(), 1u);
}

}  // namespace
