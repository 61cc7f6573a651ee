// The module's detail, count, receipt and recipient-state round trips
// against the local test service: each answers once, the receipt sends the
// exact receipt mail object and then no longer asks, and the recipient
// state task's ratio reaches the caller.
#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "src/mail/module/mail_module_task_seams.h"
#include "src/mail/requests/mail_requests.h"
#include "driver/rpc/rpc_client_factory.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::runMainUntil;

constexpr const char* kReceiptPath = "quenrak/openapi/mail/processReceipt.txt";

struct Answer {
    std::atomic<int> successes{0};
    std::atomic<int> failures{0};
    std::atomic<int64_t> code{0};
    std::string message;
    int calls() const { return successes + failures; }
    wan::MailFailure failure() {
        return [this](const wan::ErrorPtr& e) {
            code = e ? e->error_code() : -1;
            if (e) message = e->error_msg();
            failures++;
        };
    }
};

// The recipient-state task of the task layer, reduced to its request: it
// answers the read ratio of the service's counts.
class ReceiverTask final : public wan::BizBaseTask, public std::enable_shared_from_this<ReceiverTask> {
public:
    ReceiverTask(std::shared_ptr<wan::Account> account, std::shared_ptr<wan::Mail> mail, std::string list,
                 std::function<void(double)> done, wan::MailFailure failure)
        : BizBaseTask(wan::SDKContext::sharedInstance(), std::move(account)),
          mail_(std::move(mail)),
          list_(std::move(list)),
          done_(std::move(done)),
          failure_(std::move(failure)) {}
    const char* className() override { return "ReceiverTask"; }
    void process() override {
        auto request = std::make_shared<wan::ApiRefreshReceiverListRequest>(mail_, list_);
        std::weak_ptr<ReceiverTask> weak = weak_from_this();
        request->onSuccess = [weak](const std::shared_ptr<wan::ApiBaseResponse>& response) {
            auto self = weak.lock();
            if (!self) return;
            auto answer = std::dynamic_pointer_cast<wan::ApiRefreshReceiverListResponse>(response);
            const double ratio = answer && answer->recipientCount > 0
                                     ? double(answer->recipientCount - answer->unreadCount) / answer->recipientCount
                                     : 0.0;
            self->done_(ratio);
            self->complete(nullptr);
        };
        request->onFailure = [weak](const std::shared_ptr<wan::ApiBaseResponse>& response) {
            auto self = weak.lock();
            if (!self) return;
            auto error = std::make_shared<wan::Error>(response->resultCode, response->resultMsg, true);
            self->failure_(error);
            self->complete(error);
        };
        wan::RPCClientFactory::sharedInstance()->get_client(accountKey)->send(request, nullptr);
    }

private:
    std::shared_ptr<wan::Mail> mail_;
    std::string list_;
    std::function<void(double)> done_;
    wan::MailFailure failure_;
};

class MailModuleDetail : public ::testing::Test {
protected:
    MailModuleDetail() { saved = wan::MailModuleTaskSeams::Get(); }
    ~MailModuleDetail() override { wan::MailModuleTaskSeams::Set(saved); }

    std::vector<quenrak::testservice::RecordedRequest> receiptRequests() {
        std::vector<quenrak::testservice::RecordedRequest> out;
        for (const auto& r : w.world.world.service.requests()) {
            if (r.path == kReceiptPath) out.push_back(r);
        }
        return out;
    }

    ModuleWorld w;
    wan::MailModuleTaskSeams saved;
};

