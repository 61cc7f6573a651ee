// A mail item's body against the real mail module and the local test
// service: callers waiting for one load are answered once, in call order,
// from one detail request; a failed load answers the failbacks once and the
// next call asks the service again; a complete body never loads again.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/item/body.h"
#include "src/mail/item/mail_item.h"
#include "src/mail/service/recipient.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::ModuleWorld;
using quenrak::test::runMainUntil;

// Every answer of one caller, in the order of all callers.
struct Journal {
    std::vector<std::string> entries;
    std::vector<std::shared_ptr<zorvel_gen::Body>> bodies;
};

class BodyAnswer final : public zorvel_gen::BodyCallback {
public:
    BodyAnswer(std::shared_ptr<Journal> journal, std::string name) : journal_(std::move(journal)), name_(std::move(name)) {}
    void call(const std::shared_ptr<zorvel_gen::Body>& body) override {
        journal_->entries.push_back(name_);
        journal_->bodies.push_back(body);
    }

private:
    std::shared_ptr<Journal> journal_;
    std::string name_;
};

class FailAnswer final : public zorvel_gen::BaseErrorCallback {
public:
    FailAnswer(std::shared_ptr<Journal> journal, std::string name) : journal_(std::move(journal)), name_(std::move(name)) {}
    void call(int64_t code, const std::string&, const std::string&) override {
        journal_->entries.push_back(name_ + ":" + std::to_string(code));
    }

private:
    std::shared_ptr<Journal> journal_;
    std::string name_;
};

class MailItemBody : public ::testing::Test {
protected:
    MailItemBody() { user = w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false); }

    std::shared_ptr<wan::MailItem> itemFor(const std::string& itemId) {
        auto item = std::make_shared<wan::MailItem>(user, w.world.mail(itemId));
        item->InitWithMail(w.world.mail(itemId));
        return item;
    }
    size_t detailRequests() { return w.requests("v1/mail/detail").size(); }
    void load(const std::shared_ptr<wan::MailItem>& item, const std::shared_ptr<Journal>& journal,
              const std::string& name) {
        item->Loadbody(std::make_shared<BodyAnswer>(journal, name), std::make_shared<FailAnswer>(journal, name + "!"));
    }
    void settle(const std::shared_ptr<Journal>& journal, size_t entries) {
        ASSERT_TRUE(runMainUntil([&] { return journal->entries.size() >= entries; }));
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
    }

    ModuleWorld w;
    std::shared_ptr<wan::User> user;
};

