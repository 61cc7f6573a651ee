// The mail service's lookups and single-shot operations over a real user
// database: mail and tag lists by folder kind, the favourite tags, a mail by
// id, the oldest unread mail and the paging of unread mails, the import of
// an attachment, the sending-state hook, the folder visit recount, and
// marking a folder read against the local test service.
#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "src/mail/service/mail_service.h"
#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::Answers;
using mailworld::MailWorld;
using mailworld::StandIns;
using quenrak::test::runMainUntil;

class ItemAnswer final : public zorvel_gen::MailItemCallback {
public:
    void call(const std::shared_ptr<zorvel_gen::MailItem>& item) override {
        std::lock_guard<std::mutex> lock(mutex);
        items.push_back(item);
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return items.size();
    }
    std::mutex mutex;
    std::vector<std::shared_ptr<zorvel_gen::MailItem>> items;
};

// Only the names the import reads are given; the rest is never asked.
class AttachmentStandIn final : public zorvel_gen::AttachmentItem {
public:
    std::string fileName() override { return "note.eml"; }
    std::string attachmentId() override { return "1"; }
    std::string itemId() override { return "mail-7"; }
    int32_t index() override { return 0; }
    int64_t size() override { return 0; }
    std::string localPath() override { return {}; }
    std::string contentId() override { return {}; }
    int64_t downloadStatus() override { return 0; }
    bool previewable() override { return false; }
    std::string thumbnailUrl(float, float) override { return {}; }
    std::string downloadUrl() override { return {}; }
    std::shared_ptr<zorvel_gen::ICancel> GetPreviewURL(const std::shared_ptr<zorvel_gen::StringCallback>&,
                                                       const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        return nullptr;
    }
    void Delete() override {}
    std::shared_ptr<zorvel_gen::ICancel> SaveAsFile(const std::string&,
                                                    const std::shared_ptr<zorvel_gen::ProgressCallback>&,
                                                    const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        return nullptr;
    }
    std::shared_ptr<zorvel_gen::ICancel> GetThumbnail(float, float, const std::shared_ptr<zorvel_gen::ProgressCallback>&,
                                                      const std::shared_ptr<zorvel_gen::DataCallback>&,
                                                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>&) override {
        return nullptr;
    }
};

class StateListener final : public zorvel_gen::MailSendStatusListener {
public:
    void onMailSendProgressUpdate(const std::string&, int64_t, int64_t, int32_t, int32_t) override {}
    void onMailSendComplete(const std::string&, bool, int32_t, int32_t) override {}
    void onMailSendFailure(const std::string&, bool, int32_t, int32_t) override {}
    void onMailSendStateChange(const std::string& id, int32_t step, int32_t code) override {
        changes.push_back(id + ":" + std::to_string(step) + ":" + std::to_string(code));
    }
    std::vector<std::string> changes;
};

class MailServiceReads : public ::testing::Test {
protected:
    MailServiceReads() {
        user = world.world.root()->userCache()->GetUser(mailworld::kEmail, false);
        service = std::dynamic_pointer_cast<wan::MailService>(zorvel_gen::MailService::GetInstance(user));
        module = StandIns::shared().module;
        // Inbox: 3 mails, the middle one read; sent: one unread, older.
        world.exec("INSERT INTO Mail (rid, itemID, folderRID, isRead, sendDate, flagType) VALUES "
                   "(501, 'i1', " + rid("1") + ", 0, 300, 1), (502, 'i2', " + rid("1") + ", 1, 200, 0), "
                   "(503, 'i3', " + rid("1") + ", 0, 250, 0), (504, 's1', " + rid("3") + ", 0, 100, 1)");
    }

    std::string rid(const std::string& folderId) { return std::to_string(world.folder(folderId)->rid()); }

