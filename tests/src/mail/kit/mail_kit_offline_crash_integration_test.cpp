// Offline changes survive a killed process: a child marks 5 mails read,
// flags one, moves one and clears the flag tag of another while the service
// cannot be reached; once every batch is parked it is killed with SIGKILL.
// A second child over the same files, with the service back, sends each
// batch once when the account loads, and its rows and folder counts after a
// sync equal the service's.
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/child_sdk.h"

namespace {

namespace fs = std::filesystem;
namespace testservice = quenrak::testservice;
using mailworld::json;
using mailworld::kEmail;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

constexpr const char* kOfflineCrashStoredTasks = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";
constexpr int kOfflineCrashMails = 8;

// ---- the children

// Mode "change": sign in, sync the inbox, make the changes (the service
// drops every update), tell the parent once all four batches are parked and
// wait to be killed. Mode "reload": load the account, wait until no stored
// task is left, sync both folders and write what is held locally to
// "local.txt": one line "<itemID> <folderID> <isRead>" per mail, then
// "unread <inbox unread count>".
TEST(MailKitOfflineCrashChild, DISABLED_Run) {
    const std::string mode = mailworld::childEnv("QUENRAK_OFFLINE_MODE");
    mailworld::ChildSdk child;
    ASSERT_FALSE(child.dir.empty() || mode.empty());
    if (mode == "change") {
        auto account = child.signIn();
        auto db = child.database();
        ASSERT_TRUE(MailWorld::Sync(db, "1").ok);
        std::vector<std::string> ids;
        for (const auto& row : MailWorld::RowsOf(db, "SELECT itemID FROM Mail ORDER BY sendDate")) ids.push_back(row[0]);
        ASSERT_EQ(ids.size(), size_t(kOfflineCrashMails));
        auto agent = wan::MailAgentProvider::GetInstance()->GetSyncAgent(account);
        std::vector<std::shared_ptr<wan::Mail>> read;
        for (int i = 0; i < 5; ++i) {
            MailWorld::Exec(db, "UPDATE Mail SET isRead = 1 WHERE itemID = '" + ids[i] + "'");
            read.push_back(MailWorld::MailOf(db, ids[i]));
        }
        auto flagged = MailWorld::MailOf(db, ids[5])->mutableCopy();
        flagged->setTags({"1"});
        db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) { flagged->updateObject(c); });
        MailWorld::Exec(db, "UPDATE Mail SET folderRID = " + std::to_string(MailWorld::FolderOf(db, "5")->rid()) +
                                " WHERE itemID = '" + ids[6] + "'");
        agent->ChangeReadStatus(read, nullptr, nullptr);
        agent->ChangeFlagStatus({MailWorld::MailOf(db, ids[5])}, 1, nullptr, nullptr);
        agent->MoveMails({MailWorld::MailOf(db, ids[6])}, nullptr, nullptr);
        agent->ChangeFlagStatus({MailWorld::MailOf(db, ids[7])}, 0, nullptr, nullptr);
        ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 4; },
                                 std::chrono::seconds(60)));
        ASSERT_EQ(MailWorld::ValueOf(db, kOfflineCrashStoredTasks), "4");
        std::ofstream(child.dir + "/parked") << "1";
        runMainUntil([] { return false; }, std::chrono::seconds(60));
        FAIL() << "not killed";
    }
    child.reload();
    auto db = child.database();
    ASSERT_TRUE(runMainUntil([&] { return MailWorld::ValueOf(db, kOfflineCrashStoredTasks) == "0"; }, std::chrono::seconds(30)));
    quenrak::test::flushWrites(db);
    ASSERT_TRUE(MailWorld::Sync(db, "1").ok);
    ASSERT_TRUE(MailWorld::Sync(db, "5").ok);
    std::ofstream out(child.dir + "/local.txt");
    for (const auto& row : MailWorld::RowsOf(db, "SELECT m.itemID, f.folderID, m.isRead FROM Mail m JOIN Folder f ON "
                                                 "f.rid = m.folderRID WHERE f.folderID IN ('1', '5') ORDER BY m.itemID")) {
        out << row[0] << " " << row[1] << " " << row[2] << "\n";
    }
    out << "unread " << MailWorld::ValueOf(db, "SELECT unreadCount FROM Folder WHERE folderID = '1'") << "\n";
}

// ---- the parent

