// Uploads of local mail changes through the native agent, against the local
// test service: batches, new ids of moved mails, answers that cannot be
// applied, and cleared flags.
#include <atomic>
#include <set>

#include <gtest/gtest.h>

#include "src/mail/agent/mail_agent.h"
#include "src/mail/agent/mail_update_handler.h"
#include "src/mail/service/sdk_config_data.h"
#include "tests/service/auth_support.h"
#include "tests/src/mail/agent_answers.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

using Reports = mailworld::AgentAnswers;

class MailAgentUpdates : public ::testing::Test {
protected:
    MailAgentUpdates() : agent(std::make_shared<wan::QuenRakSyncAgent>(world.account)) {}

    // Files mails on the service in the inbox and syncs them in; answers the ids.
    std::vector<std::string> inbox(size_t count, const json& extra = json::object()) {
        std::vector<std::string> ids;
        for (size_t i = 0; i < count; ++i) {
            auto mail = mailworld::serverMail("m" + std::to_string(i), "a@example.com", 1700000000000 + int64_t(i));
            mail.merge_patch(extra);
            ids.push_back(world.file("1", mail));
        }
        EXPECT_TRUE(world.sync("1").ok);
        return ids;
    }

    // The rows after the local move to folder "5".
    std::vector<std::shared_ptr<wan::Mail>> movedLocally(const std::vector<std::string>& ids) {
        const auto target = world.folder("5");
        world.exec("UPDATE Mail SET folderRID = " + std::to_string(target->rid()) + "");
        std::vector<std::shared_ptr<wan::Mail>> rows;
        for (const auto& id : ids) rows.push_back(world.mail(id));
        return rows;
    }

    std::vector<json> updates() {
        std::vector<json> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path != "v1/items/update") continue;
            if (auto data = quenrak::testservice::auth_support::dataObject(request)) out.push_back(*data);
        }
        return out;
    }

    void waitFor(const Reports& reports) {
        EXPECT_TRUE(runMainUntil([&] { return reports.calls() > 0; }));
        quenrak::test::flushWrites(world.database);
        quenrak::test::drainMain();
    }

    MailWorld world;
    std::shared_ptr<wan::QuenRakSyncAgent> agent;
};

TEST_F(MailAgentUpdates, MoveOf51MailsSendsTwoBatchesAndRenamesTheRows) {
    const auto ids = inbox(51);
    Reports reports;
    agent->MoveMails(movedLocally(ids), reports.success(), reports.failure());
    waitFor(reports);

    EXPECT_EQ(reports.successes, 1);
    EXPECT_EQ(reports.failures, 0);
    const auto sent = updates();
    ASSERT_EQ(sent.size(), 2u);
    // The mail task queue runs several tasks at once, so either batch may
    // reach the service first.
    EXPECT_EQ((std::multiset<size_t>{sent[0]["mails"].size(), sent[1]["mails"].size()}),
              (std::multiset<size_t>{49u, 2u}));
    EXPECT_EQ(sent[0]["mails"][0]["folderId"], "5");
    EXPECT_EQ(sent[1]["mails"][0]["folderId"], "5");
    for (const auto& id : ids) {
        EXPECT_EQ(world.mail(id), nullptr) << id;
        EXPECT_NE(world.mail(id + "@5"), nullptr) << id;
    }
}

TEST_F(MailAgentUpdates, MoveAnswerOneShortFailsAndRenamesNothing) {
    const auto ids = inbox(2);
    world.state([](quenrak::testservice::StateData& d) { d.mailbox.shortenNextMoveAnswer(); });
    Reports reports;
    agent->MoveMails(movedLocally(ids), reports.success(), reports.failure());
    waitFor(reports);

    EXPECT_EQ(reports.failures, 1);
    EXPECT_EQ(reports.successes, 0);
    EXPECT_EQ(reports.code, wan::MailUpdateHandler::kAnswerNotAppliedCode);
    for (const auto& id : ids) EXPECT_NE(world.mail(id), nullptr) << id;
}

