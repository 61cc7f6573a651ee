// The health of an account's folder list: the diagnosis of the user database
// (the inbox row, the folder sync key, the account row put back without
// tokens), the fifth incomplete look that starts it during set-up and the
// full folder-list sync after it, and the folder-list sync's callers.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail_common/folder/folder_agent_provider.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "tests/support/capture_logger.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace {

using namespace roottest;
namespace faults = quenrak::testservice::faults;

// The column text is pasted into the SELECT as it stands, so an expression works as well as a
// name: IFNULL(accessToken, '') makes a NULL and an empty token both read as "".
std::string accountColumn(RootWorld& world, const std::string& column) {
    return world.value("SELECT " + column + " FROM Account WHERE email = '" + std::string(kEmail) + "'");
}

// Draining the main queue after the first answer gives a second one the chance to arrive and break
// the count. On a timeout the made-up code -999 comes back, so the caller's comparison fails
// instead of an empty list being indexed.
Heard diagnose(RootWorld& world) {
    Answers answers;
    world.mailRoot()->Diagnose(answers.make());
    EXPECT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
    drainMain();
    EXPECT_EQ(answers.count(), 1u);
    return answers.count() ? answers.heard()[0] : Heard{-999, "no answer"};
}

TEST(MailRootDiagnosis, AMissingInboxRowEmptiesTheFolderSyncKey) {
    RootWorld world;
    quenrak::test::ScopedCaptureLogger log;
    // Both keys start filled so the checks can tell them apart: the folder key must go from 'k-7'
    // to empty, while the tag key stays 't-7'.
    world.exec("UPDATE Account SET folderSyncKey = 'k-7', tagSyncKey = 't-7'");
    // An inbox under another id, or of a space, is not the inbox row.
    world.storeFolder("7", 0);
    // A missing row is answered with 0, not with an error. Set-up relies on that to keep syncing
    // after a diagnosis, as the fifth-look test below shows.
    EXPECT_EQ(diagnose(world).code, 0);
    EXPECT_EQ(accountColumn(world, "folderSyncKey"), "");
    EXPECT_EQ(accountColumn(world, "tagSyncKey"), "t-7");
    EXPECT_TRUE(log->contains("inbox missing, maybe should resync all folders"));
}

TEST(MailRootDiagnosis, AnInboxRowPresentAnswersOneAndWritesNothing) {
    RootWorld world;
    quenrak::test::ScopedCaptureLogger log;
    world.exec("UPDATE Account SET folderSyncKey = 'k-7'");
    // The type is 0 here as in the test above, so it is the id that decides: kInboxId counts as
    // the inbox row where "7" did not.
    world.storeFolder(MailboxSeed::kInboxId, 0);
    EXPECT_EQ(diagnose(world).code, wan::MailRoot::kInboxRowPresentCode);
    EXPECT_EQ(accountColumn(world, "folderSyncKey"), "k-7");
    EXPECT_TRUE(log->contains("inbox not missing, but folder cache no inbox, what fuck!!"));
}

TEST(MailRootDiagnosis, AMissingAccountRowComesBackWithEmptyKeysAndNoToken) {
    RootWorld world;
    world.exec("DELETE FROM Account");
    EXPECT_EQ(diagnose(world).code, 0);
    // Fatal on purpose: the column reads below need a row to read from.
    ASSERT_EQ(world.count("Account"), 1);
    EXPECT_EQ(accountColumn(world, "folderSyncKey"), "");
    EXPECT_EQ(accountColumn(world, "tagSyncKey"), "");
    EXPECT_EQ(accountColumn(world, "userID"), "uid-" + std::string(kEmail));
    // The tokens live in the account database only.
    EXPECT_EQ(accountColumn(world, "IFNULL(accessToken, '')"), "");
    EXPECT_EQ(accountColumn(world, "IFNULL(refreshToken, '')"), "");
    EXPECT_EQ(accountColumn(world, "IFNULL(accessTokenCipher, '')"), "");
}

TEST(MailRootDiagnosis, TheUserDatabaseHasItsCopyOfTheAccountRowFromTheStart) {
    RootWorld world;
    // No diagnosis runs here, so the row can only come from building the world and signing in.
    ASSERT_EQ(world.count("Account"), 1);
    EXPECT_EQ(accountColumn(world, "folderSyncKey"), "");
    EXPECT_EQ(accountColumn(world, "IFNULL(accessToken, '')"), "");
}

