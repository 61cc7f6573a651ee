// Searching through the mail module: the local query per scope, the server
// search stored in its own account's database, two searches of one keyword
// answered in reverse, local-then-server, the paged conversation search and
// cancels.
#include <chrono>
#include <set>

#include <gtest/gtest.h>

#include "tests/service/fault_script.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using moduleworld::Outcome;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

TEST(MailModuleSearchStatement, ScopesPagesAndFolders) {
    struct Case {
        int32_t scope;
        uint64_t folder;
        int32_t length;
        int32_t offset;
        int32_t likes;
        std::vector<std::string> has;
        std::vector<std::string> lacks;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0, 4, {"type <= 1", "type > 1", "subject like ?", "body like ?"}, {"LIMIT", "OFFSET"}},
        {1, 0, 10, 0, 1, {"body like ?", " LIMIT 10"}, {"subject", "OFFSET"}},
        {2, 42, 10, 20, 1, {"subject like ? )AND folderRID = 42 order by", " LIMIT 10 OFFSET 20"}, {"body", "= ?"}},
        {3, 0, 0, 0, 1, {"type <= 1"}, {"type > 1"}},
        {4, 0, 0, 0, 1, {"type > 1"}, {"type <= 1"}},
        // An offset alone still pages: SQLite takes OFFSET only after LIMIT.
        {5, 0, 0, 30, 0, {"UNION", "email = ?", " LIMIT -1 OFFSET 30"}, {"like ?"}},
    };
    for (const auto& c : cases) {
        int32_t likes = -1;
        const auto sql = wan::MailModule::LocalSearchStatement(c.scope, c.folder, c.length, c.offset, &likes);
        EXPECT_EQ(likes, c.likes) << c.scope;
        for (const auto& part : c.has) EXPECT_NE(sql.find(part), std::string::npos) << c.scope << ": " << sql;
        for (const auto& part : c.lacks) EXPECT_EQ(sql.find(part), std::string::npos) << c.scope << ": " << sql;
        EXPECT_NE(sql.find(" order by sendDate desc"), std::string::npos);
    }
}

class MailModuleSearch : public ::testing::Test {
protected:
    std::vector<std::string> subjects(const wan::MailRows& mails) {
        std::vector<std::string> out;
        for (const auto& mail : mails) out.push_back(mail->subject());
        return out;
    }
    // Runs a search and waits for `answers` completions or a failure.
    struct Found {
        std::vector<wan::MailRows> pages;
        Outcome outcome;
    };

    ModuleWorld w;
};

