// A client whose mail module comes from `MailModule::Install` alone (the
// way the application makes it, with the agents' task seams empty before)
// refreshes a folder, saves a draft to the service, sends it and searches
// the service (through the search engine, which reports the search's time).
#include <atomic>

#include <gtest/gtest.h>

#include "attendee.h"
#include "src/mail/agent/mail_agent.h"
#include "src/mail/module/mail_module.h"
#include "tests/src/mail/agent_answers.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::kEmail;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;

// An operation's answers, waited for on the main loop.
struct WiringHeard : mailworld::AgentAnswers {
    bool wait() {
        return runMainUntil([this] { return calls() > 0; }, std::chrono::seconds(30));
    }
};

TEST(MailKitWiring, TheInstalledModuleRefreshesSavesDraftsSendsAndSearches) {
    mailworld::EmptyAgentSeams empty;
    MailWorld w([] { wan::MailModule::Install(); });
    auto module = wan::MailModule::GetInstance();
    ASSERT_NE(module, nullptr) << "the kit's factory made the installed module";

    w.file("1", mailworld::serverMail("quarterly figures", "a@x.test", 1700000000000));
    WiringHeard refreshed;
    module->refreshMailForFolders({w.folder("1")}, w.account, refreshed.success(), refreshed.failure());
    ASSERT_TRUE(refreshed.wait());
    EXPECT_EQ(refreshed.successes, 1) << refreshed.code;
    EXPECT_EQ(w.value("SELECT COUNT(*) FROM Mail WHERE subject = 'quarterly figures'"), "1");

    auto mail = module->createMail(w.account);
    ASSERT_NE(mail, nullptr);
    mail->setSubject("wired");
    auto to = std::make_shared<wan::MutableAttendee>();
    to->setEmail("bob@example.com");
    mail->setToRecipients({to});
    module->createOrUpdateMailBody("<p>wired</p>", true, mail, w.account);
    WiringHeard stored;
    WiringHeard saved;
    module->saveDraft(mail, false, w.account, true, stored.success(), saved.success(), saved.failure(), nullptr);
    ASSERT_TRUE(saved.wait());
    EXPECT_EQ(saved.successes, 1) << saved.code;
    quenrak::test::flushWrites(w.database);
    auto draft = wan::Mail::objectWithRID(mail->rid(), w.database);
    ASSERT_NE(draft, nullptr);
    ASSERT_FALSE(draft->itemID().empty());

    WiringHeard sent;
    ASSERT_NE(module->sendMail(draft, w.account, false, sent.success(), sent.failure(), nullptr, true), nullptr);
    ASSERT_TRUE(sent.wait());
    EXPECT_EQ(sent.successes, 1) << sent.code;
    const auto inSent = w.state([](quenrak::testservice::StateData& d) { return d.items.items(kEmail, "3"); });
    ASSERT_EQ(inSent.size(), 1u);
    EXPECT_EQ(inSent[0].value("subject", ""), "wired");

    // The agent's search is the engine's, which reports its time.
    auto holder = wan::PlatformImpHolder::sharedInstance();
    std::shared_ptr<zorvel_gen::AppMonitor> savedMonitor = holder->app_monitor;
    auto costs = std::make_shared<mailworld::CostLog>();
    holder->app_monitor = costs;
    std::atomic<int> found{0};
    std::atomic<int> searchFailures{0};
    auto agent = wan::MailAgentProvider::GetInstance()->GetSyncAgent(w.account);
    agent->SearchMails(
        "quarterly", wan::MailSearchOption(), 0, 20,
        [&](const std::vector<std::shared_ptr<wan::Mail>>& mails, const std::string&) {
            if (!mails.empty()) found++;
        },
        // Code 0 there is the end mark after the results.
        [&](const std::string&, int32_t code, const std::string&) { searchFailures += code != 0 ? 1 : 0; });
    ASSERT_TRUE(runMainUntil([&] { return found + searchFailures > 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(found.load(), 1);
    EXPECT_EQ(searchFailures.load(), 0);
    holder->app_monitor = savedMonitor;
    EXPECT_EQ(costs->all(), std::vector<std::string>{"APP/SearchRemoteMail"});
}

}  // namespace