    std::shared_ptr<wan::FolderItem> folderWhere(const std::string& condition) {
        const std::string found = world.value("SELECT rid FROM Folder WHERE " + condition + " LIMIT 1");
        std::shared_ptr<wan::Folder> row;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            row = wan::Folder::objectWithRID(std::stoull(found), c);
        });
        return std::make_shared<wan::FolderItem>(user, row, false);
    }

    std::shared_ptr<wan::TagItem> tag(const std::string& value) {
        std::shared_ptr<wan::Tag> row;
        world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
            auto q = wan::Tag::queryWithCondition("tagValue = ?", c);
            q->bind(value);
            if (q->next()) row = wan::Tag::objectFromQuery(q, 0, false);
        });
        return std::make_shared<wan::TagItem>(world.account, row, 0);
    }

    template <class Model>
    std::vector<std::string> shown(const std::shared_ptr<Model>& model, const std::string& key) {
        for (int i = 0; i < 2; ++i) {
            quenrak::test::flushWrites(world.database);
            model->engine()->readConnection()->queue()->DispatchSync([] {});
            quenrak::test::drainMain();
        }
        std::vector<std::string> values;
        for (uint32_t r = 0; r < model->numberOfRowsInSection(0); ++r) {
            values.push_back(model->objectAtACDIP(makeACDIP(0, r)).objectValue()->valueForKey(key).stringValue());
        }
        return values;
    }

    MailWorld world;
    std::shared_ptr<wan::User> user;
    std::shared_ptr<wan::MailService> service;
    std::shared_ptr<mailworld::StandInMailModule> module;
};

using Values = std::vector<std::string>;

TEST_F(MailServiceReads, MailListsFollowTheFolderKind) {
    EXPECT_EQ(shown(service->GetMailSQLModelWithFolder(folderWhere("folderID = '1'"), 50), "itemID"),
              (Values{"i1", "i3", "i2"}));
    // The local flagged folder lists flagged mails of every folder.
    world.exec("INSERT INTO Folder (rid, folderID, type, name, isLocalFolder) VALUES (601, 'flagged', 2, 'F', 1)");
    EXPECT_EQ(shown(service->GetMailSQLModelWithFolder(folderWhere("rid = 601"), 50), "itemID"), (Values{"i1", "s1"}));
    // The global unread folder: unread mails of every folder in the mail
    // list, only its own (none) in the unread list.
    auto unread = folderWhere("type = 11");
    EXPECT_EQ(shown(service->GetMailSQLModelWithFolder(unread, 50), "itemID"), (Values{"i1", "i3", "s1"}));
    EXPECT_EQ(shown(service->GetUnreadMailSQLModelWithFolder(unread, 50, {}), "itemID"), Values{});
    // An unread list keeps a listed mail that is read later.
    auto inboxUnread = service->GetUnreadMailSQLModelWithFolder(folderWhere("folderID = '1'"), 50, {});
    EXPECT_EQ(shown(inboxUnread, "itemID"), (Values{"i1", "i3"}));
    world.exec("UPDATE Mail SET isRead = 1 WHERE rid = 503");
    EXPECT_EQ(shown(inboxUnread, "itemID"), (Values{"i1", "i3"}));
    EXPECT_EQ(shown(service->GetUnreadMailSQLModelWithFolder(folderWhere("folderID = '1'"), 50, {}), "itemID"),
              Values{"i1"});
}

TEST_F(MailServiceReads, TagListsAndFavourites) {
    world.exec("INSERT INTO Tag (rid, tagValue, tagName, isFavorited, orderAtFavorite) VALUES "
               "(701, 't1', 'Work', 1, 2), (702, 't2', 'Home', 0, 1), (703, 't3', 'Trips', 1, 1)");
    world.exec("UPDATE Tag SET isFavorited = 1 WHERE tagValue IN ('1', '2', '11')");
    world.exec("INSERT INTO MailTagRelation (rid, tagValue, mailRid) VALUES (1, 't1', 501), (2, 't1', 502), "
               "(3, 't1', 502), (4, 't2', 503)");
    // Neither the red flag nor the important tag shows as a favourite.
    EXPECT_EQ(shown(service->GetFavoriteTagModel(), "tagValue"), (Values{"2", "t3", "t1"}));
    EXPECT_EQ(service->GetFavoriteTagModel(), service->GetFavoriteTagModel());
    EXPECT_EQ(shown(service->GetMailSQLModelWithTag(tag("t1"), 50), "itemID"), (Values{"i1", "i2"}));
    EXPECT_EQ(shown(service->GetUnreadMailSQLModelWithTag(tag("t1"), 20, {}), "itemID"), Values{"i1"});
    // The unread list of a tag reads a window of 50, whatever it is asked.
    world.exec("INSERT INTO Tag (rid, tagValue, tagName) VALUES (704, 't9', 'Many')");
    world.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
               "INSERT INTO Mail (rid, itemID, isRead, sendDate) SELECT 1000 + i, 'u' || i, 0, i FROM n");
    world.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
               "INSERT INTO MailTagRelation (rid, tagValue, mailRid) SELECT 1000 + i, 't9', 1000 + i FROM n");
    for (int32_t asked : {20, 200}) {
        EXPECT_EQ(shown(service->GetUnreadMailSQLModelWithTag(tag("t9"), asked, {}), "itemID").size(),
                  size_t(wan::MailService::kUnreadTagWindow))
            << asked;
    }
}