TEST_F(MailModuleSearch, LocalScopesFindTheirMails) {
    auto a = mailworld::serverMail("alpha report", "ann@example.com", 1700000000000);
    auto b = mailworld::serverMail("beta", "bob@example.com", 1700000060000);
    b["to"] = json::array({{{"address", "ann@example.com"}, {"alias", "Ann"}}});
    auto c = mailworld::serverMail("gamma", mailworld::kEmail, 1700000120000, true);
    c["to"] = json::array({{{"address", "ann@example.com"}, {"alias", "Ann"}}});
    for (auto* mail : {&a, &b, &c}) w.world.file("1", *mail);
    ASSERT_TRUE(w.world.sync("1").ok);
    // Bodies come with a mail's detail, not with the sync.
    w.world.exec("INSERT INTO MailBody (rid, body) VALUES (77001, '<p>zebra</p>')");
    w.world.exec("UPDATE Mail SET mailBodyRID = 77001 WHERE subject = 'alpha report'");

    struct Case {
        int32_t scope;
        std::string keyword;
        std::vector<std::string> subjects;
        std::string folderId = "";
    };
    for (const auto& c : std::vector<Case>{{2, "alpha", {"alpha report"}},
                                           {1, "zebra", {"alpha report"}},
                                           {3, "ann@", {"alpha report"}},
                                           {4, "ann@", {"gamma", "beta"}},
                                           {0, "ann@", {"gamma", "beta", "alpha report"}},
                                           // exchanged with the address: it sent one, and the account wrote to it.
                                           {5, "ann@example.com", {"gamma", "alpha report"}},
                                           // a known folder restricts the search, an unknown one does not.
                                           {0, "ann@", {"gamma", "beta", "alpha report"}, "1"},
                                           {0, "ann@", {}, "2"},
                                           {0, "ann@", {"gamma", "beta", "alpha report"}, "no such folder"}}) {
        auto param = std::make_shared<wan::SearchParam>();
        param->keyword = c.keyword;
        param->scope = c.scope;
        param->extras = {{"email", mailworld::kEmail}};
        if (!c.folderId.empty()) param->extras["folderID"] = c.folderId;
        wan::MailRows got;
        bool done = false;
        w.module->SearchItems(param, w.world.database, [&](const wan::MailRows& mails, const std::string&) {
            got = mails;
            done = true;
        });
        ASSERT_TRUE(runMainUntil([&] { return done; })) << c.scope;
        EXPECT_EQ(subjects(got), c.subjects) << c.scope << " " << c.keyword << " " << c.folderId;
    }

    // Without the account's address no query runs; the caller still hears.
    auto param = std::make_shared<wan::SearchParam>();
    param->keyword = "alpha";
    param->scope = 2;
    int answers = 0;
    wan::MailRows got;
    w.module->SearchItems(param, w.world.database, [&](const wan::MailRows& mails, const std::string&) {
        got = mails;
        ++answers;
    });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(answers, 1);
    EXPECT_TRUE(got.empty());
}

TEST_F(MailModuleSearch, LocalThenServerAnswersTwiceAndACancelStopsBothSteps) {
    w.world.file("1", mailworld::serverMail("invoice local", "x@example.com", 1700000000000));
    ASSERT_TRUE(w.world.sync("1").ok);
    w.world.file("5", mailworld::serverMail("invoice remote", "y@example.com", 1700000500000));

    std::vector<std::vector<std::string>> pages;
    Outcome outcome;
    w.module->searchMails(
        "invoice", 2, 2, {}, 0, 20, w.world.account,
        [&](const wan::MailRows& mails) { pages.push_back(subjects(mails)); }, outcome.failure());
    ASSERT_TRUE(runMainUntil([&] { return pages.size() == 2; }));
    quenrak::test::drainMain();
    EXPECT_EQ(pages[0], (std::vector<std::string>{"invoice local"}));
    EXPECT_EQ(std::set<std::string>(pages[1].begin(), pages[1].end()),
              (std::set<std::string>{"invoice local", "invoice remote"}));
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_NE(w.world.mail(w.world.value("SELECT itemID FROM Mail WHERE subject = 'invoice remote'")), nullptr);

    // Cancelled at once: neither the local nor the server step answers.
    const auto before = w.requests("v1/items/search").size();
    int answers = 0;
    Outcome cancelled;
    auto handle = w.module->searchMails("invoice", 2, 2, {}, 0, 20, w.world.account,
                                        [&](const wan::MailRows&) { answers++; }, cancelled.failure());
    handle->cancel();
    quenrak::test::flushWrites(w.world.database);
    quenrak::test::drainMain();
    runMainUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(answers, 0);
    EXPECT_EQ(cancelled.calls(), 0);
    EXPECT_EQ(w.requests("v1/items/search").size(), before);
}

