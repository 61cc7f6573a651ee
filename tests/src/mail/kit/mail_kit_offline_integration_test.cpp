// Changes made while the service cannot be reached are the user's data until
// the service answers them: 5 mails marked read, 1 flagged, 1 moved and a
// flag tag cleared on another go out as stored update batches that outlast
// every network failure. They are parked after the queue's quick retries,
// run again after a growing wait (5 s doubling to 5 minutes, on the main
// loop's hand-moved clock), and the service, back after 10 minutes, gets
// each batch exactly once; then the local rows and folder counts equal the
// service's.
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/zorvel_gen/network_reachability.h"
#include "platform/linux/main_loop.h"
#include "platform/linux/manual_network_reachability.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/skeleton/offline/offline_task_manager.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

constexpr const char* kOfflineStoredTasks = "SELECT COUNT(*) FROM PayloadDAO WHERE collection = 'OfflineTask'";

// The main loop's timers on a clock the test moves.
class OfflineClock {
public:
    OfflineClock() { zorvel::platform::MainLoop::instance()->setTimeSource(clock_); }
    ~OfflineClock() { zorvel::platform::MainLoop::instance()->setTimeSource(nullptr); }
    void runFor(std::chrono::seconds span) { zorvel::platform::MainLoop::instance()->runFor(span); }

private:
    const std::shared_ptr<zorvel::platform::ManualClock> clock_ = std::make_shared<zorvel::platform::ManualClock>();
};

struct OfflineHeard {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    wan::MailSuccess success() {
        return [this] { successes++; };
    }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr&) { failures++; };
    }
};

// The update requests the service answered (not dropped), by batch action.
std::multiset<int> offlineAnsweredBatches(MailWorld& w) {
    std::multiset<int> actions;
    for (const auto& request : w.world.service.requests()) {
        if (request.path != "v1/items/update" || request.dropped) continue;
        if (auto data = quenrak::testservice::auth_support::dataObject(request)) {
            if ((*data)["mails"].is_array() && !(*data)["mails"].empty()) {
                actions.insert((*data)["mails"][0].value("action", 0));
            }
        }
    }
    return actions;
}

TEST(MailKitOffline, ChangesMadeWithoutTheServiceReachItOnceWhenItIsBackTenMinutesLater) {
    MailWorld w;
    std::vector<std::string> ids;
    for (int i = 0; i < 8; ++i) {
        auto mail = mailworld::serverMail("m" + std::to_string(i), "a@x.test", 1700000000000 + i);
        if (i == 7) mail["tags"] = json::array({"2"});
        ids.push_back(w.file("1", mail));
    }
    ASSERT_TRUE(w.sync("1").ok);
    OfflineClock clock;
    // Every connection to the update route is dropped: the service is out of reach.
    w.world.service.script("api", "v1/items/update", faults::sticky(faults::drop()));
    auto agent = wan::MailAgentProvider::GetInstance()->GetSyncAgent(w.account);

    // The local changes first, as the screens make them.
    w.exec("UPDATE Mail SET isRead = 1 WHERE itemID IN ('" + ids[0] + "','" + ids[1] + "','" + ids[2] + "','" +
           ids[3] + "','" + ids[4] + "')");
    std::vector<std::shared_ptr<wan::Mail>> read;
    for (int i = 0; i < 5; ++i) read.push_back(w.mail(ids[i]));
    auto flagged = w.mail(ids[5])->mutableCopy();
    flagged->setTags({"1"});
    w.database->executeReadWriteAndWait(
        [&](const std::shared_ptr<gem::ReadWriteConnection>& c) { ASSERT_TRUE(flagged->updateObject(c)); });
    w.exec("UPDATE Mail SET folderRID = " + std::to_string(w.folder("5")->rid()) + " WHERE itemID = '" + ids[6] +
           "'");
    OfflineHeard heard;
    agent->ChangeReadStatus(read, heard.success(), heard.failure());
    agent->ChangeFlagStatus({w.mail(ids[5])}, 1, heard.success(), heard.failure());
    agent->MoveMails({w.mail(ids[6])}, heard.success(), heard.failure());
    agent->ChangeFlagStatus({w.mail(ids[7])}, 0, heard.success(), heard.failure());

    // Each batch fails its quick retries and is parked, its row kept and its
    // caller not told.
    ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 4; },
                             std::chrono::seconds(60)));
    EXPECT_EQ(w.value(kOfflineStoredTasks), "4");
    const size_t firstTries = w.world.service.requestsTo("api", "v1/items/update").size();
    EXPECT_GE(firstTries, 4u * (1 + wan::RPCBaseTask::kRetryLimit));

    // Ten minutes without the service: runs at 5, 15, 35, 75, 155, 315 and
    // 615 s, each parked again.
    int runs = 0;
    for (int second = 0; second < 600; second += 5) {
        const size_t before = w.world.service.requestsTo("api", "v1/items/update").size();
        clock.runFor(std::chrono::seconds(5));
        if (w.world.service.requestsTo("api", "v1/items/update").size() == before &&
            wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 4) {
            continue;
        }
        ++runs;
        ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 4; },
                                 std::chrono::seconds(60)))
            << "at " << second << " s";
    }
    EXPECT_EQ(runs, 6) << "the waits grow: 5, 10, 20, 40, 80, 160 s within the ten minutes";
    EXPECT_EQ(heard.successes + heard.failures, 0);
    EXPECT_EQ(w.value(kOfflineStoredTasks), "4");
    EXPECT_TRUE(offlineAnsweredBatches(w).empty());

    // The service is back; the next run (300 s after the last at most)
    // sends each batch once.
    w.world.service.clearScripts("api", "v1/items/update");
    clock.runFor(std::chrono::seconds(300));
    ASSERT_TRUE(runMainUntil([&] { return heard.successes + heard.failures == 4; }, std::chrono::seconds(60)));
    quenrak::test::flushWrites(w.database);
    EXPECT_EQ(heard.successes.load(), 4);
    EXPECT_EQ(w.value(kOfflineStoredTasks), "0");
    EXPECT_EQ(wan::OfflineTaskManager::ParkedTaskCount(kEmail), 0u);
    EXPECT_EQ(offlineAnsweredBatches(w), (std::multiset<int>{wan::kUpdateActionMove, wan::kUpdateActionRead,
                                                      wan::kUpdateActionFlagSet, wan::kUpdateActionFlagCleared}));

    // What the service holds, and the client after a sync, agree.
    ASSERT_TRUE(w.sync("1").ok);
    ASSERT_TRUE(w.sync("5").ok);
    auto serviceMail = [&](const std::string& id) {
        return w.state([&](quenrak::testservice::StateData& d) {
            const json* mail = d.mailbox.mail(kEmail, id);
            return mail ? *mail : json();
        });
    };
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(serviceMail(ids[i]).value("read", false)) << i;
    EXPECT_EQ(serviceMail(ids[5]).value("tags", json::array()), json::array({"1"}));
    EXPECT_EQ(serviceMail(ids[7]).value("tags", json::array()), json::array());
    size_t unreadOnService = 0;
    for (int i = 0; i < 8; ++i) {
        if (i != 6) unreadOnService += serviceMail(ids[i]).value("read", false) ? 0 : 1;
    }
    EXPECT_EQ(unreadOnService, 2u);
    EXPECT_EQ(serviceMail(ids[6] + "@5").value("subject", ""), "m6");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1'"),
              "7");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '5'"),
              "1");
    EXPECT_EQ(w.value("SELECT itemID FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '5'"),
              ids[6] + "@5");
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail m JOIN Folder f ON f.rid = m.folderRID WHERE f.folderID = '1' "
                      "AND m.isRead = 0"),
              std::to_string(unreadOnService));
    EXPECT_EQ(w.value("SELECT unreadCount FROM Folder WHERE folderID = '1'"), std::to_string(unreadOnService));
}