TEST(MailRootHealth, AServiceThatNeverListsAnInboxMakesTheFifthLookDiagnoseAndTheNextSyncAFullOne) {
    MailboxSeed seed;
    seed.inbox = false;
    seed.profile = MailboxSeed::profileItem(kEmail);
    RootWorld world(seed);
    // Has to be in place before Setup, because the looks are counted from the captured lines.
    quenrak::test::ScopedCaptureLogger log;
    auto root = world.mailRoot();
    Answers answers;
    root->Setup(answers.make());

    // A full sync, then syncs from the key it got, until the diagnosis
    // empties the key: the next request asks from nothing again.
    auto fullAgain = [&] {
        const auto keys = world.folderListKeys();
        // The first request is skipped because its key is empty anyway; only a later empty key
        // shows that the stored one was wiped. Keys of "", "k1", "k1", "" would match, "", "k1"
        // would not. The size test comes first so that begin() + 1 stays inside the list.
        return keys.size() > 1 && std::find(keys.begin() + 1, keys.end(), "") != keys.end();
    };
    ASSERT_TRUE(runMainUntil(fullAgain));
    const auto keys = world.folderListKeys();
    EXPECT_EQ(keys[0], "");
    EXPECT_NE(keys[1], "");
    // The diagnosis came with the fifth incomplete look.
    int looksBefore = 0;
    bool diagnosed = false;
    // Lines are read in the order they were logged and the loop stops at the diagnosis, so
    // incomplete looks logged after it do not raise the count.
    for (const auto& line : log->lines()) {
        if (line.message.find("inbox missing, maybe should resync all folders") != std::string::npos) {
            diagnosed = true;
            break;
        }
        if (line.message.find("user(ada@example.com) folder_sync_complete = 0") != std::string::npos) looksBefore++;
    }
    EXPECT_TRUE(diagnosed);
    EXPECT_EQ(looksBefore, wan::MailRoot::kLooksBeforeDiagnosis);
    // The diagnosis answered 0 to the set-up itself, and that is not passed on to the caller, who
    // hears only when the run ends.
    EXPECT_EQ(answers.count(), 0u);  // still setting up
    EXPECT_FALSE(root->folderListComplete());

    // Once the service lists the inbox, set-up ends.
    world.service().state().with([](quenrak::testservice::StateData& d) {
        // Type 2 is the service's number for the inbox; the local Folder rows use 0.
        return d.folders.put(kEmail, {{"folderId", MailboxSeed::kInboxId},
                                      {"type", 2},
                                      {"name", "Inbox"},
                                      {"level", 0},
                                      {"isSystem", true}});
    });
    // Setup is not called again: the run started above is still syncing and picks the new folder
    // up by itself.
    ASSERT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
    EXPECT_EQ(answers.heard()[0].code, 0);
    EXPECT_TRUE(root->setupComplete());
}

TEST(MailRootHealth, AnInboxRowTheCacheCannotShowEndsSetUpWithOne) {
    MailboxSeed seed;
    seed.inbox = false;
    seed.profileFolder = false;
    RootWorld world(seed);
    // The row is there, but as a space's folder the cache leaves it out.
    world.storeFolder(MailboxSeed::kInboxId, 0, 5);
    // Two callers share the run. The list stays incomplete for the cache while the diagnosis finds
    // the row, so another full sync is not tried and both hear that code.
    const auto heard = world.setup(2);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].code, wan::MailRoot::kInboxRowPresentCode);
    EXPECT_EQ(heard[1].code, wan::MailRoot::kInboxRowPresentCode);
    EXPECT_FALSE(world.mailRoot()->setupRunning());
    EXPECT_FALSE(world.mailRoot()->setupComplete());
}

TEST(MailRootHealth, AFailedFolderListSyncWhileTheListIsIncompleteEndsSetUpWithItsError) {
    RootWorld world;
    // Sticky, so that every request fails and a repeated one cannot turn the run into a success.
    world.service().script("api", "v1/folders/sync", faults::sticky(faults::serverError()));
    const auto heard = world.setup();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].code, 0);
    EXPECT_FALSE(world.mailRoot()->setupRunning());
    // The failed sync leaves no incomplete look counted towards a diagnosis.
    EXPECT_EQ(world.mailRoot()->incompleteRefreshCount(), 0);
}