TEST_F(MailAgentUpdates, MovedIdAlreadyStoredDeletesTheBatchRow) {
    const auto ids = inbox(2);
    // A sync has already brought the first mail in under its new id.
    world.file("5", mailworld::serverMail("moved", "a@example.com", 1700000000000), ids[0] + "@5");
    ASSERT_TRUE(world.sync("5").ok);
    const auto rows = movedLocally(ids);
    Reports reports;
    agent->MoveMails(rows, reports.success(), reports.failure());
    waitFor(reports);

    EXPECT_EQ(reports.successes, 1);
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(rows[0]->rid())), "0");
    EXPECT_NE(world.mail(ids[0] + "@5"), nullptr);
    EXPECT_NE(world.mail(ids[1] + "@5"), nullptr);
}

// A batch rebuilt from its stored form (a restart) holds detached copies of
// the rows: it renames and deletes the rows of this database, counts a row
// that is gone as done, and fails when a write cannot be made.
TEST_F(MailAgentUpdates, ARestoredMoveBatchRenamesAndDeletesTheStoredRows) {
    const auto ids = inbox(3);
    world.file("5", mailworld::serverMail("moved", "a@example.com", 1700000000000), ids[0] + "@5");
    ASSERT_TRUE(world.sync("5").ok);
    const auto rows = movedLocally(ids);
    // The handler as a stored task rebuilds it.
    auto restored = [](const std::vector<std::shared_ptr<wan::Mail>>& batch) {
        std::string error;
        const auto stored = json11::Json::parse(
            std::make_shared<wan::MailUpdateHandler>(batch, wan::kUpdateActionMove)->toJson().dump(), error);
        auto handler = std::make_shared<wan::MailUpdateHandler>(std::vector<std::shared_ptr<wan::Mail>>{}, 0);
        handler->fromJson(stored);
        return handler;
    };
    // The third row is gone before the answer comes.
    world.exec("DELETE FROM Mail WHERE itemID = '" + ids[2] + "'");
    auto task = std::make_shared<wan::UpdateItemsTask>(restored(rows), wan::SDKContext::sharedInstance(), world.account);
    const auto outcome = world.run(task);
    EXPECT_TRUE(outcome.ok) << outcome.code << " " << outcome.message;
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail WHERE rid = " + std::to_string(rows[0]->rid())), "0");
    EXPECT_EQ(world.mail(ids[1]), nullptr);
    ASSERT_NE(world.mail(ids[1] + "@5"), nullptr);
    EXPECT_EQ(world.mail(ids[1] + "@5")->rid(), rows[1]->rid());
    EXPECT_EQ(world.mail(ids[2] + "@5"), nullptr);

    // A write that fails fails the batch.
    const auto more = inbox(1);
    const auto row = movedLocally(more);
    world.exec("CREATE TRIGGER no_rename BEFORE UPDATE OF itemID ON Mail BEGIN SELECT RAISE(ABORT, 'no'); END");
    const auto failed =
        world.run(std::make_shared<wan::UpdateItemsTask>(restored(row), wan::SDKContext::sharedInstance(), world.account));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.code, wan::MailUpdateHandler::kAnswerNotAppliedCode);
    EXPECT_NE(world.mail(more[0]), nullptr);
    world.exec("DROP TRIGGER no_rename");
}

TEST_F(MailAgentUpdates, ClearingFlagTwoClearsItOnTheService) {
    const auto ids = inbox(1, {{"tags", json::array({"2"})}});
    Reports reports;
    agent->ChangeFlagStatus({world.mail(ids[0])}, 0, reports.success(), reports.failure());
    waitFor(reports);

    EXPECT_EQ(reports.successes, 1);
    const auto tags = world.state([&](quenrak::testservice::StateData& d) {
        return d.mailbox.mail(mailworld::kEmail, ids[0])->value("tags", json::array());
    });
    EXPECT_EQ(tags, json::array());
}

TEST_F(MailAgentUpdates, EmptyUpdateSchedulesNothingAndCancelledBatchesAnswerOnce) {
    Reports none;
    EXPECT_NE(agent->DeleteMails({}, none.success(), none.failure()), nullptr);
    quenrak::test::drainMain();
    EXPECT_EQ(none.calls(), 0);

    const auto ids = inbox(3);
    std::vector<std::shared_ptr<wan::Mail>> rows;
    for (const auto& id : ids) rows.push_back(world.mail(id));
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    config->setMailUpdateBatchCount(2);  // three batches of one
    Reports reports;
    auto handle = agent->ChangeReadStatus(rows, reports.success(), reports.failure());
    config->setMailUpdateBatchCount(50);
    handle->cancel();
    waitFor(reports);
    EXPECT_EQ(reports.calls(), 1);
}

}  // namespace