// A parked batch does not wait for its timer when the network comes back or
// its account loads again.
TEST(MailKitOffline, AParkedChangeRunsAgainWhenTheNetworkReturnsAndWhenItsAccountLoads) {
    MailWorld w;
    const auto saved = zorvel_gen::NetworkTools::networkReachability();
    auto reachability = zorvel::platform::ManualNetworkReachability::create();
    zorvel_gen::NetworkTools::injectNetworkMsg(reachability);
    reachability->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi);
    const std::string first = w.file("1", mailworld::serverMail("first", "a@x.test", 1700000000000));
    const std::string second = w.file("1", mailworld::serverMail("second", "a@x.test", 1700000001000));
    ASSERT_TRUE(w.sync("1").ok);
    OfflineClock clock;  // no timer fires on its own
    auto agent = wan::MailAgentProvider::GetInstance()->GetSyncAgent(w.account);

    struct Case {
        const char* what;
        std::string id;
        std::function<void()> bringBack;
    };
    const std::vector<Case> cases = {
        {"the network back", first, [&] { reachability->setStatus(zorvel_gen::NetworkStatus::kReachableViaWiFi); }},
        {"the account loaded", second, [&] { wan::OfflineTaskManager::ReloadOfflineTasks(w.account); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.world.service.script("api", "v1/items/update", faults::sticky(faults::drop()));
        w.exec("UPDATE Mail SET isRead = 1 WHERE itemID = '" + c.id + "'");
        OfflineHeard heard;
        agent->ChangeReadStatus({w.mail(c.id)}, heard.success(), heard.failure());
        ASSERT_TRUE(runMainUntil([] { return wan::OfflineTaskManager::ParkedTaskCount(kEmail) == 1; },
                                 std::chrono::seconds(60)));
        w.world.service.clearScripts("api", "v1/items/update");
        c.bringBack();
        ASSERT_TRUE(runMainUntil([&] { return heard.successes + heard.failures > 0; }, std::chrono::seconds(30)));
        quenrak::test::flushWrites(w.database);
        EXPECT_EQ(heard.successes.load(), 1);
        EXPECT_EQ(w.value(kOfflineStoredTasks), "0");
        EXPECT_TRUE(w.state([&](quenrak::testservice::StateData& d) {
            return d.mailbox.mail(kEmail, c.id)->value("read", false);
        }));
    }
    zorvel_gen::NetworkTools::injectNetworkMsg(saved);
}

}  // namespace