// ---- the folder-list sync's callers

Heard syncOnce(const std::shared_ptr<wan::MailRoot>& root) {
    Answers answers;
    root->Sync(answers.make());
    EXPECT_TRUE(runMainUntil([&] { return answers.count() > 0; }));
    drainMain();
    EXPECT_EQ(answers.count(), 1u);
    return answers.count() ? answers.heard()[0] : Heard{-999, "no answer"};
}

TEST(MailRootSync, ACallWhileASyncRunsHearsThatRunsResult) {
    RootWorld world;
    auto root = world.mailRoot();
    world.service().script("api", "v1/folders/sync", faults::stall());
    Answers answers;
    root->Sync(answers.make());
    // The second call must come while the first request is held at the service; otherwise it could
    // start before the run is really under way.
    ASSERT_TRUE(runMainUntil([&] { return world.service().requestsTo("api", "v1/folders/sync").size() == 1; }));
    root->Sync(answers.make());
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return answers.count() >= 2; }));
    // The condition is never true, so this just runs the main queue for 300 ms, time for a third
    // answer or a second request to show up.
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    ASSERT_EQ(answers.count(), 2u);
    EXPECT_EQ(answers.heard()[0].code, 0);
    EXPECT_EQ(answers.heard()[1].code, 0);
    EXPECT_EQ(world.service().requestsTo("api", "v1/folders/sync").size(), 1u);
    // Listeners hear one begin and one complete for the run, not for each caller.
    EXPECT_EQ(world.listener->count("begin"), 1u);
    EXPECT_EQ(world.listener->count("complete"), 1u);
}

TEST(MailRootSync, ASuccessAnswersZeroAlsoWhileTheListIsStillIncomplete) {
    MailboxSeed seed;
    seed.inbox = false;
    RootWorld world(seed);
    auto root = world.mailRoot();
    // The code tells how the sync itself went. Whether the list has its inbox is a separate
    // question, asked through folderListComplete.
    EXPECT_EQ(syncOnce(root).code, 0);
    EXPECT_FALSE(root->folderListComplete());
    // And again, from the key the first one got.
    EXPECT_EQ(syncOnce(root).code, 0);
}

TEST(MailRootSync, AFailureReachesEveryCallerOnceWithItsCode) {
    RootWorld world;
    auto root = world.mailRoot();
    world.service().script("api", "v1/folders/sync", faults::sticky(faults::serverError()));
    const auto heard = syncOnce(root);
    EXPECT_NE(heard.code, 0);
    EXPECT_FALSE(heard.message.empty());
    // The running flag went with it: the next call asks again.
    const size_t before = world.service().requestsTo("api", "v1/folders/sync").size();
    syncOnce(root);
    // Compared with the count before the call, not with a fixed number, so it holds however many
    // requests one failing call makes.
    EXPECT_GT(world.service().requestsTo("api", "v1/folders/sync").size(), before);
}

// A protocol whose factory has no agent to give.
class NoAgents final : public wan::FolderSyncAgentFactory {
public:
    std::shared_ptr<wan::FolderSyncAgent> CreateAgent(const std::shared_ptr<wan::Account>&) override {
        return nullptr;
    }
};

TEST(MailRootSync, WithoutAnAgentEveryCallHearsMinusOneAndTheNextCallTriesAgain) {
    RootWorld world;
    auto provider = wan::FolderSyncAgentProvider::GetInstance();
    ASSERT_TRUE(provider);
    // Registered before the sign-in with protocol 7, so the factory is there whenever the root
    // asks for an agent.
    provider->Register(7, std::make_shared<NoAgents>());
    const std::string other = "imap@example.com";
    world.signIn(other, 7);
    auto root = world.mailRoot(other);
    ASSERT_TRUE(root);
    // The second round is the point: had the first call left the sync marked as running, the next
    // would wait for a run that never ends and syncOnce would return -999.
    for (int i = 0; i < 2; ++i) {
        const auto heard = syncOnce(root);
        EXPECT_EQ(heard.code, wan::MailRoot::kNoAgentCode) << i;
        EXPECT_EQ(heard.message, wan::MailRoot::kNoAgentMessage) << i;
    }
}

}  // namespace
