// The per-account mail service proxy, the mail item proxy and the global
// service from the Qt side, over the local test service with "main" on the
// Qt event loop: the class's first use registers the view objects' names
// and sets the crawl switches; every operation of the service and of the
// mail item is called from Qt types (a missing case fails the table check);
// answers reach the receiver on the GUI thread once; a crawl policy crosses
// field by field and an absent one as false and 0 values.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <memory>

#include "ZorvelSDK-Depends/common/util/singleton.h"
#include "bridge/foundation/class_registry.h"
#include "bridge/mail/mail_class_map.h"
#include "bridge/mail/wan_mail_service.h"
#include "bridge/start.h"
#include "mail.h"
#include "src/mail/draft/mail_draft.h"
#include "src/mail/service/recipient.h"
#include "src/mail/global/mail_global_service.h"
#include "src/mail/tree/mail_directory_tree.h"
#include "src/mail/service/sdk_config_data.h"
#include "src/mail_common/folder/folder_item.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail/module/module_world.h"
#include "tests/service/fault_script.h"

namespace bridge_mail_service {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Shared between a test and the callbacks it passes, through a shared_ptr, so an answer that
// arrives late still writes to a live object. `code` starts at -1, a value different from the 0
// and 300 the tests compare with, so an answer that carried no code cannot pass for either of
// them.
struct Heard {
    int answers = 0;
    bool offGui = false;
    qint64 code = -1;
    // `offGui` is only ever set, not cleared: one answer on another thread marks the whole record,
    // whatever thread the later answers come on.
    void note() {
        ++answers;
        if (QThread::currentThread() != qtApp().thread()) offGui = true;
    }
};
using HeardPtr = std::shared_ptr<Heard>;

// Builds the error block that most operations take. The lambda holds its own reference to the
// record and stores the code before `note` raises the count, so a wait on `answers` finds the code
// already there. A second answer overwrites the first, so `code` is that of the last answer.
WANMailService::BaseErrorBlock codeOf(const HeardPtr& h) {
    return [h](qint64 code, const QString&, const QString&) {
        h->code = code;
        h->note();
    };
}

// Each test gets its own seeded world, user and receiver, while the class registry and the
// configuration singleton belong to the process and carry over from test to test. The tests share
// one pattern: a table of cases keyed by operation name, run in the order of the class's own
// `operationNames()`.
class BridgeMailService : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object comes first: `Heard::note` compares threads with its thread, and
        // the waits run its event loop.
        qtApp();
        // Puts four mails into folder "1". The tests lean on these numbers: an unlimited mail
        // model of that folder has 4 rows, its conversation model 2, and `inboxItem` looks the
        // folder up by this id.
        ids = w.seed("1", 4);
        // The real drafts, finders and directory tree in place of the world's stand-ins.
        wan::MailDraft::Install();
        wan::InstallMailGlobalService();
        wan::MailDirectoryTreeImpl::Install();
        bridge::Start();
        bridge::mail::loadMailClassMap();
        // The user is looked up under the same address that the `user` cases compare with, so a
        // proxy bound to another account would show.
        user = WANUser(w.world.world.root()->userCache()->GetUser(mailworld::kEmail, false));
        receiver = std::make_unique<QObject>();
    }
    void TearDown() override {
        // Callbacks in the tests capture locals of the test body by reference, and those are gone
        // by now. The receiver the callbacks are tied to is therefore destroyed before the event
        // queue runs again in the next line.
        receiver.reset();
        quenrak::test::drainQt();
        // Stopped after the drain, so that what was already queued runs while the bridge is still
        // up.
        bridge::Stop();
    }

    // The inbox's folder item, from the service's folder list.
    WANFolderItem inboxItem(WANMailService& service) {
        auto folders = service.GetMailFolderModel();
        if (!folders) return {};
        // The model fills while the event loop runs. The result of the wait is not looked at:
        // after a timeout the loop below finds no rows and the function returns a null item.
        runQtUntil([&] { return folders->rowCount() > 0; });
        for (int row = 0; row < folders->rowCount(); ++row) {
            auto item = folders->data(folders->index(row, 0), bridge::ACDItemModel::ObjectRole).value<WANFolderItem>();
            // The folder id is read from the core object, so the wrapper is unpacked and cast to
            // the concrete class. A row whose object is of another class gives a null pointer and
            // is passed over.
            auto core = std::dynamic_pointer_cast<wan::FolderItem>(item.toCore());
            if (core && core->folder_id() == "1") return item;
        }
        // A null item stands for both "no such folder" and "the list did not load in time"; a
        // caller that asserts on `isNull` stops there instead of running cases on an empty folder.
        return {};
    }

    // Declared first and so destroyed last: the user wrapper and the receiver below go before the
    // world they were made from.
    moduleworld::ModuleWorld w;
    // The ids of the seeded mails; a test takes `ids[0]` when it needs a mail that is known to
    // exist.
    std::vector<std::string> ids;
    WANUser user;
    std::unique_ptr<QObject> receiver;
};

TEST_F(BridgeMailService, TheFirstUseRegistersTheViewObjectsAndSetsTheCrawlSwitches) {
    // One configuration object for the whole process, so what this test writes to it stays set for
    // tests that run later in the same program.
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();
    // Set to true beforehand, so that reading false after the first use proves the first use wrote
    // it and did not merely find it that way.
    config->setCalendarHelper(true);
    // The first use happens once per process: after an earlier test of the
    // program used the service, only its lasting effects can be seen (the
    // test run alone, as CTest runs it, sees the first use too).
    const bool firstUse = !ACDVariantUiConvertor::isRegistered("MailItem");
    // A null user gets no service, yet the call still counts as the first use of the class: the
    // switches checked below have been set by it.
    EXPECT_EQ(WANMailService::GetInstance(WANUser()), nullptr);
    if (firstUse) {
        EXPECT_FALSE(config->calendarHelper());
        EXPECT_TRUE(config->crawlBody());
        EXPECT_TRUE(config->crawlResource());
    }
    for (const char* name : {"FolderItem", "MailItem", "TagItem", "Conversation", "Recipient", "Signature"}) {
        EXPECT_TRUE(ACDVariantUiConvertor::isRegistered(name)) << name;
    }
    // Once: the shell's own setting is not undone by later uses.
    config->setCalendarHelper(true);
    // A repeated installation. If it set the switches again, `calendarHelper` would fall back to
    // false and the next check would fail.
    WANMailService::Install();
    EXPECT_TRUE(config->calendarHelper());
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    // Asking twice for the same user gives the same proxy, so state kept on it, such as a
    // listener, is shared by those who ask.
    EXPECT_EQ(WANMailService::GetInstance(user), service);
}