TEST_F(MailItemBody, CallersOfOneLoadShareOneDetailRequestAndAreAnsweredInOrder) {
    const auto ids = w.seed("1", 1);
    ASSERT_EQ(w.world.mail(ids[0])->mailBodyRID(), 0u);
    auto item = itemFor(ids[0]);
    auto journal = std::make_shared<Journal>();
    auto listened = std::make_shared<mailworld::Answers>();
    item->AddEventListener(wan::kBodyLoadedEvent, listened);
    load(item, journal, "first");
    load(item, journal, "second");
    settle(journal, 2);

    EXPECT_EQ(journal->entries, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(journal->bodies[0], journal->bodies[1]);
    EXPECT_EQ(detailRequests(), 1u);
    EXPECT_EQ(journal->bodies[0]->body(), "<p>m0</p>");
    EXPECT_TRUE(journal->bodies[0]->is_html());
    EXPECT_EQ(listened->codes(), std::vector<int64_t>{0});
    // The item shows the row the detail load stored.
    EXPECT_NE(item->row()->mailBodyRID(), 0u);

    // A complete body is answered at once, without the service.
    load(item, journal, "third");
    EXPECT_EQ(journal->entries.back(), "third");
    EXPECT_EQ(journal->bodies.back(), journal->bodies[0]);
    quenrak::test::drainMain();
    EXPECT_EQ(detailRequests(), 1u);

    // A mail whose body is stored reads it without the service.
    auto again = itemFor(ids[0]);
    auto stored = std::make_shared<Journal>();
    load(again, stored, "stored");
    settle(stored, 1);
    EXPECT_EQ(stored->entries, std::vector<std::string>{"stored"});
    EXPECT_EQ(detailRequests(), 1u);
}

TEST_F(MailItemBody, AFailedLoadAnswersTheFailbacksOnceAndTheNextCallAsksTheServiceAgain) {
    const auto ids = w.seed("1", 1);
    auto item = itemFor(ids[0]);
    w.world.world.service.script("api", "v1/mail/detail", quenrak::testservice::faults::resultCode(500, "busy"));
    auto journal = std::make_shared<Journal>();
    auto listened = std::make_shared<mailworld::Answers>();
    item->AddEventListener(wan::kBodyLoadedEvent, listened);
    load(item, journal, "a");
    load(item, journal, "b");
    settle(journal, 2);
    ASSERT_EQ(journal->entries.size(), 2u);
    EXPECT_EQ(journal->entries[0].rfind("a!:", 0), 0u) << journal->entries[0];
    EXPECT_EQ(journal->entries[1].rfind("b!:", 0), 0u) << journal->entries[1];
    EXPECT_NE(journal->entries[0], "a!:0");
    ASSERT_EQ(listened->count(), 1u);
    EXPECT_NE(listened->codes()[0], 0);
    EXPECT_FALSE(item->loadedBody()->IsLoaded());
    const size_t afterFailure = detailRequests();
    EXPECT_GE(afterFailure, 1u);

    // The next call goes to the service at once and completes.
    w.world.world.service.clearScripts("api", "v1/mail/detail");
    load(item, journal, "retry");
    settle(journal, 3);
    EXPECT_EQ(journal->entries, (std::vector<std::string>{journal->entries[0], journal->entries[1], "retry"}));
    EXPECT_EQ(detailRequests(), afterFailure + 1);
    EXPECT_TRUE(item->loadedBody()->IsLoaded());
}

TEST_F(MailItemBody, ADetailThatLeavesNoBodyFailsOnceInsteadOfAskingForEver) {
    const auto ids = w.seed("1", 1);
    // Every stored body vanishes at once: the detail load succeeds, yet the
    // stored mail has no body to read.
    w.world.exec("CREATE TRIGGER lose_body AFTER INSERT ON MailBody BEGIN DELETE FROM MailBody WHERE rid = NEW.rid; END");
    auto item = itemFor(ids[0]);
    auto journal = std::make_shared<Journal>();
    load(item, journal, "a");
    settle(journal, 1);
    EXPECT_EQ(journal->entries, std::vector<std::string>{"a!:-1"});
    EXPECT_EQ(detailRequests(), 1u);
    EXPECT_FALSE(item->loadedBody()->IsLoaded());
    w.world.exec("DROP TRIGGER lose_body");
}

TEST_F(MailItemBody, WithoutAnAgentTheFailbacksAreAnswered) {
    const auto ids = w.seed("1", 1);
    // An item without a user: the module finds neither database nor agent.
    auto row = w.world.mail(ids[0]);
    auto item = std::make_shared<wan::MailItem>(nullptr, row);
    item->InitWithMail(row);
    auto journal = std::make_shared<Journal>();
    load(item, journal, "lone");
    settle(journal, 1);
    ASSERT_EQ(journal->entries.size(), 1u);
    EXPECT_EQ(journal->entries[0], "lone!:300");
    EXPECT_EQ(detailRequests(), 0u);
}

}  // namespace

namespace {

TEST_F(MailItemBody, RefreshingTheStatusesOfARecipientThatIsNoMailingListAnswersOnce) {
    const auto ids = w.seed("1", 1);
    auto item = itemFor(ids[0]);
    auto receiver = std::make_shared<wan::MutableMailReceiver>();
    receiver->setEmail("single@quenrak.test");
    receiver->setReceiverType(0);
    auto journal = std::make_shared<Journal>();
    item->RefreshRecipientStatuses(std::make_shared<wan::Recipient>(receiver),
                                   std::make_shared<FailAnswer>(journal, "single"));
    settle(journal, 1);
    ASSERT_EQ(journal->entries, std::vector<std::string>{"single:300"});
}

}  // namespace