TEST_F(MailModuleSearch, TwoSearchesOfOneKeywordAnsweredInReverseBothAnswer) {
    w.seed("1", 10);
    // The first request is held at the service until the second has answered.
    // The second is sent only once the first is there: the hold goes to
    // whichever request arrives first.
    auto& service = w.world.world.service;
    service.script("api", "v1/items/search", faults::stall());
    Outcome first;
    Outcome second;
    std::vector<int> order;
    for (auto* outcome : {&first, &second}) {
        if (outcome == &second) {
            ASSERT_TRUE(runMainUntil([&] {
                return service.waitForInFlight("api", "v1/items/search", 1, std::chrono::milliseconds(0));
            }));
        }
        w.module->loadMoreUnreadMails(w.world.folder("1"), nullptr, 5, w.world.account,
                                      [outcome, &order, &first](const wan::MailRows& mails) {
                                          EXPECT_EQ(mails.size(), 5u);
                                          order.push_back(outcome == &first ? 1 : 2);
                                          outcome->successes++;
                                      },
                                      outcome->failure());
    }
    w.wait(second);
    service.releaseStalled();
    w.wait(first);
    EXPECT_EQ(first.successes, 1);
    EXPECT_EQ(second.successes, 1);
    EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(MailModuleSearch, ServerResultsLandInTheirOwnAccountsDatabase) {
    // A second account with its own database and mailbox.
    const std::string other = "zoe@example.com";
    auto second = w.world.world.module->SignIn(other);
    auto otherDb = wan::SDKContext::sharedInstance()->GetContext(other);
    ASSERT_NE(otherDb, nullptr);
    otherDb->setName(other);
    w.world.world.service.addAccount(other, "token-zoe");
    wan::RPCClientFactory::sharedInstance()->get_client(other)->setToken("token-zoe");
    otherDb->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        wan::MailPersistentService().PrepareLocalData(otherDb, c, second);
        auto row = std::make_shared<wan::MutableFolder>(otherDb);
        row->setFolderID("1");
        row->setType(0);
        row->setName("Inbox");
        row->insertObject(c);
    });
    w.world.state([&](quenrak::testservice::StateData& d) {
        d.items.addFolder(other, "1");
        d.mailbox.file(d.items, other, "1", mailworld::serverMail("for zoe", "q@example.com", 1700000000000));
    });
    w.world.file("1", mailworld::serverMail("for mia", "q@example.com", 1700000000000));

    Outcome mine;
    Outcome theirs;
    w.module->searchMails("for", 2, 1, {}, 0, 20, w.world.account, [&](const wan::MailRows&) { mine.successes++; },
                          mine.failure());
    w.module->searchMails("for", 2, 1, {}, 0, 20, second, [&](const wan::MailRows&) { theirs.successes++; },
                          theirs.failure());
    w.wait(mine);
    w.wait(theirs);
    quenrak::test::flushWrites(otherDb);
    EXPECT_EQ(w.world.value("SELECT group_concat(subject) FROM Mail"), "for mia");
    std::string stored;
    otherDb->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = gem::SQLQuery::prepare(c, "SELECT group_concat(subject) FROM Mail", false);
        if (q && q->next()) stored = q->stringValueAtIndex(0);
    });
    EXPECT_EQ(stored, "for zoe");
}

TEST_F(MailModuleSearch, ConversationSearchPagesInSequenceUpToTheTotal) {
    for (int i = 0; i < 250; ++i) {
        auto mail = mailworld::serverMail("topic " + std::to_string(i), "p@example.com", 1700000000000 + i * 1000);
        mail["sessionId"] = "t" + std::to_string(i / 2);
        w.world.file("1", mail);
    }
    size_t mails = 0;
    int pages = 0;
    Outcome outcome;
    w.module->searchSessions(
        "topic", 2, 100, w.world.account, [&](const wan::SessionRows&) { pages++; },
        [&](const wan::MailRows& single) { mails += single.size(); }, outcome.failure(), outcome.success());
    w.wait(outcome);
    EXPECT_EQ(outcome.successes, 1) << outcome.code;
    EXPECT_EQ(pages, 3);
    const auto requests = w.requests("v1/items/search");
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0]["offset"], 0);
    EXPECT_EQ(requests[1]["offset"], 100);
    EXPECT_EQ(requests[2]["offset"], 200);
    EXPECT_EQ(w.world.value("SELECT COUNT(*) FROM Mail"), "250");

    // A "mailList" that is not an array answers an empty page, once.
    w.world.world.service.script(
        "api", "v1/items/search",
        faults::answer(quenrak::testservice::Reply::success({{"mailList", 7}, {"total", 1}})));
    Outcome odd;
    int oddPages = 0;
    w.module->searchSessions("topic", 2, 100, w.world.account, [&](const wan::SessionRows&) { oddPages++; }, nullptr,
                             odd.failure(), odd.success());
    w.wait(odd);
    EXPECT_EQ(odd.successes, 1);
    EXPECT_EQ(oddPages, 1);
}

