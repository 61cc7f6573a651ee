// The mail bridge's live lists under Qt's model checker (fatal) over a large
// synced inbox while the service changes it: the mail-item and conversation
// lists of the mail service and the session list of the mail module follow
// new mails, read changes and deletions pushed by the service and brought
// down by the folder's sync; after each batch every list's rows are what a
// direct query of the database answers. A fetch adds one window.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/mail/wan_mail_views.h"
#include "bridge/records/wan_session.h"
#include "bridge/start.h"
#include "driver/rpc/json_serializer.h"
#include "mail.h"
#include "src/mail_common/sync/api_sync_item_requests.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"

namespace bridge_mail_live_lists {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;
using Tester = QAbstractItemModelTester;
using Ids = std::vector<std::string>;

// The inbox as synced before the lists are made: this many mails, three to
// a conversation. Under the address sanitizer on two cores of a busy
// machine the test takes 135 to 160 s (25 to 28 s at 10,000 mails): filing
// the mails on the service 10 to 13 s, storing the first sync 56 to 78 s,
// loading every window of the three lists 37 to 57 s and the three batches
// after it 12 to 16 s. About half of the load is the lists' reads (each
// window of 50 of the session list still sorts the ids of all the folder's
// conversations after it), a quarter the checkers, which walk a whole list
// on each insert they hear of.
constexpr int kFolderSize = 50000;
constexpr int kPerConversation = 3;
// The window of the mail-item and conversation lists.
constexpr int kWindow = 1000;
// What the service then changes, batch by batch.
constexpr int kNewMails = 200;
constexpr int kReadChanges = 100;
constexpr int kDeletions = 50;
// The longest any step may take (the first sync's store and the first full
// load take about a minute each on a busy machine).
constexpr std::chrono::seconds kSettleTime{300};

class BridgeMailLiveLists : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // Filed on the service, so that the later syncs go on from them, and
        // stored by the folder's first sync: the mails, their conversations
        // and the sync point.
        serviceIds = w.world.state([&](quenrak::testservice::StateData& d) {
            Ids ids;
            for (int i = 0; i < kFolderSize; ++i) {
                auto mail = mailworld::serverMail("m" + std::to_string(i), "a@example.com",
                                                  1700000000000 + int64_t(i) * 60000, i % 2 == 0);
                mail["sessionId"] = "m-s" + std::to_string(i / kPerConversation);
                ids.push_back(d.mailbox.file(d.items, mailworld::kEmail, "1", std::move(mail), ""));
            }
            return ids;
        });
        ASSERT_TRUE(storeFirstSync());
        // The stored sync point is the service's latest: the later syncs
        // bring only what changes after it.
        const auto point = w.world.rows("SELECT syncKey FROM Folder WHERE folderID = '1'");
        ASSERT_EQ(point.size(), 1u);
        EXPECT_EQ(point[0].at(0), w.world.state([](quenrak::testservice::StateData& d) {
            return d.items.currentKey(mailworld::kEmail, "1");
        }));
        bridge::Start();
        bridge::mail::loadMailClassMap();
        service = WANMailService::GetInstance(WANUser(w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false)));
        module = WANMailModule::GetInstance();
        account = WANAccount(w.world.account);
        inbox = WANFolder(w.world.folder("1"));
        inboxRid = std::to_string(w.world.folder("1")->rid());
    }
    void TearDown() override {
        quenrak::test::drainQt();
        bridge::Stop();
    }

    WANFolderItem inboxItem() {
        auto folders = service->GetMailFolderModel();
        runQtUntil([&] { return folders->rowCount() > 0; });
        for (int row = 0; row < folders->rowCount(); ++row) {
            auto item = folders->data(folders->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANFolderItem>();
            auto core = std::dynamic_pointer_cast<wan::FolderItem>(item.toCore());
            if (core && core->folder_id() == "1") return item;
        }
        return {};
    }

    template <class Row, class Key>
    static Ids rowsOf(const QAbstractItemModel& model, Key key) {
        Ids out;
        out.reserve(model.rowCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            out.push_back(key(model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<Row>()).toStdString());
        }
        return out;
    }
    Ids shownMails(const QAbstractItemModel& model) {
        return rowsOf<WANMailItem>(model, [](const WANMailItem& m) { return m.itemId(); });
    }
    // Whether the list shows these mails in this order, and of them these
    // unread, read in one pass over its rows (it is polled while it
    // settles).
    bool showsMails(const QAbstractItemModel& model, const Ids& mails, const Ids& unread) {
        if (model.rowCount() != int(mails.size())) return false;
        size_t nextUnread = 0;
        for (int row = 0; row < model.rowCount(); ++row) {
            const auto mail = model.data(model.index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANMailItem>();
            const std::string id = mail.itemId().toStdString();
            if (id != mails[size_t(row)]) return false;
            if (!mail.unread()) continue;
            if (nextUnread == unread.size() || unread[nextUnread] != id) return false;
            ++nextUnread;
        }
        return nextUnread == unread.size();
    }
    std::set<std::string> shownConversations(const QAbstractItemModel& model) {
        const Ids ids = rowsOf<WANConversation>(model, [](const WANConversation& c) { return c.conversationId(); });
        return {ids.begin(), ids.end()};
    }
    std::set<std::string> shownSessions(const QAbstractItemModel& model) {
        const Ids ids = rowsOf<WANSession>(model, [](const WANSession& s) { return s.sessionID(); });
        return {ids.begin(), ids.end()};
    }

    // What the database holds for the inbox, newest first.
    Ids column(const std::string& sql) {
        Ids out;
        for (const auto& row : w.world.rows(sql)) out.push_back(row.at(0));
        return out;
    }
    Ids storedMails() {
        return column("SELECT itemID FROM Mail WHERE folderRID = " + inboxRid + " ORDER BY sendDate DESC");
    }
    Ids storedUnread() {
        return column("SELECT itemID FROM Mail WHERE folderRID = " + inboxRid + " AND isRead = 0 ORDER BY sendDate DESC");
    }
    std::set<std::string> storedSessions() {
        const Ids ids = column("SELECT DISTINCT sessionID FROM Mail WHERE folderRID = " + inboxRid);
        return {ids.begin(), ids.end()};
    }

    // Loads every window of the lists, then waits for their rows to be the
    // database's.
    bool settled(QAbstractItemModel& mails, QAbstractItemModel& conversations, QAbstractItemModel& sessions) {
        const Ids wantMails = storedMails();
        const Ids wantUnread = storedUnread();
        const std::set<std::string> wantSessions = storedSessions();
        const auto loaded = [&](QAbstractItemModel& model) {
            if (model.canFetchMore({})) model.fetchMore({});
            return !model.canFetchMore({});
        };
        const bool ok = runQtUntil(
            [&] {
                // Every list fetches each round, whether or not another is done.
                const bool mailsLoaded = loaded(mails);
                const bool conversationsLoaded = loaded(conversations);
                const bool sessionsLoaded = loaded(sessions);
                const bool all = mailsLoaded && conversationsLoaded && sessionsLoaded;
                return all && mails.rowCount() == int(wantMails.size()) &&
                       conversations.rowCount() == int(wantSessions.size()) &&
                       sessions.rowCount() == int(wantSessions.size()) && showsMails(mails, wantMails, wantUnread);
            },
            kSettleTime);
        EXPECT_TRUE(ok) << "mails " << mails.rowCount() << " of " << wantMails.size() << ", conversations "
                        << conversations.rowCount() << " and sessions " << sessions.rowCount() << " of "
                        << wantSessions.size();
        if (!ok) return false;
        EXPECT_EQ(shownConversations(conversations), wantSessions);
        EXPECT_EQ(shownSessions(sessions), wantSessions);
        return !::testing::Test::HasFailure();
    }

    // Syncs the inbox to its final report, answers whether it went well.
    bool syncInbox(int window) {
        auto parent = std::make_shared<wan::MailFolderSyncEntity>();
        parent->InitWithFolder(w.world.folder("1"));
        // Shared with the callback, which may outlive a wait that gave up.
        auto report = std::make_shared<std::pair<std::atomic<bool>, std::atomic<bool>>>(false, false);
        auto syncer = wan::GetSyncService<wan::SyncServiceV1>(mailworld::kEmail, w.world.database);
        syncer->SyncItemsInParents(
            {parent}, 0, wan::MailSyncEntity::kItemType,
            [report](bool ok, int32_t, const std::string&, const wan::SyncEntityList&, bool willContinue) {
                if (willContinue) return;
                report->second = ok;
                report->first = true;
            },
            window, 0);
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return report->first.load(); }, kSettleTime));
        return report->first && report->second;
    }

    // The folder's first sync as one answer: the service answers the request
    // the sync would send for the whole folder, without the network and its
    // pages, and the sync applies that answer as it applies any, in one
    // transaction.
    bool storeFirstSync() {
        auto parent = std::make_shared<wan::MailFolderSyncEntity>();
        parent->InitWithFolder(w.world.folder("1"));
        EXPECT_TRUE(parent->SyncKey().empty());
        auto param = std::make_shared<wan::SyncV1Param>(
            parent->SyncKey(), parent->FolderId(), parent->OldestItemId(), parent->FolderAcl(), parent->FolderType(),
            0, kFolderSize, parent->Support(), parent->SummarySize(), parent->InitTotal(), parent->GetSentStatus(),
            parent->GetUnreadCount(), parent->IsFirstSync());
        auto request = std::make_shared<wan::ApiSyncItemV1Request>(wan::SyncV1ParamList{param});
        auto sent = std::make_shared<wan::JSONSerializer>();
        request->serialize(sent);
        const auto asked = mailworld::json::parse(sent->serialize());
        const std::string body = w.world.state([&](quenrak::testservice::StateData& d) {
            return d.mailbox.dumpAnswer({{"resultCode", 200},
                                         {"resultMsg", "success"},
                                         {"data", d.mailbox.decorateSyncV1(mailworld::kEmail, asked,
                                                                           d.items.syncV1(mailworld::kEmail, asked))}});
        });
        std::string error;
        const auto answer = json11::Json::parse(body, error);
        EXPECT_TRUE(error.empty()) << error;
        auto response = std::dynamic_pointer_cast<wan::ApiSyncItemV1Response>(request->parseResponse(answer));
        if (!response || response->results.size() != 1) return false;
        // The whole folder in one answer, nothing left for a further pass.
        EXPECT_EQ(response->results[0]->items.size(), size_t(kFolderSize));
        EXPECT_FALSE(response->results[0]->more);
        response->typeName = wan::MailSyncEntity::kItemType;
        auto report = std::make_shared<std::pair<std::atomic<bool>, std::atomic<bool>>>(false, false);
        auto syncer = wan::GetSyncService<wan::SyncServiceV1>(mailworld::kEmail, w.world.database);
        syncer->ProcessApiResponse(
            {parent}, response,
            [report](bool ok, int32_t, const std::string&, const wan::SyncEntityList&, bool willContinue) {
                if (willContinue) return;
                report->second = ok;
                report->first = true;
            },
            nullptr);
        EXPECT_TRUE(quenrak::test::runMainUntil([&] { return report->first.load(); }, kSettleTime));
        return report->first && report->second;
    }

    // Lets the folder's sync bring the service's changes down.
    void sync() {
        // The sync waits on "main", which the test drives while the bridge
        // is stopped.
        bridge::Stop();
        ASSERT_TRUE(syncInbox(500));
        bridge::Start();
    }

    moduleworld::ModuleWorld w;
    Ids serviceIds;
    std::string inboxRid;
    std::shared_ptr<WANMailService> service;
    std::shared_ptr<WANMailModule> module;
    WANAccount account;
    WANFolder inbox;
};