// Takes one mail item out of a list model and runs each operation the class names on it. Expected
// values come from the stored mail row, not from a second wrapper of the same item, so a value
// lost on the way through the wrapper is noticed.
TEST_F(BridgeMailService, MailItemListsHandOutWANMailItemsAndEveryItemOperationCrosses) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    auto inbox = inboxItem(*service);
    ASSERT_FALSE(inbox.isNull());
    // The limit of 2 is below the four seeded mails: the model stops at two rows and
    // `canFetchMore` must still be true. With a limit of 4 or more the second check would have
    // nothing to show.
    auto mails = service->GetMailSQLModelWithFolder(inbox, 2);
    ASSERT_TRUE(mails);
    ASSERT_TRUE(runQtUntil([&] { return mails->rowCount() == 2; }));
    EXPECT_TRUE(mails->canFetchMore({}));
    // `QVariant::value` gives a default-made item when the stored type does not fit, so a row that
    // crossed as some other type shows up as a null item in the next check.
    const auto item = mails->data(mails->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANMailItem>();
    ASSERT_FALSE(item.isNull());
    const WANMail row(w.world.mail(item.itemId().toStdString()));
    ASSERT_FALSE(row.isNull());

    QObject* r = receiver.get();
    // A non-const handle for the setters among the cases, since `item` itself is const.
    WANMailItem it = item;
    auto heard = std::make_shared<Heard>();
    // The map only finds a case by name; the run order is that of `operationNames()`. That order
    // matters, because the cases act on one item: `flag` expects 0 and `setFlag` leaves 1, so a
    // reader has to be listed before the setter that changes its value. The same holds for
    // `unread` and `setUnread`.
    std::map<QString, std::function<void()>> cases{
        {"user", [&] { EXPECT_EQ(it.user().email(), mailworld::kEmail); }},
        {"entryId", [&] { EXPECT_EQ(it.entryId(), QString::number(row.rid())); }},
        {"itemId", [&] { EXPECT_EQ(it.itemId(), row.itemID()); }},
        {"subject", [&] { EXPECT_EQ(it.subject(), row.subject()); }},
        {"brief", [&] { EXPECT_EQ(it.brief(), row.brief()); }},
        {"sendDate", [&] { EXPECT_EQ(it.sendDate(), row.sendDate()); }},
        {"isReplied", [&] { EXPECT_FALSE(it.isReplied()); }},
        {"isForwarded", [&] { EXPECT_FALSE(it.isForwarded()); }},
        {"isImportant", [&] { EXPECT_FALSE(it.isImportant()); }},
        {"setImportant", [&] { it.setImportant(true); }},
        {"flag", [&] { EXPECT_EQ(it.flag(), 0); }},
        {"setFlag", [&] { it.setFlag(1); EXPECT_EQ(it.flag(), 1); }},
        {"unread", [&] { EXPECT_EQ(it.unread(), !row.isRead()); }},
        {"setUnread", [&] { it.setUnread(false); EXPECT_FALSE(it.unread()); }},
        {"toRecipients", [&] { EXPECT_GE(it.toRecipients().count(), 1); }},
        {"ccRecipients", [&] { EXPECT_EQ(it.ccRecipients().count(), 0); }},
        {"bccRecipients", [&] { EXPECT_EQ(it.bccRecipients().count(), 0); }},
        {"sender", [&] { (void)it.sender().email(); }},
        {"from", [&] { EXPECT_EQ(it.from().email(), "a@example.com"); }},
        {"mailFrom", [&] { (void)it.mailFrom().email(); }},
        {"folder", [&] { EXPECT_FALSE(it.folder().isNull()); }},
        {"isSendBySelf", [&] { EXPECT_FALSE(it.isSendBySelf()); }},
        {"readStatusValid", [&] { EXPECT_FALSE(it.readStatusValid()); }},
        {"attachments", [&] { EXPECT_EQ(it.attachments().count(), 0); }},
        {"resources", [&] { EXPECT_EQ(it.resources().count(), 0); }},
        {"sendStatus", [&] { EXPECT_FALSE(it.sendStatus().has_value()); }},
        {"recipientReadStatus", [&] { EXPECT_EQ(it.recipientReadStatus().totalCount, row.totoalReceiverCount()); }},
        {"tags", [&] { EXPECT_EQ(it.tags().count(), 0); }},
        {"customTagCount", [&] { EXPECT_EQ(it.customTagCount(), 0); }},
        {"calendarEvent", [&] { EXPECT_TRUE(it.calendarEvent().isNull()); }},
        {"Loadbody",
         [&] {
             // A record of its own, apart from `heard`, because this case counts. Success and
             // failure both add to it, so either outcome is accepted, but the two together would
             // make 2 and fail.
             auto body = std::make_shared<Heard>();
             it.Loadbody(r, [body](const WANBody&) { body->note(); },
                         [body](qint64, const QString&, const QString&) { body->note(); });
             EXPECT_TRUE(runQtUntil([&] { return body->answers > 0; }));
             // The wait ends at the first answer. Running the rest of the queue lets a second
             // answer arrive before the count is compared with 1.
             quenrak::test::drainQt();
             EXPECT_EQ(body->answers, 1);
             EXPECT_FALSE(body->offGui);
         }},
        {"ScanSafety",
         [&] {
             // The verdict is left open: a result or an error both end the wait. What is tested is
             // that the scan answers at all.
             auto scan = std::make_shared<Heard>();
             it.ScanSafety(r, [scan](const WANScanResult&) { scan->note(); },
                           [scan](qint64, const QString&, const QString&) { scan->note(); });
             EXPECT_TRUE(runQtUntil([&] { return scan->answers > 0; }));
         }},
        {"Delete", [&] { WANMailItem().Delete(r, codeOf(heard)); }},
        {"Copy", [&] { EXPECT_FALSE(it.Copy().isNull()); }},
        {"Forward", [&] { EXPECT_FALSE(it.Forward(false).isNull()); }},
        {"Reply", [&] { EXPECT_FALSE(it.Reply().isNull()); }},
        {"ReplyAll", [&] { EXPECT_FALSE(it.ReplyAll().isNull()); }},
        {"MoveTo",
         [&] {
             auto moved = std::make_shared<Heard>();
             // A null target folder is answered through the block with code 300, not by silence,
             // so a screen waiting on the move gets its end.
             it.MoveTo(WANFolderItem(), r, codeOf(moved));
             EXPECT_TRUE(runQtUntil([&] { return moved->answers == 1; }));
             EXPECT_EQ(moved->code, 300);
         }},
        {"ReportAsSpam", [&] { WANMailItem().ReportAsSpam(); }},
        {"ForwardAsEml", [&] { EXPECT_TRUE(it.ForwardAsEml().isNull()); }},
        {"ReEdit", [&] { EXPECT_FALSE(it.ReEdit().isNull()); }},
        {"Resend", [&] { WANMailItem().Resend(); }},
        {"revokable", [&] { EXPECT_FALSE(it.revokable()); }},
        {"revokeExecutor", [&] { EXPECT_FALSE(it.revokeExecutor().isNull()); }},
        {"RefreshRecipientStatuses",
         [&] {
             auto refreshed = std::make_shared<Heard>();
             // Called with a null recipient. Only the arrival of one answer is checked, and its
             // code is left open.
             it.RefreshRecipientStatuses(WANRecipient(), r, codeOf(refreshed));
             EXPECT_TRUE(runQtUntil([&] { return refreshed->answers == 1; }));
         }},
        {"AddEventListener", [&] { it.AddEventListener(WANMailItemEvent::BodyLoaded, r, codeOf(heard)); }},
    };
    // The class's own list drives the loop, not the table. An operation added to the class without
    // a case here therefore fails the test, which a loop over the table could not notice.
    for (const QString& name : WANMailItem::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        // Must be the fatal form: going on with `end()` would dereference an iterator that points
        // at nothing.
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        found->second();
        // Used cases are removed, so what remains after the loop are cases whose name the class no
        // longer lists. A name listed twice would fail at its second lookup.
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
    quenrak::test::drainQt();
    // `heard` collects the answers of cases that do not wait, such as `Delete` on a null item and
    // the event listener. How many arrive is left open; if any did, it must have been on the GUI
    // thread.
    EXPECT_FALSE(heard->offGui);
}

// Runs the service's operations from Qt types, mostly with real objects from the seeded inbox and,
// where a refusal is wanted, with null ones. The helper `answersOnce` holds the common rule for
// operations that answer: one answer, on the GUI thread.
TEST_F(BridgeMailService, EveryServiceOperationCrossesFromQtTypes) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    auto& s = *service;
    auto inbox = inboxItem(s);
    ASSERT_FALSE(inbox.isNull());
    QObject* r = receiver.get();
    const QString itemId = QString::fromStdString(ids[0]);
    WANMailItem item;
    WANConversation conversation;
    {
        // A limit of -1 means no paging here: all four seeded mails arrive, where a limit of 2
        // would stop at two rows. The block ends the life of the two model variables, while the
        // item and the conversation taken from them serve the cases below.
        auto mails = s.GetMailSQLModelWithFolder(inbox, -1);
        ASSERT_TRUE(runQtUntil([&] { return mails->rowCount() == 4; }));
        item = mails->data(mails->index(0, 0), bridge::ACDItemModel::ObjectRole).value<WANMailItem>();
        auto conversations = s.GetMailConversationSQLModel(inbox, -1);
        ASSERT_TRUE(runQtUntil([&] { return conversations->rowCount() == 2; }));
        conversation = conversations->data(conversations->index(0, 0), bridge::ACDItemModel::ObjectRole)
                           .value<WANConversation>();
    }
    ASSERT_FALSE(item.isNull());
    ASSERT_FALSE(conversation.isNull());

    // Operations that answer: each once, on the GUI thread.
    auto answersOnce = [&](const std::function<void(const HeardPtr&)>& call) {
        // A new record for each call, so a late answer to one operation cannot be counted for the
        // next.
        auto heard = std::make_shared<Heard>();
        call(heard);
        // A send that passes the checks answers after the local service took
        // the mail, behind the auto-saves of the long bodies set before it:
        // megabytes through the service, which a loaded machine makes slow.
        EXPECT_TRUE(runQtUntil([&] { return heard->answers > 0; }, std::chrono::seconds(60)));
        // Without this drain a duplicate answer still in the queue would go unseen, as the wait
        // above returns at the first one.
        quenrak::test::drainQt();
        EXPECT_EQ(heard->answers, 1);
        EXPECT_FALSE(heard->offGui);
        // Handed back so that a case can also check the code, for example 300 for a refused call.
        return heard;
    };
    // A result block that counts and leaves `code` at -1. Where an operation takes both a result
    // and an error block, both get the same record, so answering through both would count 2 and
    // fail `answersOnce`.
    auto items = [](const HeardPtr& h) { return [h](const QList<WANMailItem>&) { h->note(); }; };
    std::map<QString, std::function<void()>> cases{
        {"CreateMail", [&] { EXPECT_FALSE(s.CreateMail().isNull()); }},
        {"CreateFinder", [&] { EXPECT_FALSE(s.CreateFinder().isNull()); }},
        {"GetDirectoryTree", [&] { EXPECT_FALSE(s.GetDirectoryTree().isNull()); }},
        {"GetMailFolderModel",
         [&] {
             auto first = s.GetMailFolderModel();
             auto second = s.GetMailFolderModel();
             // Ends just this case when it fails, since a fatal check returns from the function it
             // stands in, here the lambda. The loop then goes on with the next operation.
             ASSERT_TRUE(first && second);
             // The two proxies may differ, but they stand over one source: the folder list is
             // loaded once and shared. Conversation models, further down, are the opposite and get
             // a source each.
             EXPECT_EQ(first->sourceModel(), second->sourceModel());
         }},
        {"GetMailFavoriteFolderModel", [&] { EXPECT_TRUE(s.GetMailFavoriteFolderModel()); }},
        {"GetTagSQLModel",
         [&] {
             auto tags = s.GetTagSQLModel();
             ASSERT_TRUE(tags);
             // An empty tag list is no failure. Rows are given two seconds to appear, and the row
             // check runs only if one did.
             if (runQtUntil([&] { return tags->rowCount() > 0; }, std::chrono::seconds(2))) {
                 EXPECT_FALSE(tags->data(tags->index(0, 0), bridge::ACDItemModel::ObjectRole)
                                  .value<WANTagItem>()
                                  .isNull());
             }
         }},
        {"GetFavoriteTagModel", [&] { EXPECT_TRUE(s.GetFavoriteTagModel()); }},
        {"setMailSendStatusListener",
         [&] {
             WANMailSendStatusListener listener;
             s.setMailSendStatusListener(&listener);
             // The listener lives on this case's stack, so it is taken off again before it goes
             // out of scope; otherwise the service could be left with a pointer to a dead object.
             s.setMailSendStatusListener(nullptr);
         }},
        {"QueryMailWithId",
         [&] { answersOnce([&](const HeardPtr& h) { s.QueryMailWithId(itemId, r, [h](const WANMailItem&) { h->note(); }); }); }},
        {"GetMailConversationSQLModel",
         [&] {
             auto first = s.GetMailConversationSQLModel(inbox, 10);
             auto second = s.GetMailConversationSQLModel(inbox, 10);
             ASSERT_TRUE(first && second);
             // Two lists over the same folder with the same limit still have separate sources, so
             // paging one does not move the other.
             EXPECT_NE(first->sourceModel(), second->sourceModel());
             // A null folder gives no model at all, so a caller has to test the result before
             // using it.
             EXPECT_FALSE(s.GetMailConversationSQLModel(WANFolderItem(), 10));
         }},
        {"GetMailSQLModelWithFolder", [&] { EXPECT_FALSE(s.GetMailSQLModelWithFolder(WANFolderItem(), 10)); }},
        {"GetMailSQLModelWithTag", [&] { EXPECT_FALSE(s.GetMailSQLModelWithTag(WANTagItem(), 10)); }},
        {"GetMailConversationSQLModelWithTag", [&] { EXPECT_FALSE(s.GetMailConversationSQLModelWithTag(WANTagItem(), 10)); }},
        {"GetUnreadMailSQLModelWithFolder", [&] { EXPECT_TRUE(s.GetUnreadMailSQLModelWithFolder(inbox, 10, {itemId})); }},
        {"GetUnreadMailSQLModelWithTag", [&] { EXPECT_FALSE(s.GetUnreadMailSQLModelWithTag(WANTagItem(), 10, {})); }},
        {"GetMailSQLModelWithConversation",
         [&] {
             auto mails = s.GetMailSQLModelWithConversation(conversation, 10);
             ASSERT_TRUE(mails);
             EXPECT_TRUE(runQtUntil([&] { return mails->rowCount() > 0; }));
         }},
        {"CreateRecipientSQLModelWithMail",
         [&] { EXPECT_TRUE(s.CreateRecipientSQLModelWithMail(item, WANRecipient())); }},
        {"QueryMailsWhereAttendeeIncludeEmail",
         [&] { answersOnce([&](const HeardPtr& h) { s.QueryMailsWhereAttendeeIncludeEmail("a@example.com", r, items(h)); }); }},
        {"QueryMailAttachmentsWhereAttendeeIncludeEmail",
         [&] {
             answersOnce([&](const HeardPtr& h) {
                 s.QueryMailAttachmentsWhereAttendeeIncludeEmail("a@example.com", r, [h](const auto&) { h->note(); });
             });
         }},
        {"QueryUnsavedDrafts",
         [&] { answersOnce([&](const HeardPtr& h) { s.QueryUnsavedDrafts(r, [h](const auto&) { h->note(); }); }); }},
        {"QuerySendFailureMails", [&] { answersOnce([&](const HeardPtr& h) { s.QuerySendFailureMails(r, items(h)); }); }},
        {"MarkAllRead",
         [&] {
             answersOnce([&](const HeardPtr& h) { s.MarkAllRead(inbox, r, codeOf(h)); });
             // The same operation without a folder. It must still answer exactly once, and the
             // code tells the refusal from a real run.
             auto refused = answersOnce([&](const HeardPtr& h) { s.MarkAllRead(WANFolderItem(), r, codeOf(h)); });
             EXPECT_EQ(refused->code, 300);
         }},
        {"RefreshAllRevokeStatus", [&] { answersOnce([&](const HeardPtr& h) { s.RefreshAllRevokeStatus(r, codeOf(h)); }); }},
        {"LoadMoreUnreadMailsInFolder",
         [&] {
             answersOnce([&](const HeardPtr& h) {
                 // Both blocks write to one record: the mails or the error may arrive, but not
                 // both.
                 s.LoadMoreUnreadMailsInFolder(inbox, 10, r, items(h), codeOf(h));
             });
         }},
        {"LoadMoreUnreadMailsInTag",
         [&] {
             auto refused = answersOnce(
                 [&](const HeardPtr& h) { s.LoadMoreUnreadMailsInTag(WANTagItem(), 10, r, items(h), codeOf(h)); });
             EXPECT_EQ(refused->code, 300);
         }},
        {"ChangeMailsFlag", [&] { answersOnce([&](const HeardPtr& h) { s.ChangeMailsFlag({item}, 1, r, codeOf(h)); }); }},
        {"ChangeConversationsFlag",
         [&] { answersOnce([&](const HeardPtr& h) { s.ChangeConversationsFlag({conversation}, 0, r, codeOf(h)); }); }},
        {"MarkMailsReadStatus",
         [&] { answersOnce([&](const HeardPtr& h) { s.MarkMailsReadStatus({item}, true, r, codeOf(h)); }); }},
        {"MarkConversationReadStatus",
         [&] { answersOnce([&](const HeardPtr& h) { s.MarkConversationReadStatus({conversation}, true, r, codeOf(h)); }); }},
        {"MoveMailsTo",
         [&] {
             // The list holds a real mail, so the refusal comes from the null target folder and
             // not from an empty list.
             auto refused = answersOnce([&](const HeardPtr& h) { s.MoveMailsTo({item}, WANFolderItem(), r, codeOf(h)); });
             EXPECT_EQ(refused->code, 300);
         }},
        {"MoveConversationsTo",
         [&] {
             auto refused =
                 answersOnce([&](const HeardPtr& h) { s.MoveConversationsTo({conversation}, WANFolderItem(), r, codeOf(h)); });
             EXPECT_EQ(refused->code, 300);
         }},
        {"DeleteMails", [&] { answersOnce([&](const HeardPtr& h) { s.DeleteMails({}, r, codeOf(h)); }); }},
        {"DeleteConversations", [&] { answersOnce([&](const HeardPtr& h) { s.DeleteConversations({}, r, codeOf(h)); }); }},
        {"ImportFromAttachment",
         [&] {
             answersOnce([&](const HeardPtr& h) {
                 // This operation has no error block. For a null attachment the result block
                 // itself must run once, or the screen would wait for good.
                 s.ImportFromAttachment(WANAttachmentItem(), r, [h](const WANMailItem&) { h->note(); });
             });
         }},
        {"Repair",
         [&] {
             // The core answers a repair it has nothing to do for at once.
             EXPECT_EQ(answersOnce([&](const HeardPtr& h) { s.Repair(0, r, codeOf(h)); })->code, 0);
             // A repair with a non-zero argument may take a different path from the one above, so
             // its code is left open and just the single answer is required.
             answersOnce([&](const HeardPtr& h) { s.Repair(1, r, codeOf(h)); });
         }},
    };
    // The cases share one inbox, item and conversation, so changes made by an earlier operation in
    // the list, such as a flag or a read mark, are still there for the later ones.
    for (const QString& name : WANMailService::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

TEST_F(BridgeMailService, ACrawlPolicyCrossesFieldByFieldAndAnAbsentOneAsFalseAndZero) {
    auto core = std::make_shared<wan::MailGlobalServiceImpl>(nullptr);
    auto global = WANMailGlobalService::fromCore(core);
    ASSERT_TRUE(global);
    // Wrapping the same core object twice gives the same proxy, not a second one beside it.
    EXPECT_EQ(WANMailGlobalService::fromCore(core), global);
    auto config = zorvel::Singleton<wan::SDKConfigData>::sharedInstance();

    // The application's policy.
    global->setCrawlPolicy(WANMailCrawlPolicy{false, true, true, 10000, 63072000, 5184000, 5184000, 200, 200, 10});
    EXPECT_TRUE(config->crawlBody());
    EXPECT_TRUE(config->crawlResource());
    // The fourth and fifth values of the policy. They differ, 10000 and 63072000, so crossing them
    // over between the Qt struct and the core one would show here.
    EXPECT_EQ(config->crawlMailLimit(), 10000);
    EXPECT_EQ(config->crawlMailAgeLimit(), 63072000);

    // Sent after a policy with values, so the zeros below must have been written by this call; an
    // absent policy that was simply ignored would leave 10000 in place.
    global->setCrawlPolicy(std::nullopt);
    EXPECT_FALSE(config->crawlBody());
    EXPECT_FALSE(config->crawlResource());
    EXPECT_EQ(config->crawlMailLimit(), 0);
    EXPECT_EQ(config->crawlMailAgeLimit(), 0);
    EXPECT_EQ(config->crawlItemCountLimit(), 0);
    EXPECT_EQ(config->crawlItemAgeLimit(), 0);

    // A default core policy goes to the Qt struct and back. `itemTimeMax` has to come out as it
    // went in, whatever its default is.
    const zorvel_gen::MailCrawlPolicy defaults;
    EXPECT_EQ(WANMailCrawlPolicy::fromCore(defaults).toCore().itemTimeMax, defaults.itemTimeMax);
    global->setSyncConfig(std::nullopt);
    global->setSyncConfig(WANBizConfig{true, true, false, false, true, false});
    global->setNotificationDelegate(nullptr);
    // Matches the three operations called above. A fourth one added to the class fails here as a
    // reminder to exercise it in this test.
    EXPECT_EQ(WANMailGlobalService::operationNames().size(), 3);
}

}  // namespace bridge_mail_service

namespace bridge_mail_service {

// All cases but `Save` and `Delete` work on one draft, so what one of them leaves behind is seen
// by the next. `Send` adds a recipient and sets bodies of megabytes, which is why readers such as
// `toRecipients`, which expects none, have to come before it in `operationNames()`.
TEST_F(BridgeMailService, EveryDraftOperationCrossesAndSendChecksRecipientsAndBodySize) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    QObject* r = receiver.get();
    WANMailDraft draft = service->CreateMail();
    ASSERT_FALSE(draft.isNull());
    auto answersOnce = [&](const std::function<void(const HeardPtr&)>& call) {
        auto heard = std::make_shared<Heard>();
        call(heard);
        // A send that passes the checks answers after the local service took
        // the mail, behind the auto-saves of the long bodies set before it:
        // megabytes through the service, which a loaded machine makes slow.
        EXPECT_TRUE(runQtUntil([&] { return heard->answers > 0; }, std::chrono::seconds(60)));
        quenrak::test::drainQt();
        EXPECT_EQ(heard->answers, 1);
        EXPECT_FALSE(heard->offGui);
        return heard;
    };
    std::map<QString, std::function<void()>> cases{
        {"user", [&] { EXPECT_EQ(draft.user().email(), mailworld::kEmail); }},
        {"itemId", [&] { (void)draft.itemId(); }},
        {"body", [&] { EXPECT_TRUE(draft.body().toCore()); }},
        {"subject", [&] { EXPECT_EQ(draft.subject(), "Draft subject"); }},
        {"setSubject", [&] { draft.setSubject("Draft subject"); }},
        {"toRecipients", [&] { EXPECT_EQ(draft.toRecipients().count(), 0); }},
        {"ccRecipients", [&] { EXPECT_EQ(draft.ccRecipients().count(), 0); }},
        {"bccRecipients", [&] { EXPECT_EQ(draft.bccRecipients().count(), 0); }},
        {"sender", [&] { (void)draft.sender().email(); }},
        {"setSender",
         [&] {
             const QList<WANAddressEntry> senders = WANPlatform::GetPlatform()->AddressEntriesForSend();
             // Fatal, because `front()` on an empty list is undefined.
             ASSERT_FALSE(senders.isEmpty());
             draft.setSender(senders.front());
             EXPECT_EQ(draft.sender().email(), senders.front().email());
             // Puts an empty sender back, so the operations after this one do not run with the
             // address chosen here.
             draft.setSender(WANAddressEntry());
         }},
        {"isDirty", [&] { EXPECT_TRUE(draft.isDirty()); }},
        {"attachments", [&] { EXPECT_EQ(draft.attachments().count(), 0); }},
        {"resources", [&] { EXPECT_EQ(draft.resources().count(), 0); }},
        {"tags", [&] { EXPECT_EQ(draft.tags().count(), 0); }},
        {"canSaveDraft", [&] { (void)draft.canSaveDraft(); }},
        {"Send",
         [&] {
             // Without recipients: the event, and the answer 300 once.
             auto event = std::make_shared<Heard>();
             // Registered before `Send`, since the event is raised by the send itself and a later
             // listener would miss it.
             draft.AddEventListener(WANMailItemEvent::RecipientNotEnough, r, codeOf(event));
             EXPECT_EQ(answersOnce([&](const HeardPtr& h) { draft.Send(r, codeOf(h)); })->code, 300);
             EXPECT_EQ(event->answers, 1);
             // A body at the limit is refused for its size, one byte less is not.
             draft.toRecipients().Add("to@quenrak.test", "To");
             auto exceeded = std::make_shared<Heard>();
             draft.AddEventListener(WANMailItemEvent::BodySizeExceed, r, codeOf(exceeded));
             // 2621440 is 2.5 * 1024 * 1024. The letter is plain ASCII, one byte each in UTF-8, so
             // the number of characters equals the number of bytes and the limit can be hit
             // exactly.
             draft.body().setBody(QString(2621440, QChar('a')));
             EXPECT_EQ(answersOnce([&](const HeardPtr& h) { draft.Send(r, codeOf(h)); })->code, 300);
             EXPECT_GE(exceeded->answers, 1);
             draft.body().setBody(QString(2621439, QChar('a')));
             // The first size listener is still registered and already has a count. A new record
             // starts at 0, so any event from this second send would stand out.
             auto sizeAgain = std::make_shared<Heard>();
             draft.AddEventListener(WANMailItemEvent::BodySizeExceed, r, codeOf(sizeAgain));
             // The code is left open: this send gets past the size check, and what counts is that
             // it answers once and raises no size event.
             answersOnce([&](const HeardPtr& h) { draft.Send(r, codeOf(h)); });
             EXPECT_EQ(sizeAgain->answers, 0);
         }},
        {"Save",
         [&] {
             // Stored here, then taken by the service: both reach the screen.
             auto heard = std::make_shared<Heard>();
             // A new draft, because the shared one now carries the long body from `Send`.
             // `answersOnce` does not fit here, as it demands one answer and a save gives two.
             WANMailDraft(service->CreateMail()).Save(r, codeOf(heard));
             EXPECT_TRUE(runQtUntil([&] { return heard->answers >= 2; }, std::chrono::seconds(60)));
             quenrak::test::drainQt();
             EXPECT_EQ(heard->answers, 2);
             // The code of the last answer, so this 0 is the service's acceptance and not just the
             // local store's success.
             EXPECT_EQ(heard->code, 0);
             EXPECT_FALSE(heard->offGui);
         }},
        {"Delete", [&] { WANMailDraft().Delete(); }},
        {"AddEventListener", [&] { draft.AddEventListener(WANMailItemEvent::DraftSaveEnd, r, {}); }},
    };
    // Run ahead of the loop because the `subject` case expects this text and may be listed before
    // the setter. The loop runs the setter again, which changes nothing.
    cases["setSubject"]();
    for (const QString& name : WANMailDraft::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

// The server's refusal of a draft save comes after the local success and
// must reach the screen as a failure, not be swallowed as a second answer.
TEST_F(BridgeMailService, ADraftSaveTheServiceRefusesAnswersTheLocalSuccessThenTheFailure) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    WANMailDraft draft = service->CreateMail();
    draft.setSubject("Refused draft");
    draft.toRecipients().Add("to@quenrak.test", "To");
    // Scripted before the save, so that the upload meets the refusal. The local store does not go
    // through this path and still succeeds.
    w.world.world.service.script("api", "v1/items/update", quenrak::testservice::faults::resultCode(1500, "busy"));
    std::vector<qint64> codes;
    // Keeps each code in order of arrival. `Heard` would not do, since it remembers the last code
    // alone and the order is the point of this test.
    draft.Save(receiver.get(), [&](qint64 code, const QString&, const QString&) { codes.push_back(code); });
    ASSERT_TRUE(runQtUntil([&] { return codes.size() >= 2; }, std::chrono::seconds(60)));
    // Lets a third answer show itself before the size is compared with exactly 2.
    quenrak::test::drainQt();
    // Fatal, since the next lines index the vector. Expected is a 0 from the local store followed
    // by some other value; which failure code the second one is stays open.
    ASSERT_EQ(codes.size(), 2u);
    EXPECT_EQ(codes[0], 0);
    EXPECT_NE(codes[1], 0);
}

// The delivery-status rows of a sent mail cross as recipients.
TEST_F(BridgeMailService, RecipientAndSignatureRowsCrossAsTheirWrappers) {
    EXPECT_TRUE(ACDVariantUiConvertor::isRegistered("Recipient"));
    EXPECT_TRUE(ACDVariantUiConvertor::isRegistered("Signature"));
    auto receiverRow = std::make_shared<wan::MutableMailReceiver>();
    auto row = std::make_shared<wan::Recipient>(receiverRow);
    // The row is passed as its `acd::IACDKV` base, so the converter has to pick the wrapper from
    // the object itself and not from a static type.
    QVariant crossed = ACDVariantUiConvertor::toUi(acd::ACDVariant(std::shared_ptr<acd::IACDKV>(row)));
    ASSERT_TRUE(crossed.isValid());
    // Checked before `value`, which would otherwise hand back a default-made recipient and blur a
    // wrong type with an empty one.
    ASSERT_TRUE(crossed.canConvert<WANRecipient>());
    EXPECT_TRUE(crossed.value<WANRecipient>().isValid());
}

// The same table check for a conversation. Deleting and moving use a null conversation or a null
// target, so the one under test stays in the inbox while the rest of the list runs; `flag` expects
// 0 and so relies on being listed before `setFlag`.
TEST_F(BridgeMailService, EveryConversationOperationCrossesFromQtTypes) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    auto inbox = inboxItem(*service);
    auto conversations = service->GetMailConversationSQLModel(inbox, -1);
    // The four seeded mails form two conversations, and the wait is for the complete list, not for
    // its first row.
    ASSERT_TRUE(runQtUntil([&] { return conversations->rowCount() == 2; }));
    WANConversation c = conversations->data(conversations->index(0, 0), bridge::ACDItemModel::ObjectRole)
                            .value<WANConversation>();
    ASSERT_FALSE(c.isNull());
    QObject* r = receiver.get();
    auto answersOnce = [&](const std::function<void(const HeardPtr&)>& call) {
        auto heard = std::make_shared<Heard>();
        call(heard);
        // A send that passes the checks answers after the local service took
        // the mail, behind the auto-saves of the long bodies set before it:
        // megabytes through the service, which a loaded machine makes slow.
        EXPECT_TRUE(runQtUntil([&] { return heard->answers > 0; }, std::chrono::seconds(60)));
        quenrak::test::drainQt();
        EXPECT_EQ(heard->answers, 1);
        EXPECT_FALSE(heard->offGui);
        return heard;
    };
    std::map<QString, std::function<void()>> cases{
        {"entryId", [&] { EXPECT_FALSE(c.entryId().isEmpty()); }},
        {"isConversation", [&] { EXPECT_TRUE(c.isConversation()); }},
        {"conversationId", [&] { EXPECT_FALSE(c.conversationId().isEmpty()); }},
        {"parentConversationId", [&] { (void)c.parentConversationId(); }},
        {"subject", [&] { EXPECT_FALSE(c.subject().isEmpty()); }},
        {"brief", [&] { (void)c.brief(); }},
        {"firstMail",
         [&] {
             EXPECT_FALSE(c.firstMail().isNull());
             // Compares the results of two separate calls: if each call wrapped a new mail item,
             // they would differ.
             EXPECT_EQ(c.firstMail(), c.firstMail()) << "the one mail item the conversation keeps";
         }},
        {"mailCount", [&] { EXPECT_GE(c.mailCount(), 1); }},
        {"isReplied", [&] { EXPECT_FALSE(c.isReplied()); }},
        {"isForwarded", [&] { EXPECT_FALSE(c.isForwarded()); }},
        {"unread", [&] { (void)c.unread(); }},
        {"tags", [&] { EXPECT_FALSE(c.tags().isNull()); }},
        {"customTagCount", [&] { EXPECT_EQ(c.customTagCount(), 0); }},
        {"flag", [&] { EXPECT_EQ(c.flag(), 0); }},
        {"setFlag", [&] { c.setFlag(1); }},
        {"MarkAsRead", [&] { answersOnce([&](const HeardPtr& h) { c.MarkAsRead(r, codeOf(h)); }); }},
        {"MarkAsUnRead", [&] { answersOnce([&](const HeardPtr& h) { c.MarkAsUnRead(r, codeOf(h)); }); }},
        {"Delete", [&] { WANConversation().Delete(r, codeOf(std::make_shared<Heard>())); }},
        {"MoveTo",
         [&] {
             // A null target is refused with 300 and, as for the other operations that answer,
             // exactly once.
             EXPECT_EQ(answersOnce([&](const HeardPtr& h) { c.MoveTo(WANFolderItem(), r, codeOf(h)); })->code, 300);
         }},
    };
    for (const QString& name : WANConversation::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = cases.find(name);
        ASSERT_NE(found, cases.end()) << "no case for " << name.toStdString();
        found->second();
        cases.erase(found);
    }
    EXPECT_TRUE(cases.empty());
}

}  // namespace bridge_mail_service