TEST_F(MailModuleDetail, DetailStoresTheBodyAndAnswersOnce) {
    const auto ids = w.seed("1", 2);
    ASSERT_EQ(w.world.value("SELECT mailBodyRID FROM Mail WHERE itemID = '" + ids[0] + "'"), "0");
    Answer answer;
    std::shared_ptr<wan::Mail> detailed;
    w.module->loadMailDetail(w.world.mail(ids[0]), w.world.account,
                             [&](const std::shared_ptr<wan::Mail>& mail) {
                                 detailed = mail;
                                 answer.successes++;
                             },
                             answer.failure());
    ASSERT_TRUE(runMainUntil([&] { return answer.calls() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(answer.successes, 1);
    EXPECT_EQ(answer.failures, 0);
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(detailed->itemID(), ids[0]);
    EXPECT_NE(w.world.value("SELECT mailBodyRID FROM Mail WHERE itemID = '" + ids[0] + "'"), "0");
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM MailBody WHERE rid = (SELECT mailBodyRID FROM Mail WHERE itemID = '" +
                            ids[0] + "')"),
              "1");

    // Without a mail: one failure.
    Answer none;
    w.module->loadMailDetail(nullptr, w.world.account, nullptr, none.failure());
    ASSERT_TRUE(runMainUntil([&] { return none.calls() > 0; }));
    EXPECT_EQ(none.code, 300);
}

TEST_F(MailModuleDetail, CountComesFromTheService) {
    w.seed("1", 3);
    struct Count final : zorvel_gen::MailCountCallback {
        void call(int64_t count) override { value = count; }
        std::atomic<int64_t> value{-1};
    };
    auto count = std::make_shared<Count>();
    Answer answer;
    w.module->loadMailCounts(w.world.account, count, answer.failure());
    ASSERT_TRUE(runMainUntil([&] { return count->value >= 0 || answer.calls() > 0; }));
    EXPECT_EQ(count->value, 3);
    EXPECT_EQ(answer.failures, 0);

    w.world.world.service.script("api", "v1/mail/count", quenrak::testservice::faults::resultCode(500, "busy"));
    Answer failed;
    w.module->loadMailCounts(w.world.account, count, failed.failure());
    ASSERT_TRUE(runMainUntil([&] { return failed.calls() > 0; }));
    EXPECT_EQ(failed.failures, 1);
    EXPECT_EQ(failed.message, "busy") << "the service's error, translated";
}

TEST_F(MailModuleDetail, ReceiptSendsTheExactObjectOnceThenNothing) {
    const auto ids = w.seed("1", 3);
    w.world.exec("UPDATE Mail SET receipt = '[{\"address\":\"ann@example.com\",\"alias\":\"Ann\"}]', sendDate = 2, "
                 "messageID = '<m0@example.com>', subject = 'Hello' WHERE itemID = '" + ids[0] + "'");
    w.world.exec("UPDATE Mail SET receipt = '[]' WHERE itemID = '" + ids[1] + "'");
    w.world.exec("UPDATE Mail SET receipt = 'not json' WHERE itemID = '" + ids[2] + "'");

    struct Case {
        size_t index;
        bool send;
        std::string expected;  // "" : no receiptMailJsonData
    };
    const std::vector<Case> cases = {
        {0, true,
         R"({"messageId": "<m0@example.com>", "receipt": {"clientExtraInfo": {}, "displayEmail": "ann@example.com", )"
         R"("displayName": "Ann", "email": "ann@example.com", "encDisplayEmail": "ann@example.com", )"
         R"("encDisplayName": "Ann", "name": "Ann"}, "subject": "Hello", "timestamp": "2000"})"},
        {1, true, "receipt null"},
        {2, false, ""},
    };
    for (const auto& c : cases) {
        const std::string id = ids[c.index];
        const size_t before = receiptRequests().size();
        std::atomic<int> done{0};
        Answer answer;
        auto mail = w.world.mail(id);
        auto finish = [&] { done++; };
        if (c.send) {
            w.module->sendReceipt(w.world.account, mail, finish, answer.failure());
        } else {
            w.module->ignoreReceipt(w.world.account, mail, finish, answer.failure());
        }
        ASSERT_TRUE(runMainUntil([&] { return done + answer.calls() > 0; })) << id;
        quenrak::test::drainMain();
        EXPECT_EQ(done, 1) << id;
        EXPECT_EQ(answer.failures, 0) << id;
        EXPECT_EQ(w.world.value("SELECT receipt FROM Mail WHERE itemID = '" + id + "'"), "") << id;
        auto sent = receiptRequests();
        ASSERT_EQ(sent.size(), before + 1) << id;
        EXPECT_EQ(sent.back().param("mailId").value_or(""), id);
        const auto data = sent.back().param("receiptMailJsonData");
        if (c.expected.empty()) {
            EXPECT_FALSE(data.has_value()) << id;
        } else if (c.expected == "receipt null") {
            ASSERT_TRUE(data.has_value());
            EXPECT_TRUE(json::parse(*data)["receipt"].is_null()) << *data;
        } else {
            ASSERT_TRUE(data.has_value());
            EXPECT_EQ(*data, c.expected);
        }
        // The service dealt with the request: it keeps what was sent and
        // the mail no longer asks.
        const auto kept = w.world.state([&](quenrak::testservice::StateData& d) {
            return d.mailbox.receiptSent(mailworld::kEmail, id);
        });
        ASSERT_TRUE(kept.has_value()) << id;
        EXPECT_EQ(*kept, data) << id;
        EXPECT_FALSE(w.serviceMail(id).contains("receipt")) << id;

        // The row no longer asks: done at once, on this thread, unsent.
        int again = 0;
        w.module->sendReceipt(w.world.account, w.world.mail(id), [&] { again++; }, answer.failure());
        EXPECT_EQ(again, 1);
        EXPECT_EQ(receiptRequests().size(), before + 1);
    }

    // A refused receipt keeps the request and fails once.
    w.world.exec("UPDATE Mail SET receipt = '[]' WHERE itemID = '" + ids[0] + "'");
    w.world.world.service.script("webmail", kReceiptPath, quenrak::testservice::faults::resultCode(1001, "no"));
    Answer refused;
    int completed = 0;
    w.module->sendReceipt(w.world.account, w.world.mail(ids[0]), [&] { completed++; }, refused.failure());
    ASSERT_TRUE(runMainUntil([&] { return refused.calls() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(refused.failures, 1);
    EXPECT_EQ(w.world.value("SELECT receipt FROM Mail WHERE itemID = '" + ids[0] + "'"), "[]");
}

TEST_F(MailModuleDetail, AReceiptTheRowCannotForgetFailsAndKeepsAsking) {
    const auto ids = w.seed("1", 1);
    w.world.exec("UPDATE Mail SET receipt = '[]' WHERE itemID = '" + ids[0] + "'");
    // The row refuses to let go of its request.
    w.world.exec("CREATE TRIGGER keep_receipt BEFORE UPDATE OF receipt ON Mail BEGIN SELECT RAISE(ABORT, 'kept'); END");
    Answer answer;
    int completed = 0;
    w.module->sendReceipt(w.world.account, w.world.mail(ids[0]), [&] { completed++; }, answer.failure());
    ASSERT_TRUE(runMainUntil([&] { return completed + answer.calls() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(completed, 0) << "a receipt the row still asks for is not done";
    EXPECT_EQ(answer.failures, 1);
    EXPECT_EQ(w.world.value("SELECT receipt FROM Mail WHERE itemID = '" + ids[0] + "'"), "[]");
    w.world.exec("DROP TRIGGER keep_receipt");
}

TEST_F(MailModuleDetail, ReceiverStatesAnswerTheReadRatio) {
    // A sent mail to four recipients, and one the service does not know.
    auto sentMail = mailworld::serverMail("to four", mailworld::kEmail, 1700000000000);
    sentMail["to"] = json::array();
    for (const char* who : {"ann", "bob", "cy", "dee"}) {
        sentMail["to"].push_back({{"address", std::string(who) + "@example.com"}, {"alias", who}});
    }
    const std::string id = w.world.file("3", sentMail);
    ASSERT_TRUE(w.world.sync("3").ok);
    Answer missing;
    w.module->refreshMailReceiverList(w.world.mail(id), w.world.account, nullptr, missing.failure());
    ASSERT_TRUE(runMainUntil([&] { return missing.calls() > 0; }));
    EXPECT_EQ(missing.code, 300) << "no task layer: one failure";

    wan::MailModuleTaskSeams seams;
    seams.receiverListTask = [](const std::shared_ptr<wan::SDKContext>&, const std::shared_ptr<wan::Account>& account,
                                const std::shared_ptr<wan::Mail>& mail, const std::string& list,
                                std::function<void(double)> done, wan::MailFailure failure) {
        return std::make_shared<ReceiverTask>(account, mail, list, std::move(done), std::move(failure));
    };
    wan::MailModuleTaskSeams::Set(seams);
    auto ratio = [&](const std::shared_ptr<wan::Mail>& mail) {
        Answer answer;
        double value = -1;
        w.module->refreshMailReceiverList(mail, w.world.account,
                                          [&](double r) {
                                              value = r;
                                              answer.successes++;
                                          },
                                          answer.failure());
        EXPECT_TRUE(runMainUntil([&] { return answer.calls() > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(answer.successes, 1);
        EXPECT_EQ(answer.failures, 0);
        return value;
    };
    // States as the recipients move on: all four start unread.
    struct Step {
        const char* address;
        int state;
        double ratio;
    };
    EXPECT_DOUBLE_EQ(ratio(w.world.mail(id)), 0.0);
    for (const Step step : {Step{"ann@example.com", 4, 0.25}, Step{"bob@example.com", 4, 0.5},
                            Step{"cy@example.com", 4, 0.75}, Step{"dee@example.com", 5, 0.75}}) {
        ASSERT_TRUE(w.world.state([&](quenrak::testservice::StateData& d) {
            return d.mailbox.setRecipientState(mailworld::kEmail, id, step.address, step.state);
        }));
        EXPECT_DOUBLE_EQ(ratio(w.world.mail(id)), step.ratio) << step.address;
    }
    auto unknown = std::make_shared<wan::MutableMail>();
    unknown->setItemID("no-such-mail");
    EXPECT_DOUBLE_EQ(ratio(unknown), 0.0) << "no recipients";

    // The mailing-list form answers without a ratio, and sends the list.
    Answer list;
    w.module->refreshMailListReceiverStatus("team@example.com", w.world.mail(id), w.world.account,
                                            [&] { list.successes++; }, list.failure());
    ASSERT_TRUE(runMainUntil([&] { return list.calls() > 0; }));
    EXPECT_EQ(list.successes, 1);
    auto sent = w.requests("v1/mail/sentstatusdetail");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().value("maillist", ""), "team@example.com");
}

TEST_F(MailModuleDetail, CrawlTasksCompleteOnceAndLocalBodiesNeedNoNetwork) {
    const auto ids = w.seed("1", 3);
    auto run = [&](const std::shared_ptr<wan::Account>& account, const std::shared_ptr<wan::Mail>& mail,
                   int32_t kind) {
        std::atomic<int> calls{0};
        std::atomic<bool> ok{false};
        w.module->executeCrawlerItemTask(account, mail, "", kind, [&](bool result) {
            ok = result;
            calls++;
        });
        EXPECT_TRUE(runMainUntil([&] { return calls > 0; }));
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
        EXPECT_EQ(calls, 1);
        return ok.load();
    };
    const auto detailRequests = [&] { return w.requests("v1/mail/detail").size(); };
    auto stale = w.world.mail(ids[0]);
    EXPECT_TRUE(run(w.world.account, stale, 3));
    EXPECT_EQ(detailRequests(), 0u) << "other kinds do no work";
    EXPECT_TRUE(run(w.world.account, stale, 0));
    EXPECT_EQ(detailRequests(), 1u);
    EXPECT_NE(w.world.mail(ids[0])->mailBodyRID(), 0u);
    EXPECT_TRUE(run(w.world.account, w.world.mail(ids[0]), 0));
    EXPECT_EQ(detailRequests(), 1u) << "a mail with a body needs nothing";

    // A failed detail load: false, once.
    w.world.world.service.script("api", "v1/mail/detail", quenrak::testservice::faults::resultCode(500, "busy"));
    EXPECT_FALSE(run(w.world.account, w.world.mail(ids[1]), 0));

    // The caller's row predates the stored body: the stored one is read.
    auto body = [&](const std::shared_ptr<wan::Account>& account, const std::shared_ptr<wan::Mail>& mail) {
        std::atomic<int> calls{0};
        std::shared_ptr<wan::MailBody> found = std::make_shared<wan::MutableMailBody>();
        bool onMain = false;
        w.module->loadLocalBody(mail, account, [&](const std::shared_ptr<wan::MailBody>& b) {
            found = b;
            onMain = wan::onMainThread();
            calls++;
        });
        EXPECT_TRUE(runMainUntil([&] { return calls > 0; }));
        quenrak::test::drainMain();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onMain);
        return found;
    };
    ASSERT_EQ(stale->mailBodyRID(), 0u);
    auto stored = body(w.world.account, stale);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->rid(), w.world.mail(ids[0])->mailBodyRID());
    auto unknown = std::make_shared<wan::MutableMail>();
    unknown->setItemID("no-such-mail");
    EXPECT_EQ(body(w.world.account, unknown), nullptr);
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    EXPECT_EQ(body(stranger, stale), nullptr);
}

}  // namespace
