// The global mail service over the mail world: announcing synced mails sent
// after its start, the unread recount of every pass, push payloads, read and
// tag notifications, invitation answers and the crawl policy's delegate.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "calendar.h"
#include "driver/util/clock.h"
#include "session.h"
#include "src/mail/crawler/crawler_delegate.h"
#include "src/mail/global/mail_global_service.h"
#include "src/mail/service/sdk_config_data.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::MailWorld;
using mailworld::NoticeLog;

// Writes each call as one line of text in order of arrival, so a test can compare the whole
// history at once. Recording and reading both take the mutex, since the calls may come from a
// thread other than the test's.
class Delegate final : public zorvel_gen::MailNotificationDelegate {
public:
    void OnMailRecieved(const std::shared_ptr<zorvel_gen::MailItem>& m) override { add("received:" + m->item_id()); }
    void OnMailShouldNotify(const std::shared_ptr<zorvel_gen::MailItem>& m) override { add("notify:" + m->item_id()); }
    // Every ID is followed by a comma and the user's address comes last, as in "remove:a,b," and
    // then the address; a null user is written as "nobody".
    void OnMailShouldRemoveNotify(const std::vector<std::string>& ids, const std::shared_ptr<zorvel_gen::User>& user) override {
        std::string text = "remove:";
        for (const auto& id : ids) text += id + ",";
        add(text + (user ? user->email() : "nobody"));
    }
    // Returns a copy made under the lock, so the caller can search or sort it while further calls
    // arrive.
    std::vector<std::string> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }

private:
    void add(std::string call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(std::move(call));
    }
    std::mutex mutex;
    std::vector<std::string> calls;
};

// The service is built on a raw pointer to the world's root, so the world is declared first and is
// destroyed after the service.
class GlobalService : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<wan::MailGlobalServiceImpl>(world.world.root().get());
        service->Init(false);
        service->setNotificationDelegate(delegate);
    }

    // Waits for the write to finish, so the mail can be found in the database once this returns;
    // the wait is also what allows the block to fill the local row by reference.
    std::shared_ptr<wan::Mail> addMail(const std::string& id, int64_t date, bool read) {
        std::shared_ptr<wan::Mail> row;
        world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto mail = std::make_shared<wan::MutableMail>(world.database);
            mail->setItemID(id);
            mail->setSendDate(date);
            mail->setIsRead(read);
            mail->setSubject("subject " + id);
            mail->setFolderRID(world.folder("1")->rid());
            mail->insertObject(c);
            row = mail;
        });
        return row;
    }

    // Every row is entered as created, so the kind is what sets the groups of a test apart.
    std::shared_ptr<wan::IncrementDataGroup> group(int32_t kind, const std::vector<std::shared_ptr<wan::Mail>>& rows) {
        auto g = std::make_shared<wan::IncrementDataGroup>(mailworld::kEmail, "mails", kind);
        for (const auto& row : rows) g->AddCreated(row);
        return g;
    }

    MailWorld world;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    std::shared_ptr<wan::MailGlobalServiceImpl> service;
};

// Four mails straddle the start time at -60, 0, +60 and +120 seconds. Being sent exactly at the
// start is not enough, so the normal pass announces the last two. The first-sync and load-more
// passes announce nothing although their mails are late enough, but each still causes a recount,
// which makes three.
TEST_F(GlobalService, AnnouncesOnlyMailsSentAfterItsStartAndRecountsUnreadForEveryGroup) {
    // Both logs exist before the first pass so that they see every notification it posts.
    NoticeLog announced("PushMailReceiverd");
    NoticeLog recounted("FolderUnreadCountChanged");
    // Taken from the service and not from the current time, so that the mail dated exactly at the
    // boundary really hits it.
    const int64_t start = service->startTime();
    auto before = addMail("before", start - 60, false);
    auto same = addMail("same", start, false);
    auto unread = addMail("unread", start + 60, false);
    auto read = addMail("read", start + 120, true);
    service->OnIncrement(group(wan::IncrementDataGroup::kNormal, {before, same, unread, read}));
    service->OnIncrement(group(wan::IncrementDataGroup::kFirstSync, {unread}));
    service->OnIncrement(group(wan::IncrementDataGroup::kLoadMore, {read}));
    ASSERT_EQ(announced.all().size(), 1u);
    const auto info = announced.all()[0];
    EXPECT_EQ(info["email"].string_value(), mailworld::kEmail);
    // The announcement lists read mails too; whether a mail is read matters for the delegate's
    // notice further down.
    ASSERT_EQ(info["items"].array_items().size(), 2u);
    EXPECT_EQ(info["items"][0].string_value(), "unread");
    EXPECT_EQ(info["items"][1].string_value(), "read");
    EXPECT_EQ(recounted.all().size(), 3u);
    // Synced mails: a notice for the unread one only, none "received".
    ASSERT_TRUE(mailworld::runMainUntil([&] { return !delegate->all().empty(); }));
    // The wait above ends at the first call. Draining lets further ones arrive, so an unwanted
    // second notice or a "received" would fail the comparison.
    quenrak::test::drainMain();
    EXPECT_EQ(delegate->all(), std::vector<std::string>{"notify:unread"});
}

