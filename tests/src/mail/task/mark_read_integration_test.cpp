// Marking a folder or a tag read in batches against the local test service:
// local rows first, then requests of 100 until nothing remains; one answer.
#include <gtest/gtest.h>

#include <set>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/session/session_manager.h"
#include "src/mail/task/batch_set_mail_read_task.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;
namespace testservice = quenrak::testservice;

struct Rebuilds {
    std::mutex mutex;
    std::vector<std::pair<size_t, int32_t>> calls;  // (mails, mask)
};

class MarkRead : public ::testing::Test {
protected:
    MarkRead() {
        zorvel::Singleton<wan::SessionManager>::sharedInstance()->SetRebuilder(
            [rebuilds = rebuilds](const std::shared_ptr<gem::ReadWriteConnection>& c,
                                  const std::vector<std::shared_ptr<wan::Mail>>& mails, int32_t mask) {
                {
                    std::lock_guard<std::mutex> lock(rebuilds->mutex);
                    rebuilds->calls.emplace_back(mails.size(), mask);
                }
                zorvel::Singleton<wan::SessionManager>::sharedInstance()->RebuildWithBuilders(c, mails, mask);
            });
    }
    ~MarkRead() override { zorvel::Singleton<wan::SessionManager>::sharedInstance()->SetRebuilder(nullptr); }

    // Local mails of a folder, `unread` of them unread, optionally tagged.
    void localMails(const std::string& folderId, int unread, int read, const std::string& tag = "") {
        const auto folder = world.folder(folderId);
        for (int i = 0; i < unread + read; ++i) {
            const int64_t rid = nextRid_++;
            world.exec("INSERT INTO Mail (rid, itemID, localID, folderRID, isRead, sendDate) VALUES (" +
                       std::to_string(rid) + ", 'local-" + std::to_string(rid) + "', 'l" + std::to_string(rid) +
                       "', " + std::to_string(folder->rid()) + ", " + (i < unread ? "0" : "1") + ", " +
                       std::to_string(1700000000 + i) + ")");
            if (!tag.empty()) {
                world.exec("INSERT INTO MailTagRelation (tagValue, mailRid) VALUES ('" + tag + "', " +
                           std::to_string(rid) + ")");
            }
        }
    }
    void serviceMails(const std::string& folderId, int count, const json& extra = json::object()) {
        for (int i = 0; i < count; ++i) {
            auto mail = mailworld::serverMail("s" + std::to_string(i), "a@example.com", 1700000000000 + i);
            mail.merge_patch(extra);
            world.file(folderId, mail);
        }
    }
    int localUnread() { return std::stoi(world.value("SELECT COUNT(*) FROM Mail WHERE isRead = 0")); }
    std::vector<json> requests() {
        std::vector<json> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path == "v1/mail/batchsetreadremaining") {
                out.push_back(testservice::auth_support::dataObject(request).value_or(json()));
            }
        }
        return out;
    }
    std::shared_ptr<wan::BatchSetMailReadTask> folderTask(const std::string& folderId) {
        return std::make_shared<wan::BatchSetMailReadTask>(wan::SDKContext::sharedInstance(), mailworld::kEmail,
                                                           world.folder(folderId), true);
    }
    size_t serviceUnread() {
        return world.state([](testservice::StateData& d) {
            return d.mailbox.batchSetRead(d.items, mailworld::kEmail, {{"folderId", "1"}, {"read", true}, {"size", 0}})
                .at("remaining")
                .get<size_t>();
        });
    }

    MailWorld world;
    std::shared_ptr<Rebuilds> rebuilds = std::make_shared<Rebuilds>();
    int64_t nextRid_ = 5000;
};

