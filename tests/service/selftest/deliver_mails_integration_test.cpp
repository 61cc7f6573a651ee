// The test-only route that brings many mails into a folder at once, as a
// sync after a long absence does: each dated after everything the account
// holds, the first ones joining the folder's oldest conversations, the
// folder's change notice queued for the account.
#include <gtest/gtest.h>

#include <set>

#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using nlohmann::json;

constexpr const char* kUser = "reader@quenrak.test";

class DeliverMails : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        service.addAccount(kUser, "tok-reader");
        service.state().with([](StateData& d) {
            d.items.addFolder(kUser, "21");
            return 0;
        });
        // Three conversations, the second one's last mail the oldest.
        for (const auto& [session, date] : std::vector<std::pair<std::string, int64_t>>{
                 {"s-new", 3000}, {"s-old", 1000}, {"s-mid", 2000}, {"s-new", 5000}}) {
            // The last mails are dated 1000 for s-old, 2000 for s-mid and 5000 for s-new, so the
            // conversations' age differs from the order of filing. 5000 is the newest date that
            // delivered mails must pass.
            service.deliverMail(kUser, "21",
                                {{"subject", "About " + session}, {"date", date}, {"sessionId", session}});
        }
    }
    json deliver(const Params& query) { return http.get(url("api", "_test/deliver_mails"), query).json(); }
    // The tests count on delivered mails standing after the four seeded ones, from index 4 on.
    std::vector<json> mails() {
        return service.state().with([](StateData& d) { return d.mailbox.mailsIn(kUser, "21"); });
    }

    CurlSession http;
};

TEST_F(DeliverMails, NewMailsComeAfterAllOthersAndTheFirstJoinTheOldestConversations) {
    // Counted first, so that notices queued by the seeding do not matter.
    const size_t pushesBefore =
        service.state().with([](StateData& d) { return d.push.pendingLines[kUser].size(); });
    const json answer = deliver({{"account", kUser}, {"folder", "21"}, {"count", "5"}, {"replies", "2"}});
    EXPECT_EQ(answer["filed"], 5);
    // Conversations are ranked by their last mail, oldest first. s-new has a mail of 3000 but also
    // one of 5000, so it comes third and gets no reply.
    EXPECT_EQ(answer["replied"], json::array({"s-old", "s-mid"}));
    const std::vector<json> all = mails();
    ASSERT_EQ(all.size(), 9u);
    std::set<std::string> sessions;
    int64_t previous = 5000;
    for (size_t i = 4; i < all.size(); ++i) {
        // Strictly later each time: the first against the seeded 5000, then each against the one
        // before it.
        EXPECT_GT(all[i].value("date", int64_t{0}), previous) << i;
        previous = all[i].value("date", int64_t{0});
        sessions.insert(all[i].value("sessionId", ""));
    }
    EXPECT_EQ(all[4].value("subject", ""), "Re: About s-old");
    // The number in a new session's name is the mail's index in the batch: 0 and 1 went out as
    // replies, so the new conversations start at "delivered-2".
    EXPECT_EQ(sessions, (std::set<std::string>{"s-old", "s-mid", "delivered-2", "delivered-3", "delivered-4"}));
    // One change notice for the folder.
    const auto lines = service.state().with([](StateData& d) { return d.push.pendingLines[kUser]; });
    // Five mails, yet a single line: the notice is for the folder, not for each mail.
    ASSERT_EQ(lines.size(), pushesBefore + 1);
    const json notice = json::parse(lines.back());
    EXPECT_EQ(notice["type"], "800");
    EXPECT_EQ(notice["data"]["folders"][0]["folderId"], "21");
}

TEST_F(DeliverMails, AGivenSubjectAndBodyAreTheNewMails) {
    deliver({{"account", kUser}, {"folder", "21"}, {"count", "1"}, {"subject", "Links"}, {"html", "<p>x</p>"}});
    const std::vector<json> all = mails();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.back().value("subject", ""), "Links");
    EXPECT_EQ(all.back().value("bodyHTML", ""), "<p>x</p>");
    deliver({{"account", kUser}, {"folder", "21"}, {"count", "2"}, {"subject", "Batch"}});
    // A batch of two has the index, counted from 0, added to the subject, so the last is "Batch
    // 1". The single mail above kept "Links" unchanged.
    EXPECT_EQ(mails().back().value("subject", ""), "Batch 1");
}

TEST_F(DeliverMails, ABadRequestFilesNothing) {
    // In turn: no account, a count that is no number, a count of zero, and more replies than
    // mails.
    for (const Params& query : std::vector<Params>{{{"folder", "21"}, {"count", "3"}},
                                                   {{"account", kUser}, {"folder", "21"}, {"count", "many"}},
                                                   {{"account", kUser}, {"folder", "21"}, {"count", "0"}},
                                                   {{"account", kUser}, {"folder", "21"}, {"count", "2"}, {"replies", "3"}}}) {
        const HttpResponse response = http.get(url("api", "_test/deliver_mails"), query);
        EXPECT_EQ(response.json().value("resultCode", 0), 400) << response.body;
    }
    // Checked once after all four requests: only the seeded mails are there, so none was filed in
    // part before its refusal.
    EXPECT_EQ(mails().size(), 4u);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