TEST_F(BridgeMailLiveLists, ListsOfALargeFolderFollowTheServicesNewMailsReadChangesAndDeletions) {
    ASSERT_EQ(storedMails().size(), size_t(kFolderSize));
    const WANFolderItem folder = inboxItem();
    ASSERT_FALSE(folder.isNull());
    auto mails = service->GetMailSQLModelWithFolder(folder, kWindow);
    auto conversations = service->GetMailConversationSQLModel(folder, kWindow);
    auto sessions = module->sessionSQLModel(account, inbox);
    ASSERT_TRUE(mails && conversations && sessions);

    // A list shows its first window, and a fetch adds one more.
    ASSERT_TRUE(runQtUntil([&] { return mails->rowCount() == kWindow; }));
    quenrak::test::drainQt();
    EXPECT_EQ(mails->rowCount(), kWindow);
    ASSERT_TRUE(mails->canFetchMore({}));
    mails->fetchMore({});
    ASSERT_TRUE(runQtUntil([&] { return mails->rowCount() == 2 * kWindow; }));
    quenrak::test::drainQt();
    EXPECT_EQ(mails->rowCount(), 2 * kWindow);
    const Ids newest = storedMails();
    EXPECT_EQ(shownMails(*mails), Ids(newest.begin(), newest.begin() + 2 * kWindow));

    // The checkers fetch every window as they look the lists over.
    Tester mailCheck(mails.get(), Tester::FailureReportingMode::Fatal);
    Tester conversationCheck(conversations.get(), Tester::FailureReportingMode::Fatal);
    Tester sessionCheck(sessions.get(), Tester::FailureReportingMode::Fatal);
    ASSERT_TRUE(settled(*mails, *conversations, *sessions));
    const int conversationCount = (kFolderSize + kPerConversation - 1) / kPerConversation;
    EXPECT_EQ(sessions->rowCount(), conversationCount);

    // New mails, a conversation to every two.
    w.world.state([&](quenrak::testservice::StateData& d) {
        for (int i = 0; i < kNewMails; ++i) {
            auto mail = mailworld::serverMail("n" + std::to_string(i), "b@example.com", 1800000000000 + int64_t(i) * 60000);
            mail["sessionId"] = "n-s" + std::to_string(i / 2);
            d.mailbox.file(d.items, mailworld::kEmail, "1", mail, "");
        }
        return 0;
    });
    sync();
    ASSERT_TRUE(settled(*mails, *conversations, *sessions));
    EXPECT_EQ(mails->rowCount(), kFolderSize + kNewMails);
    EXPECT_EQ(sessions->rowCount(), conversationCount + kNewMails / 2);

    // Unread mails read elsewhere: every odd one of the first ones filed.
    const size_t unreadBefore = storedUnread().size();
    w.world.state([&](quenrak::testservice::StateData& d) {
        for (int i = 0; i < kReadChanges; ++i) {
            EXPECT_TRUE(d.mailbox.change(d.items, mailworld::kEmail, serviceIds[2 * i + 1],
                                         quenrak::testservice::MailboxStore::kChangeRead, {{"read", true}}));
        }
        return 0;
    });
    sync();
    ASSERT_TRUE(settled(*mails, *conversations, *sessions));
    EXPECT_EQ(storedUnread().size(), unreadBefore - kReadChanges);

    // Deletions, taken from the newest of the synced mails so that whole
    // conversations go too.
    w.world.state([&](quenrak::testservice::StateData& d) {
        for (int i = 0; i < kDeletions; ++i) {
            EXPECT_TRUE(d.mailbox.remove(d.items, mailworld::kEmail, serviceIds[kFolderSize - 1 - i]));
        }
        return 0;
    });
    sync();
    ASSERT_TRUE(settled(*mails, *conversations, *sessions));
    EXPECT_EQ(mails->rowCount(), kFolderSize + kNewMails - kDeletions);
}

}  // namespace bridge_mail_live_lists