TEST_F(MarkRead, AFolderIsMarkedLocallyFirstThenInBatchesUntilNothingRemains) {
    world.exec("UPDATE Folder SET unreadCount = 10 WHERE folderID = '1'");
    localMails("1", 25, 3);
    serviceMails("1", 250);
    auto task = folderTask("1");
    struct Step {
        uint64_t remaining, total;
        int localUnread;
        size_t requestsBefore;
    };
    std::vector<Step> steps;
    task->progressCallback = [&](uint64_t remaining, uint64_t total, const std::string& text) {
        EXPECT_EQ(text, "");
        steps.push_back({remaining, total, localUnread(), requests().size()});
    };
    const auto outcome = world.run(task);
    ASSERT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    EXPECT_EQ(outcome.calls, 1);

    // Sized from the 25 local rows (the stored count said 10), each step
    // before its request, the local rows read before the first.
    ASSERT_EQ(steps.size(), 3u);
    const uint64_t remaining[] = {25, 150, 50};
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i].remaining, remaining[i]) << i;
        EXPECT_EQ(steps[i].total, 25u) << i;
        EXPECT_EQ(steps[i].localUnread, 0) << i;
        EXPECT_EQ(steps[i].requestsBefore, i) << i;
    }
    const auto sent = requests();
    ASSERT_EQ(sent.size(), 3u);
    for (const auto& data : sent) EXPECT_EQ(data, (json{{"folderId", "1"}, {"read", true}, {"size", 100}}));
    // The batches are not repeats of one request: each has its own "fp".
    std::set<std::string> fps;
    for (const auto& request : world.world.service.requests()) {
        if (request.path == "v1/mail/batchsetreadremaining") fps.insert(request.param("fp").value_or(""));
    }
    EXPECT_EQ(fps.size(), 3u);
    EXPECT_EQ(fps.count(""), 0u);
    EXPECT_EQ(serviceUnread(), 0u);
    // One conversation rebuild for the whole set.
    EXPECT_EQ(rebuilds->calls, (std::vector<std::pair<size_t, int32_t>>{{25, wan::SessionManager::kMaskRead}}));
}

TEST_F(MarkRead, AFailingThirdRequestAnswersOnceAndTheRowsStayRead) {
    localMails("1", 25, 0);
    serviceMails("1", 250);
    auto task = folderTask("1");
    int steps = 0;
    task->progressCallback = [&](uint64_t, uint64_t, const std::string&) {
        if (++steps == 3) {
            world.world.service.script("api", "v1/mail/batchsetreadremaining",
                                       testservice::faults::resultCode(1500, "busy"));
        }
    };
    const auto outcome = world.run(task);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.code, wan::Error(1500, "busy", true).error_code());
    EXPECT_EQ(requests().size(), 3u);
    EXPECT_EQ(localUnread(), 0);
    EXPECT_EQ(serviceUnread(), 50u);
}

TEST_F(MarkRead, NothingUnreadLocallySendsNothing) {
    // A folder counted 0 and a tag without unread mails here, though the
    // service holds unread ones.
    localMails("1", 0, 2, "t9");
    serviceMails("1", 5, {{"tags", {"t9"}}});
    const auto folder = world.run(folderTask("1"));
    EXPECT_TRUE(folder.ok);
    auto tag = std::make_shared<wan::BatchSetMailReadTask>(wan::SDKContext::sharedInstance(), mailworld::kEmail,
                                                           std::string("t9"), true);
    const auto outcome = world.run(tag);
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(requests().empty());
}

TEST_F(MarkRead, ATagIsSizedFromItsLocalMails) {
    localMails("1", 2, 0, "t9");
    localMails("5", 1, 0);
    serviceMails("1", 2, {{"tags", {"t9"}}});
    auto task = std::make_shared<wan::BatchSetMailReadTask>(wan::SDKContext::sharedInstance(), mailworld::kEmail,
                                                            std::string("t9"), true);
    const auto outcome = world.run(task);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(task->total(), 2);
    EXPECT_EQ(requests(), (std::vector<json>{{{"tagId", "t9"}, {"read", true}, {"size", 100}}}));
    // The untagged mail of another folder stays unread.
    EXPECT_EQ(localUnread(), 1);
}

TEST_F(MarkRead, DraftsAreMarkedWithoutAConversationRebuild) {
    localMails("2", 3, 0);
    ASSERT_TRUE(world.run(folderTask("2")).ok);
    EXPECT_EQ(localUnread(), 0);
    EXPECT_TRUE(rebuilds->calls.empty());
}

TEST_F(MarkRead, RowsThatCannotBeWrittenFailBeforeAnyRequest) {
    localMails("1", 4, 0);
    serviceMails("1", 4);
    world.exec("CREATE TRIGGER refuse_read BEFORE UPDATE OF isRead ON Mail "
               "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    const auto outcome = world.run(folderTask("1"));
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.code, wan::BatchSetMailReadTask::kNotStoredCode);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(localUnread(), 4);
}

TEST_F(MarkRead, TheNativeAgentQueuesTheTaskForAFolder) {
    localMails("1", 3, 0);
    serviceMails("1", 3);
    auto agent = std::make_shared<wan::QuenRakSyncAgent>(world.account);
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    auto task = agent->BatchSetMailRead(world.folder("1"), [&] { successes++; },
                                        [&](const wan::ErrorPtr&) { failures++; });
    ASSERT_NE(task, nullptr);
    EXPECT_TRUE(runMainUntil([&] { return successes + failures > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(localUnread(), 0);
    EXPECT_EQ(serviceUnread(), 0u);
}

}  // namespace