// The mail's ID is the third field of the body, split at "|", and the address selects the user. Of
// the six payloads, two name both a mail and a user that exist: m1 is unread and gives two calls,
// m2 is read and gives one.
TEST_F(GlobalService, PushPayloadsNamingNoMailOrNoUserAreIgnored) {
    addMail("m1", wan::NowSeconds(), false);
    addMail("m2", wan::NowSeconds(), true);
    struct Case {
        const char* body;
        const char* email;
        int32_t action;
    };
    const Case cases[] = {
        {"0|0", mailworld::kEmail, 0},                // no third field
        {"", mailworld::kEmail, 0},                   // none at all
        {"0|0|m1|a@example.com", "nobody@example.com", 0},  // no such user
        {"0|0|m1|a@example.com", mailworld::kEmail, 0},     // unread: notice and received
        {"0|0|m2|a@example.com", mailworld::kEmail, 0},     // read: received only
        {"0|0|gone|a@example.com", mailworld::kEmail, 0},   // no such mail
    };
    for (const auto& c : cases) {
        service->OnReceivePayload(json11::Json::object{{"MsgBody", c.body}, {"Email", c.email}}, c.action, false);
    }
    quenrak::test::flushWrites(world.database);
    // Three is the full expected number; the drain that follows gives any surplus call time to
    // show up before the exact comparison.
    ASSERT_TRUE(mailworld::runMainUntil([&] { return delegate->all().size() >= 3; }));
    quenrak::test::drainMain();
    // Each payload looks its mail up on its own, so two mails' answers may
    // come in either order; one mail's notice still comes before its
    // "received".
    auto seen = delegate->all();
    // If the notice were missing, its position would be the end of the list and the comparison
    // would fail. A missing "received" would pass here and is caught by the full comparison below.
    const auto notice = std::find(seen.begin(), seen.end(), "notify:m1");
    EXPECT_LT(notice - seen.begin(), std::find(seen.begin(), seen.end(), "received:m1") - seen.begin());
    // Sorting removes the order between the two mails, which may vary; the order that matters has
    // been checked already.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"notify:m1", "received:m1", "received:m2"}));
    // A tag refresh for an address without a user does nothing.
    wan::NotificationCenter::defaultCenter()->postNotification("TagNeedsSyncNotification",
                                                               json11::Json::object{{"email", "nobody@example.com"}});
}

// Item IDs are accepted as an array. The second post gives a plain string instead and is ignored,
// so one removal is expected in all. It is read straight after posting, without running the main
// loop, so the delegate has to be called during the post.
TEST_F(GlobalService, ReadChangesWithdrawNoticesForTheUser) {
    wan::NotificationCenter::defaultCenter()->postNotification(
        "MAIL_READ_CHANGE_NOTIFICATION",
        json11::Json::object{{"itemIds", json11::Json::array{"a", "b"}}, {"email", mailworld::kEmail}});
    wan::NotificationCenter::defaultCenter()->postNotification(
        "MAIL_READ_CHANGE_NOTIFICATION", json11::Json::object{{"itemIds", "a"}, {"email", mailworld::kEmail}});
    EXPECT_EQ(delegate->all(), std::vector<std::string>{std::string("remove:a,b,") + mailworld::kEmail});
}

// The calendar's item ID equals the business key of both the mail and the conversation, and the
// two also share the session ID.
TEST_F(GlobalService, AnInvitationAnswerIsKeptInTheMailAndItsConversation) {
    world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        auto mail = std::make_shared<wan::MutableMail>(world.database);
        mail->setItemID("invite");
        mail->setBizType(1);
        mail->setBizKey("cal-1");
        mail->setSessionID("s1");
        // An existing key in the extension, there to show that the answer is added to the stored
        // object and does not replace it.
        mail->setBizExtension("{\"keep\":true}");
        mail->insertObject(c);
        // The conversation is stored without an extension of its own, so the "keep" entry expected
        // in it afterwards has to come from the mail.
        auto session = std::make_shared<wan::MutableSession>(world.database);
        session->setSessionID("s1");
        session->setBizKey("cal-1");
        session->insertObject(c);
        // The calendar is never inserted; the service works from the object it is given.
        auto calendar = std::make_shared<wan::MutableCalendar>();
        calendar->setItemID("cal-1");
        // Runs on the connection that has just inserted the rows, inside the same write block, so
        // the update sees them before the block ends.
        service->OnResponseUpdate(calendar, nullptr, 2, c);
    });
    // The comparison is on the exact text. The spaces after the colons come from writing the JSON
    // out again, as the stored input had none.
    EXPECT_EQ(world.value("SELECT bizExtension FROM Mail WHERE itemID = 'invite'"),
              "{\"keep\": true, \"response_status\": 2}");
    EXPECT_EQ(world.value("SELECT bizExtension FROM Session WHERE sessionID = 's1'"),
              "{\"keep\": true, \"response_status\": 2}");
}