// The search ends where it is stopped, also between a page's request and
// its hand-over: cancelled while a page's conversations are handed over, it
// asks for no further page; with the module gone before a page is grouped,
// the caller hears that failure instead of the page.
TEST_F(MailModuleSearch, AConversationSearchEndsWhereItIsCancelledOrItsModuleGoes) {
    for (int i = 0; i < 250; ++i) {
        auto mail = mailworld::serverMail("topic " + std::to_string(i), "p@example.com", 1700000000000 + i * 1000);
        mail["sessionId"] = "t" + std::to_string(i / 2);
        w.world.file("1", mail);
    }
    // What a search's functions heard; held by them, as they may outlive a
    // block of this test when the search goes on.
    struct Heard {
        int pages = 0;
        Outcome outcome;
    };
    {
        auto heard = std::make_shared<Heard>();
        auto handle = std::make_shared<std::shared_ptr<zorvel_gen::ICancel>>();
        auto heldAtCancel = std::make_shared<size_t>(0);
        *handle = w.module->searchSessions(
            "topic", 2, 100, w.world.account,
            [heard, handle, heldAtCancel](const wan::SessionRows&) {
                if (++heard->pages > 1) return;
                // The page's request has ended: only the search's own parts
                // are left to cancel.
                (*handle)->cancel();
                if (auto list = std::dynamic_pointer_cast<wan::CancelItems>(*handle)) *heldAtCancel = list->heldCount();
            },
            nullptr, heard->outcome.failure(), heard->outcome.success());
        ASSERT_TRUE(runMainUntil([&] { return heard->pages > 0; }));
        quenrak::test::flushWrites(w.world.database);
        quenrak::test::drainMain();
        // Another page would have put its request in the list.
        auto list = std::dynamic_pointer_cast<wan::CancelItems>(*handle);
        ASSERT_TRUE(list);
        EXPECT_EQ(list->heldCount(), *heldAtCancel);
        EXPECT_EQ(heard->pages, 1);
        EXPECT_EQ(heard->outcome.calls(), 0);
        EXPECT_TRUE(w.world.world.service.waitForInFlight("api", "v1/items/search", 0, std::chrono::seconds(30)));
        EXPECT_EQ(w.requests("v1/items/search").size(), 1u);
    }
    {
        w.world.world.service.script("api", "v1/items/search", faults::stall());
        auto heard = std::make_shared<Heard>();
        w.module->searchSessions(
            "topic", 2, 100, w.world.account, [heard](const wan::SessionRows&) { heard->pages++; }, nullptr,
            heard->outcome.failure(), heard->outcome.success());
        ASSERT_TRUE(runMainUntil([&] {
            return w.world.world.service.waitForInFlight("api", "v1/items/search", 1, std::chrono::milliseconds(0));
        }));
        // The module is let go (another takes its slot) while the page is out.
        auto successor = wan::MailModule::Create(wan::SDKContext::sharedInstance());
        wan::SDKRoot::Process()->Set(successor);
        w.module = successor;
        w.world.world.service.releaseStalled();
        w.wait(heard->outcome);
        EXPECT_EQ(heard->pages, 0);
        EXPECT_EQ(heard->outcome.failures, 1);
        EXPECT_EQ(heard->outcome.code, 300);
    }
}

}  // namespace