namespace bridge_mail_service {

// Three tables run in turn: the finder, the directory tree, then one entry of that tree. The third
// depends on the second, because the `entries` case fills the `folderEntry` that the entry cases
// read.
TEST_F(BridgeMailService, FinderTreeAndEntryOperationsCrossAndQuickSearchesRunTheLastKeywordOnly) {
    auto service = WANMailService::GetInstance(user);
    ASSERT_TRUE(service);
    QObject* r = receiver.get();

    WANMailFinder finder = service->CreateFinder();
    ASSERT_FALSE(finder.isNull());
    // Written by the finder's callbacks through references. They are declared outside the cases
    // because the callbacks are set in one case and their results awaited in another, `Search`,
    // which therefore has to come later in `operationNames()`.
    QStringList keywords;
    bool finished = false;
    bool offGui = false;
    std::map<QString, std::function<void()>> finderCases{
        {"setKeyword", [&] { finder.setKeyword("m"); }},
        {"setScope", [&] { finder.setScope(0); }},
        {"setType", [&] { finder.setType(0); }},
        {"setFolder", [&] { finder.setFolder(inboxItem(*service)); }},
        {"setPageSize", [&] { finder.setPageSize(20); }},
        {"setProgressiveMode", [&] { finder.setProgressiveMode(false); }},
        {"setResultsCallback",
         [&] {
             finder.setResultsCallback(r, [&](const QString& keyword, bool, bool done, const QList<WANMailItem>&) {
                 keywords.push_back(keyword);
                 // Results may come in several batches. Once one batch was the last, the flag
                 // stays true even if another follows.
                 finished = finished || done;
                 offGui = offGui || QThread::currentThread() != qtApp().thread();
             });
         }},
        {"setFailureBack", [&] { finder.setFailureBack(r, [&](qint64, const QString&, const QString&) { finished = true; }); }},
        {"Search",
         [&] {
             // Three searches in a row: only the last keyword is searched.
             finder.setKeyword("m");
             finder.Search();
             finder.setKeyword("m2");
             finder.Search();
             finder.setKeyword("m1");
             EXPECT_TRUE(finder.Search());
             // A failure also sets `finished`, so the wait does not hang on an error; the check
             // for a non-empty `keywords` then tells the two ends apart.
             ASSERT_TRUE(runQtUntil([&] { return finished; }));
             ASSERT_FALSE(keywords.isEmpty());
             // Checked for all batches, not just the last: a single result for "m" or "m2" would
             // mean a replaced search still reached the screen.
             for (const QString& keyword : keywords) EXPECT_EQ(keyword, "m1");
             EXPECT_FALSE(offGui);
         }},
        {"clearCache", [&] { finder.clearCache(); }},
    };
    for (const QString& name : WANMailFinder::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = finderCases.find(name);
        ASSERT_NE(found, finderCases.end()) << "no case for " << name.toStdString();
        found->second();
        finderCases.erase(found);
    }
    EXPECT_TRUE(finderCases.empty());

    WANMailDirectoryTree tree = service->GetDirectoryTree();
    ASSERT_FALSE(tree.isNull());
    // Lives for the whole test and is taken off again in the `setDelegate` case, so the tree is
    // not left pointing at it.
    WANModelSourceDelegate delegate;
    WANMailDirectoryEntry folderEntry;
    std::map<QString, std::function<void()>> treeCases{
        {"setGroupAsEntry", [&] { tree.setGroupAsEntry(false); }},
        {"entries",
         [&] {
             // The tree is filled while the event loop runs, so the cases that read groups or an
             // entry by index count on this wait having come first.
             ASSERT_TRUE(runQtUntil([&] { return !tree.entries().isEmpty(); }));
             for (const auto& entry : tree.entries()) {
                 // Keeps the last folder found; which folder it is does not matter to the entry
                 // cases, only that it is one.
                 if (entry.isFolder()) folderEntry = entry;
             }
             ASSERT_FALSE(folderEntry.isNull());
         }},
        {"groups", [&] { EXPECT_FALSE(tree.groups().isEmpty()); }},
        {"groupValue",
         [&] {
             // Favourites, then folders, always lead; a negative section reads 0.
             EXPECT_EQ(tree.groupValue(0), 0);
             EXPECT_EQ(tree.groupValue(1), 1);
             EXPECT_EQ(tree.groupValue(-1), 0);
         }},
        {"entryAtIndex", [&] { EXPECT_FALSE(tree.entryAtIndex(0, 0).isNull()); }},
        {"setRecursiveExpand", [&] { tree.setRecursiveExpand(true); }},
        {"setDelegate", [&] { tree.setDelegate(&delegate); tree.setDelegate(nullptr); }},
    };
    for (const QString& name : WANMailDirectoryTree::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = treeCases.find(name);
        ASSERT_NE(found, treeCases.end()) << "no case for " << name.toStdString();
        found->second();
        treeCases.erase(found);
    }
    EXPECT_TRUE(treeCases.empty());

    std::map<QString, std::function<void()>> entryCases{
        {"isFolder", [&] { EXPECT_TRUE(folderEntry.isFolder()); }},
        {"isTag", [&] { EXPECT_FALSE(folderEntry.isTag()); }},
        {"isGroup", [&] { EXPECT_FALSE(folderEntry.isGroup()); }},
        {"folder", [&] { EXPECT_FALSE(folderEntry.folder().isNull()); }},
        {"tag", [&] { EXPECT_TRUE(folderEntry.tag().isNull()); }},
        {"groupValue",
         [&] {
             // An entry that is not a group reads -1, which keeps it apart from group 0.
             EXPECT_EQ(folderEntry.groupValue(), -1);
             // A group's entry reads its group; groups past the last one
             // read as it.
             const std::pair<int32_t, qint32> groups[] = {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 4}, {7, 4}};
             // Each pair is the group an entry is made for and the value it must read. 3 and 4
             // read as themselves, while 5 and 7 are both held at 4, the last group.
             for (const auto& [group, read] : groups) {
                 // Made straight from the core class, so groups the tree would not show can be
                 // tried as well.
                 const WANMailDirectoryEntry entry(wan::MailDirectoryEntryImpl::ForGroup(group));
                 EXPECT_TRUE(entry.isGroup()) << group;
                 EXPECT_EQ(entry.groupValue(), read) << group;
             }
         }},
        {"canExpand", [&] { (void)folderEntry.canExpand(); }},
        {"isExpand", [&] { (void)folderEntry.isExpand(); }},
        {"ToggleExpand", [&] { WANMailDirectoryEntry().ToggleExpand(); }},
    };
    for (const QString& name : WANMailDirectoryEntry::operationNames()) {
        SCOPED_TRACE(name.toStdString());
        auto found = entryCases.find(name);
        ASSERT_NE(found, entryCases.end()) << "no case for " << name.toStdString();
        found->second();
        entryCases.erase(found);
    }
    // Anything left here is a case for an operation the entry class no longer names.
    EXPECT_TRUE(entryCases.empty());
}

}  // namespace bridge_mail_service