// A crawler that counts how often the delegate resumes it.
class CountingCrawler final : public wan::ICrawler {
public:
    void OnResume() override { resumes++; }
    int resumes = 0;
};

// The process-wide crawl settings a policy changes, given back at the end:
// the crawler tests that run later in the program read them.
struct KeptCrawlSettings {
    KeptCrawlSettings()
        : body(config->crawlBody()), resource(config->crawlResource()), mailLimit(config->crawlMailLimit()),
          mailAge(config->crawlMailAgeLimit()), itemAge(config->crawlItemAgeLimit()),
          itemCount(config->crawlItemCountLimit()) {}
    // As a destructor this also runs when a failed assertion leaves the test early, so the changed
    // limits do not leak into later tests.
    ~KeptCrawlSettings() {
        config->setCrawlBody(body);
        config->setCrawlResource(resource);
        config->setCrawlMailLimit(mailLimit);
        config->setCrawlMailAgeLimit(mailAge);
        config->setCrawlItemAgeLimit(itemAge);
        config->setCrawlItemCountLimit(itemCount);
    }
    // First: the values below are read through it.
    const std::shared_ptr<wan::SDKConfigData> config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    // Declared after the pointer because members are initialised in declaration order, whatever
    // order the initialiser list uses.
    const bool body, resource;
    const int32_t mailLimit;
    const int64_t mailAge, itemAge, itemCount;
};

TEST(CrawlerDelegate, TheNetworkDecidesLimitsPermissionAndResumes) {
    // Must come before the first policy update, since it saves whatever values are in force when
    // it is built.
    KeptCrawlSettings kept;
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    auto delegate = std::make_shared<wan::CrawlerDelegateImpl>();
    auto crawler = std::make_shared<CountingCrawler>();
    delegate->setCrawler(crawler);
    zorvel_gen::MailCrawlPolicy policy;  // only Wi-Fi, the defaults
    // The larger values apply on Wi-Fi and the smaller ones on a mobile network; distinct numbers
    // show which set was chosen.
    policy.itemTimeMax = 700;
    policy.itemTimeMin = 200;
    policy.itemCountMax = 50;
    policy.itemCountMin = 10;
    delegate->UpdatePolicy(policy);
    // No network has been reported yet, and the update already puts the larger count in force.
    EXPECT_EQ(config->crawlItemCountLimit(), 50);
    using S = zorvel_gen::NetworkStatus;
    // On a mobile network the limits drop to the smaller set even though the Wi-Fi-only policy
    // forbids crawling there.
    delegate->onNetworkStatusChanged(S::kReachableViaWWAN);
    EXPECT_FALSE(delegate->canStartCrawl());
    EXPECT_EQ(config->crawlItemCountLimit(), 10);
    EXPECT_EQ(config->crawlItemAgeLimit(), 200);
    EXPECT_EQ(crawler->resumes, 0);
    delegate->onNetworkStatusChanged(S::kReachableViaWiFi);
    // The repeated report changes nothing: the crawler is resumed when crawling goes from
    // forbidden to allowed, not on each Wi-Fi report, so the count stays at 1.
    delegate->onNetworkStatusChanged(S::kReachableViaWiFi);
    EXPECT_TRUE(delegate->canCrawlNewMails());
    EXPECT_EQ(config->crawlItemCountLimit(), 50);
    EXPECT_EQ(crawler->resumes, 1);
    delegate->onNetworkStatusChanged(S::kNotReachable);
    EXPECT_FALSE(delegate->canStartCrawl());
    EXPECT_EQ(crawler->resumes, 1);
    // Lifting the restriction while there is no network does not grant permission by itself.
    policy.onlyWifi = false;
    delegate->UpdatePolicy(policy);
    EXPECT_FALSE(delegate->canStartCrawl());  // until the next report
    // The same network that was refused earlier is now allowed, and this second change from
    // forbidden to allowed brings the resumes to 2.
    delegate->onNetworkStatusChanged(S::kReachableViaWWAN);
    EXPECT_TRUE(delegate->canStartCrawl());
    EXPECT_EQ(crawler->resumes, 2);
}

}  // namespace