TEST_F(MailServiceReads, AMailIsFoundLocallyFirstAndElseAsksTheModuleOnce) {
    auto local = std::make_shared<ItemAnswer>();
    service->QueryMailWithId("i2", local);
    ASSERT_TRUE(runMainUntil([&] { return local->count() > 0; }));
    ASSERT_NE(local->items[0], nullptr);
    EXPECT_EQ(local->items[0]->item_id(), "i2");
    EXPECT_TRUE(module->calls().empty());

    auto remote = std::make_shared<ItemAnswer>();
    service->QueryMailWithId("nowhere", remote);
    ASSERT_TRUE(runMainUntil([&] { return remote->count() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(remote->count(), 1u);
    EXPECT_EQ(remote->items[0], nullptr);
    EXPECT_EQ(module->calls().back().op, "loadMailDetailWithMailID");
}

TEST_F(MailServiceReads, UnreadMailsArePagedBelowTheOldestUnreadOne) {
    std::shared_ptr<wan::Mail> oldest;
    bool answered = false;
    service->QueryEarliestMailInFolder(folderWhere("folderID = '1'")->folder(), [&](const std::shared_ptr<wan::Mail>& m) {
        oldest = m;
        answered = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return answered; }));
    ASSERT_NE(oldest, nullptr);
    EXPECT_EQ(oldest->itemID(), "i3");
    answered = false;
    service->QueryEarliestMailInFolder(folderWhere("type = 11")->folder(), [&](const std::shared_ptr<wan::Mail>& m) {
        oldest = m;
        answered = true;
    });
    ASSERT_TRUE(runMainUntil([&] { return answered; }));
    EXPECT_EQ(oldest->itemID(), "s1");

    auto answers = std::make_shared<Answers>();
    service->LoadMoreUnreadMailsInFolder(folderWhere("folderID = '1'"), 25, nullptr, answers);
    ASSERT_TRUE(runMainUntil([&] { return !module->calls().empty(); }));
    EXPECT_EQ(module->calls()[0].op, "loadMoreUnreadMails");
    EXPECT_EQ(module->calls()[0].rids, std::vector<int64_t>{503});
    EXPECT_EQ(module->calls()[0].value, 25);
    // A folder without unread mails asks without an upper bound.
    service->LoadMoreUnreadMailsInFolder(folderWhere("folderID = '2'"), 25, nullptr, nullptr);
    ASSERT_TRUE(runMainUntil([&] { return module->calls().size() == 2; }));
    EXPECT_TRUE(module->calls()[1].rids.empty());
}

TEST_F(MailServiceReads, OperationsWithoutTheirLayerAnswerOnce) {
    // No tag paging, no recall layer, no refresh task in this process.
    auto tagAnswer = std::make_shared<Answers>();
    service->LoadMoreUnreadMailsInTag(tag("2"), 10, nullptr, tagAnswer);
    auto revoke = std::make_shared<Answers>();
    service->RefreshAllRevokeStatus(revoke);
    auto sync = std::make_shared<Answers>();
    service->DoSync({world.folder("1")}, sync);
    for (const auto& answers : {tagAnswer, revoke, sync}) {
        EXPECT_EQ(answers->codes(), std::vector<int64_t>{wan::kMissingLayerCode});
    }
    // A failing import answers null, once.
    auto imported = std::make_shared<ItemAnswer>();
    service->ImportFromAttachment(std::make_shared<AttachmentStandIn>(), imported);
    ASSERT_TRUE(runMainUntil([&] { return imported->count() > 0; }));
    quenrak::test::drainMain();
    EXPECT_EQ(imported->count(), 1u);
    EXPECT_EQ(imported->items[0], nullptr);
}

TEST_F(MailServiceReads, OneSendStatusListenerHearsTheStateChanges) {
    auto listener = std::make_shared<StateListener>();
    service->set_mail_send_status_listener(listener);
    EXPECT_EQ(module->listeners.size(), 1u);
    auto states = wan::MailSendingStateCache::InstanceForUser(user);
    states->UpdateState(42, zorvel_gen::SendingStep::SendMail, 7, "x");
    EXPECT_EQ(listener->changes, Values{"42:2:7"});
    service->set_mail_send_status_listener(nullptr);
    EXPECT_TRUE(module->listeners.empty());
    states->UpdateState(42, zorvel_gen::SendingStep::Sent, 0, "");
    EXPECT_EQ(listener->changes.size(), 1u);
}

TEST_F(MailServiceReads, AVisitRecountsTheFolderUnreadMailsSinceThen) {
    const std::string inbox = rid("1");
    wan::NotificationCenter::defaultCenter()->postNotification(
        wan::MailService::kLastVisitNotification,
        json11::Json::object{{"rid", json11::Json(static_cast<int64_t>(std::stoll(inbox)))},
                             {"lastVisited", json11::Json(static_cast<int64_t>(260))}});
    ASSERT_TRUE(runMainUntil([&] {
        return world.value("SELECT unreadCountSinceLastVisit FROM Folder WHERE rid = " + inbox) == "1";
    }));
    EXPECT_EQ(world.value("SELECT lastVisitDate FROM Folder WHERE rid = " + inbox), "260");
}

// Two accounts signed in hold folders under the same row id: a visit, from
// the folder list or from a folder item, reaches only the visited account's
// folder.
TEST_F(MailServiceReads, AVisitChangesOnlyTheVisitedAccountsFolder) {
    constexpr const char* kSecond = "noa@example.com";
    auto secondAccount = world.world.module->SignIn(kSecond);
    auto secondDatabase = wan::SDKContext::sharedInstance()->GetContext(kSecond);
    ASSERT_NE(secondDatabase, nullptr);
    MailWorld::PrepareMailbox(secondDatabase, secondAccount, kSecond);
    const char* kVisited = "INSERT INTO Folder (rid, folderID, type, name, lastVisitDate, unreadCountSinceLastVisit) VALUES (700, 'v', 8, 'V', 0, 0)";
    world.exec(kVisited);
    MailWorld::Exec(secondDatabase, kVisited);
    world.exec("INSERT INTO Mail (rid, itemID, folderRID, isRead, sendDate) VALUES (710, 'v1', 700, 0, 300)");
    MailWorld::Exec(secondDatabase,
                    "INSERT INTO Mail (rid, itemID, folderRID, isRead, sendDate) VALUES (710, 'w1', 700, 0, 300)");

    const std::function<void(int64_t)> visits[] = {
        [&](int64_t date) { wan::FolderModule::GetInstance()->updateLastVisitDate(world.account, folderWhere("rid = 700")->folder(), date); },
        [&](int64_t date) { folderWhere("rid = 700")->set_last_visited_date(date); },
    };
    int64_t date = 100;
    for (const auto& visit : visits) {
        date += 100;
        visit(date);
        const std::string expected = std::to_string(date);
        ASSERT_TRUE(runMainUntil([&] { return world.value("SELECT lastVisitDate FROM Folder WHERE rid = 700") == expected; }));
        EXPECT_EQ(world.value("SELECT unreadCountSinceLastVisit FROM Folder WHERE rid = 700"), date < 300 ? "1" : "0");
        quenrak::test::flushWrites(secondDatabase);
        EXPECT_EQ(MailWorld::ValueOf(secondDatabase, "SELECT lastVisitDate FROM Folder WHERE rid = 700"), "0");
        EXPECT_EQ(MailWorld::ValueOf(secondDatabase, "SELECT unreadCountSinceLastVisit FROM Folder WHERE rid = 700"), "0");
    }
}

TEST_F(MailServiceReads, MarkAllReadMarksTheFolderHereAndOnTheService) {
    auto answers = std::make_shared<Answers>();
    service->MarkAllRead(folderWhere("folderID = '1'"), answers);
    ASSERT_TRUE(runMainUntil([&] { return answers->count() > 0; }));
    EXPECT_EQ(answers->codes(), std::vector<int64_t>{0});
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail WHERE isRead = 0 AND folderRID = " + rid("1")), "0");
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail WHERE isRead = 0"), "1");
}

}  // namespace