// The actions of the update batches the service answered (not dropped).
std::multiset<int> offlineCrashAnsweredBatches(MailWorld& world) {
    std::multiset<int> actions;
    for (const auto& request : world.world.service.requests()) {
        if (request.path != "v1/items/update" || request.dropped) continue;
        if (auto data = testservice::auth_support::dataObject(request)) {
            if ((*data)["mails"].is_array() && !(*data)["mails"].empty()) {
                actions.insert((*data)["mails"][0].value("action", 0));
            }
        }
    }
    return actions;
}

pid_t spawnOfflineChild(MailWorld& world, const std::string& dir, const std::string& mode) {
    return mailworld::ChildSdk::spawn(world, "MailKitOfflineCrashChild.DISABLED_Run", dir,
                                      {"QUENRAK_OFFLINE_MODE=" + mode});
}

TEST(MailKitOfflineCrash, ChangesMadeOfflineReachTheServiceOnceAfterAKilledProcessStartsAgain) {
    MailWorld world;
    std::vector<std::string> ids;
    for (int i = 0; i < kOfflineCrashMails; ++i) {
        auto mail = mailworld::serverMail("m" + std::to_string(i), "a@example.com", 1700000000000 + i);
        if (i == 7) mail["tags"] = json::array({"2"});
        ids.push_back(world.file("1", mail));
    }
    quenrak::test::TempDir shared;
    world.world.service.script("api", "v1/items/update", testservice::faults::sticky(testservice::faults::drop()));

    const pid_t changer = spawnOfflineChild(world, shared.path(), "change");
    const bool parked = mailworld::waitFor([&] { return fs::exists(shared.file("parked")); });
    kill(changer, SIGKILL);
    int status = 0;
    waitpid(changer, &status, 0);
    ASSERT_TRUE(parked);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    EXPECT_TRUE(offlineCrashAnsweredBatches(world).empty());

    world.world.service.clearScripts("api", "v1/items/update");
    world.world.service.clearRequests();
    const pid_t reloader = spawnOfflineChild(world, shared.path(), "reload");
    waitpid(reloader, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    EXPECT_EQ(offlineCrashAnsweredBatches(world), (std::multiset<int>{wan::kUpdateActionMove, wan::kUpdateActionRead,
                                                          wan::kUpdateActionFlagSet, wan::kUpdateActionFlagCleared}));

    // What the service holds ...
    std::set<std::string> expected;
    int unread = 0;
    world.state([&](testservice::StateData& d) {
        for (int i = 0; i < kOfflineCrashMails; ++i) {
            const std::string id = i == 6 ? ids[i] + "@5" : ids[i];
            const json* mail = d.mailbox.mail(kEmail, id);
            if (!mail) {
                ADD_FAILURE() << "the service lost " << id;
                continue;
            }
            const bool read = mail->value("read", false);
            expected.insert(id + " " + (i == 6 ? "5" : "1") + " " + (read ? "1" : "0"));
            if (i != 6 && !read) ++unread;
        }
        EXPECT_EQ(d.mailbox.mail(kEmail, ids[5])->value("tags", json::array()), json::array({"1"}));
        EXPECT_EQ(d.mailbox.mail(kEmail, ids[7])->value("tags", json::array()), json::array());
        EXPECT_EQ(d.mailbox.mail(kEmail, ids[6]), nullptr) << "moved once, not copied";
        return 0;
    });
    EXPECT_EQ(unread, 2);
    // ... is what the client holds.
    std::ifstream in(shared.file("local.txt"));
    std::set<std::string> held;
    std::string line;
    std::string unreadLine;
    while (std::getline(in, line)) {
        if (line.rfind("unread ", 0) == 0) {
            unreadLine = line;
        } else {
            held.insert(line);
        }
    }
    EXPECT_EQ(held, expected);
    EXPECT_EQ(unreadLine, "unread " + std::to_string(unread));

    // Everything the two processes left in their data folders is theirs
    // alone (the two notes above are the test's own).
    int checked = 0;
    for (const auto& entry : fs::recursive_directory_iterator(shared.path())) {
        const std::string name = entry.path().filename().string();
        if (name == "parked" || name == "local.txt") continue;
        const auto mode = entry.status().permissions() & fs::perms::all;
        if (entry.is_directory()) {
            EXPECT_EQ(mode, fs::perms::owner_all) << entry.path();
        } else {
            EXPECT_EQ(mode, fs::perms::owner_read | fs::perms::owner_write) << entry.path();
        }
        ++checked;
    }
    EXPECT_GT(checked, 3);
}

}  // namespace
