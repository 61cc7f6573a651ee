// The platform entry, a user's mail root, recipients, address entries and
// push settings through the bridge, from Qt types, over a signed-in user and
// the local test service. An address search answered on the search source's
// own thread reaches the receiver on the GUI thread only; a push setting set
// before any read survives a restart.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <thread>

#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/start.h"
#include "presenters/root/mail_application_impl.h"
#include "src/mail_common/folder/folder_cache.h"
#include "src/mail_common/folder/folder_module.h"
#include "src/mail_common/push/push_config.h"
#include "src/mail_common/root/mail_root.h"
#include "src/mail_common/root/recipients.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "tests/bridge/bridge_test_support.h"
#include "tests/bridge/qt_test_app.h"
#include "tests/src/mail_common/root/address_search_test_support.h"
#include "tests/src/mail_common/root/mail_root_test_support.h"

namespace bridge_mail_root {

using quenrak::test::drainQt;
using quenrak::test::Heard;
using quenrak::test::runTable;
using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// A search source that answers from a thread of its own.
class ThreadedSource final : public wan::AddressEntrySearchSource {
public:
    int32_t GetPriority() override { return 1; }
    std::shared_ptr<zorvel_gen::ICancel> SearchAddressEntries(
        const std::string& key, const wan::AddressExcludeSet&,
        const std::shared_ptr<zorvel_gen::AddressEntryCallback>& callback) override {
        // Assigning to a std::thread that is still joinable ends the process, so the previous
        // search is joined first. This also puts the answers in order: a new search starts only
        // after the earlier callback has returned.
        if (worker_.joinable()) worker_.join();
        worker_ = std::thread([callback, key] {
            callback->call(key, addresstest::entries({key + "@quenrak.test"}));
        });
        // This object has no tie to the worker, so cancelling it does not hold back the answer.
        return std::make_shared<wan::Cancelable>();
    }
    // Destroying a joinable std::thread also ends the process, so the last search is waited for
    // here.
    ~ThreadedSource() override {
        if (worker_.joinable()) worker_.join();
    }

private:
    std::thread worker_;
};

// The base SetUp runs first, then the platform and the root are looked up for the user of the test
// world. A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests use both
// without checking them again.
class BridgeMailRoot : public quenrak::test::BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        platform = WANPlatform::GetPlatform();
        ASSERT_TRUE(platform);
        root = platform->GetRootByEmail(QString(roottest::kEmail));
        ASSERT_FALSE(root.isNull());
    }
    // Declared first and so destroyed last of these members: the root and the platform let go of
    // their core objects while the world still exists.
    roottest::RootWorld world;
    std::shared_ptr<WANPlatform> platform;
    WANMailRoot root;
};

TEST_F(BridgeMailRoot, EveryOperationOfThePlatformAndTheMailRoot) {
    std::map<QString, std::function<void()>> platformCases;
    platformCases["GetRoot"] = [&] {
        // Bridge values are compared through toCore(): two WANMailRoot objects are the same root
        // when they wrap the same core object.
        EXPECT_EQ(platform->GetRoot(WANUser(world.user)).toCore(), root.toCore());
    };
    // An address without a signed-in user gives a null root, not an error.
    platformCases["GetRootByEmail"] = [&] { EXPECT_TRUE(platform->GetRootByEmail("nobody@quenrak.test").isNull()); };
    platformCases["AddressEntriesForSend"] = [&] { (void)platform->AddressEntriesForSend(); };
    // Interface results are the one proxy of their core object while held.
    platformCases["pushService"] = [&] {
        auto held = platform->pushService();
        EXPECT_TRUE(held);
        EXPECT_EQ(platform->pushService(), held);
        // The platform itself is shared as well: asking again gives the same object that SetUp
        // received.
        EXPECT_EQ(WANPlatform::GetPlatform(), platform);
    };
    // The cases are keyed by operation name and run in the order of the list passed in, which here
    // is the bridge's own list of names.
    runTable(WANPlatform::operationNames(), std::move(platformCases));

    std::map<QString, std::function<void()>> cases;
    cases["Setup"] = [&] {
        // The status comes through a callback, so the code is read only after expectOnce has seen
        // it arrive.
        Heard heard;
        root.Setup(&receiver, heard.status());
        heard.expectOnce("Setup");
        EXPECT_EQ(heard.code, 0);
    };
    cases["Sync"] = [&] {
        Heard heard;
        root.Sync(&receiver, heard.status());
        heard.expectOnce("Sync");
    };
    // The signature kit is not installed in this world: none, and no crash.
    cases["allSignatures"] = [&] { (void)root.allSignatures(); };
    cases["pushSetting"] = [&] {
        auto held = root.pushSetting();
        EXPECT_TRUE(held);
        EXPECT_EQ(root.pushSetting(), held);
    };
    // The name is not ASCII, so a wrong text conversion on the way to the core or back would show.
    // The getter's case expects this value and the order below does not move the pair, so it
    // relies on operationNames() listing the setter first.
    cases["setMailboxName"] = [&] { root.setMailboxName(QString::fromUtf8("艾达的邮箱")); };
    cases["mailboxName"] = [&] { EXPECT_EQ(root.mailboxName(), QString::fromUtf8("艾达的邮箱")); };
    cases["unreadCount"] = [&] { EXPECT_GE(root.unreadCount(), 0); };
    cases["unreadCountSinceLastVisited"] = [&] { EXPECT_GE(root.unreadCountSinceLastVisited(), 0); };
    // The store is placed in the test world's own folder, so this case writes to no path outside
    // it.
    cases["SetLocalStorePath"] = [&] { root.SetLocalStorePath(QString::fromStdString(world.world.folder.file("store"))); };
    cases["GetAnyFolderByType"] = [&] { EXPECT_FALSE(root.GetAnyFolderByType(0).isNull()); };
    cases["GetFolderByEntryId"] = [&] {
        const WANFolderItem inbox = root.GetAnyFolderByType(0);
        // The lookup is made by one identifier and checked by the other: found by entry id,
        // compared by folder id. The next case does the reverse, so a lookup that returned some
        // other folder would fail.
        EXPECT_EQ(root.GetFolderByEntryId(inbox.entryId()).folderId(), inbox.folderId());
        EXPECT_TRUE(root.GetFolderByEntryId("no-such-entry").isNull());
    };
    cases["GetFolderByIdAndType"] = [&] {
        const WANFolderItem inbox = root.GetAnyFolderByType(0);
        EXPECT_EQ(root.GetFolderByIdAndType(inbox.folderId(), 0).entryId(), inbox.entryId());
    };
    cases["FoldersWithPushAbility"] = [&] { (void)root.FoldersWithPushAbility(); };
    cases["FoldersWithPush"] = [&] { (void)root.FoldersWithPush(true); };
    cases["Weekup"] = [&] { root.Weekup(); };
    cases["SearchAddressEntries"] = [&] {
        // The source is registered on the core class, so the interface returned by toCore() is
        // cast to wan::MailRoot first.
        auto core = std::dynamic_pointer_cast<wan::MailRoot>(root.toCore());
        ASSERT_TRUE(core);
        auto source = std::make_shared<ThreadedSource>();
        core->AddAddressEntrySearchSource(source);
        int answers = 0;
        bool offGui = false;
        QString firstEmail;
        // The handler may be called more than once for a search. So offGui keeps a wrong thread
        // seen in any call, and the wait below looks for this source's entry instead of for the
        // first answer.
        root.SearchAddressEntries("grace", {}, &receiver, [&](const QString&, const QList<WANAddressEntry>& entries) {
            ++answers;
            offGui = offGui || QThread::currentThread() != qtApp().thread();
            for (const auto& entry : entries) {
                if (entry.email() == "grace@quenrak.test") firstEmail = entry.email();
            }
        });
        ASSERT_TRUE(runQtUntil([&] { return !firstEmail.isEmpty(); }));
        EXPECT_FALSE(offGui);
        // A receiver gone before the answer hears nothing.
        auto gone = std::make_unique<QObject>();
        int unheard = 0;
        root.SearchAddressEntries("heidi", {}, gone.get(), [&](const QString&, const QList<WANAddressEntry>&) { ++unheard; });
        // No Qt events are run between the search and this reset, so an answer queued for the GUI
        // thread cannot have been delivered yet when the receiver is destroyed.
        gone.reset();
        int later = 0;
        // This search makes the zero below mean something. The source joins the worker for "heidi"
        // before it starts the one for "ivan", so once its answer for "ivan" is heard, the one for
        // "heidi" has been given too: a count of 0 then means dropped, not late.
        root.SearchAddressEntries("ivan", {}, &receiver, [&](const QString&, const QList<WANAddressEntry>&) { ++later; });
        ASSERT_TRUE(runQtUntil([&] { return later > 0; }));
        EXPECT_EQ(unheard, 0);
    };
    cases["GetAvatarURL"] = [&] { (void)root.GetAvatarURL("grace@quenrak.test", 1, 0); };
    cases["DownloadAvatar"] = [&] {
        Heard heard;
        // Data and status are noted in the same Heard, so expectOnce covers both together: a
        // download that answered through both callbacks would count as two.
        root.DownloadAvatar("grace@quenrak.test", 1, 0, &receiver, [&](const QByteArray&, const QString&) { heard.note(); },
                            heard.status());
        heard.expectOnce("DownloadAvatar");
    };
    cases["ResetData"] = [&] {
        Heard heard;
        root.ResetData(&receiver, heard.status());
        heard.expectOnce("ResetData");
    };
    QStringList order = WANMailRoot::operationNames();
    // ResetData goes to the end so that no other case has to run on a root that was just reset.
    // Each name is removed before it is put back, so it stays in the list once.
    order.removeAll("ResetData");
    order.push_back("ResetData");
    order.removeAll("GetAnyFolderByType");
    // The index is taken after the removal, so it is right for the shortened list. The lookup by
    // type then runs just before the entry id case, which starts from the same call.
    order.insert(order.indexOf("GetFolderByEntryId"), "GetAnyFolderByType");
    runTable(order, std::move(cases));
}

TEST_F(BridgeMailRoot, RecipientsAddressEntriesAndPushSettings) {
    // The list is built directly on the core class for the signed-in user, then wrapped. The
    // bridge values made from it work on that one list.
    WANRecipients recipients(std::make_shared<wan::Recipients>(world.user, 0, true));
    std::map<QString, std::function<void()>> listCases;
    listCases["Add"] = [&] {
        EXPECT_FALSE(recipients.Add("grace@quenrak.test", "Grace").isNull());
        // A duplicate is refused with a null recipient and leaves the list as it was, which is why
        // the count case expects 1 after two calls.
        EXPECT_TRUE(recipients.Add("grace@quenrak.test", "Grace").isNull());  // already there
    };
    listCases["count"] = [&] { EXPECT_EQ(recipients.count(), 1); };
    listCases["item"] = [&] { EXPECT_EQ(recipients.item(0).email(), "grace@quenrak.test"); };
    listCases["Clear"] = [&] {
        recipients.Clear();
        EXPECT_EQ(recipients.count(), 0);
    };
    QStringList listOrder = WANRecipients::operationNames();
    // The other cases need the entry made by Add, so Add is moved to the front. Clear keeps the
    // place operationNames() gives it, and count and item hold only while it comes after them.
    listOrder.removeAll("Add");
    listOrder.prepend("Add");
    runTable(listOrder, std::move(listCases));

    // The table above ended with an empty list, so the same address can be added again and lands
    // at position 0.
    WANRecipient grace = recipients.Add("grace@quenrak.test", QString::fromUtf8("格蕾丝"));
    std::map<QString, std::function<void()>> recipientCases;
    recipientCases["name"] = [&] { EXPECT_EQ(grace.name(), QString::fromUtf8("格蕾丝")); };
    recipientCases["email"] = [&] { EXPECT_EQ(grace.email(), "grace@quenrak.test"); };
    recipientCases["position"] = [&] { EXPECT_EQ(grace.position(), 0); };
    recipientCases["type"] = [&] { (void)grace.type(); };
    recipientCases["status"] = [&] { (void)grace.status(); };
    recipientCases["isValid"] = [&] { EXPECT_TRUE(grace.isValid()); };
    // Deleting through the recipient is seen by the list it came from, so the count drops from 1
    // to 0.
    recipientCases["Delete"] = [&] {
        grace.Delete();
        EXPECT_EQ(recipients.count(), 0);
    };
    runTable(WANRecipient::operationNames(), std::move(recipientCases));

    const QList<WANAddressEntry> senders = platform->AddressEntriesForSend();
    std::map<QString, std::function<void()>> entryCases;
    // value(0) gives a default entry when the list is empty, where at(0) would be out of range.
    // The three reads below therefore also have to work on an entry without content.
    const WANAddressEntry first = senders.value(0);
    entryCases["email"] = [&] { (void)first.email(); };
    entryCases["name"] = [&] { (void)first.name(); };
    entryCases["fromUser"] = [&] { (void)first.fromUser(); };
    runTable(WANAddressEntry::operationNames(), std::move(entryCases));

    // Push settings: a value set before any read is uploaded and read back
    // by a fresh settings object, as after a restart.
    auto push = root.pushSetting();
    ASSERT_TRUE(push);
    std::map<QString, std::function<void()>> pushCases;
    // All of these cases share one settings object, so each getter reads what the setter's case
    // before it left there.
    pushCases["setEnablePush"] = [&] { push->setEnablePush(true); };
    pushCases["enablePush"] = [&] { EXPECT_TRUE(push->enablePush()); };
    pushCases["setEnablePushDnd"] = [&] { push->setEnablePushDnd(true); };
    pushCases["enablePushDnd"] = [&] { EXPECT_TRUE(push->enablePushDnd()); };
    pushCases["setDndStart"] = [&] { push->setDndStart(22); };
    pushCases["dndStart"] = [&] { EXPECT_EQ(push->dndStart(), 22); };
    pushCases["setDndDuration"] = [&] { push->setDndDuration(8); };
    pushCases["dndDuration"] = [&] { EXPECT_EQ(push->dndDuration(), 8); };
    pushCases["setTimeZone"] = [&] { push->setTimeZone(8); };
    pushCases["timeZone"] = [&] { EXPECT_EQ(push->timeZone(), 8); };
    pushCases["setShowBadge"] = [&] { push->setShowBadge(true); };
    pushCases["showBadge"] = [&] { EXPECT_TRUE(push->showBadge()); };
    pushCases["setPushFoldersChanged"] = [&] { push->setPushFoldersChanged(true); };
    pushCases["Sync"] = [&] {
        Heard heard;
        push->Sync(&receiver, heard.status());
        heard.expectOnce("Sync");
        EXPECT_EQ(heard.code, 0);
        // The restarted settings are built from the same context and account but share no object
        // with push. What they return must come from what was stored, not from the memory of the
        // first object.
        auto account = std::dynamic_pointer_cast<wan::User>(world.user)->account();
        auto restarted = std::make_shared<wan::PushConfig>(wan::SDKContext::sharedInstance(), account);
        EXPECT_TRUE(restarted->enablePush());
        EXPECT_EQ(restarted->timeZone(), 8);
    };
    // Each setter before its getter, the sync last.
    const QStringList pushOrder = {"setEnablePush", "enablePush",  "setEnablePushDnd", "enablePushDnd", "setDndStart",
                 "dndStart",      "setDndDuration", "dndDuration", "setTimeZone",   "timeZone",
                 "setShowBadge",  "showBadge",   "setPushFoldersChanged", "Sync"};
    EXPECT_EQ(QSet<QString>(pushOrder.begin(), pushOrder.end()),
              QSet<QString>(WANPushConfiguration::operationNames().begin(), WANPushConfiguration::operationNames().end()));
    // Six setter and getter pairs run first, then setPushFoldersChanged, which has no getter here,
    // and then Sync, so the upload happens with all the values set.
    runTable(pushOrder, std::move(pushCases));

    auto service = platform->pushService();
    ASSERT_TRUE(service);
    std::map<QString, std::function<void()>> serviceCases;
    // An empty JSON object stands for a payload without any fields; the call has to return, and
    // its result is not checked.
    serviceCases["ReceivePayload"] = [&] { (void)service->ReceivePayload("{}", 0); };
    serviceCases["StartPushService"] = [&] { service->StartPushService(QString(roottest::kEmail)); };
    serviceCases["StopPushService"] = [&] { service->StopPushService(QString(roottest::kEmail)); };
    // A null handler is passed on purpose: the call must get through the bridge without a crash.
    serviceCases["AddSystemInstruction"] = [&] { service->AddSystemInstruction(nullptr); };
    serviceCases["BindAPNSDeviceToken"] = [&] {
        Heard heard;
        service->BindAPNSDeviceToken(WANUser(world.user), "token-1", "", "", &receiver, heard.status());
        heard.expectOnce("BindAPNSDeviceToken");
    };
    serviceCases["UnBindAPNSDeviceToken"] = [&] {
        Heard heard;
        // The same user and token are used as in the bind case, so the two calls concern one
        // registration.
        service->UnBindAPNSDeviceToken(WANUser(world.user), "token-1", "", "", &receiver, heard.status());
        heard.expectOnce("UnBindAPNSDeviceToken");
    };
    runTable(WANPushService::operationNames(), std::move(serviceCases));
}

// The screens compare the relay's names and the attachment events with
// these constants: each is the name the core posts.
TEST(MailCommonConstants, NameWhatTheCorePosts) {
    // Each pair holds the bridge's constant on the left and the core's on the right. The text is
    // compared, not the identifier, so FodlerFullSync and kFolderFullSync match as long as their
    // strings are equal.
    const std::vector<std::pair<QString, const char*>> names = {
        {WANNotificationConstants::FolderUnreadCountChanged, wan::FolderModule::kFolderUnreadCountChanged},
        {WANNotificationConstants::MailboxUnreadCountChanged, wan::MailRoot::kMailboxUnreadCountChanged},
        {WANNotificationConstants::ForceFullSyncOccured, wan::FolderCache::kForceFullSyncOccured},
        {WANNotificationConstants::FodlerFullSync, wan::FolderCache::kFolderFullSync},
        {WANNotificationConstants::BindAccountsChanged, wan::MailApplicationImpl::kBindAccountsChanged},
        {WANAttachmentEvent::AttachmentsUpdate, wan::kAttachmentsUpdateNotice},
        {WANAttachmentEvent::ResourcesUpdate, wan::kResourcesUpdateNotice},
    };
    for (const auto& [constant, core] : names) EXPECT_EQ(constant.toStdString(), core);
}

// The feedback service's handler registers with the push service through a
// Qt-side handler that passes each instruction on to it.
TEST(MailCommonConstants, ACoreHandlerCrossesAsAQtHandler) {
    // The handler keeps what it was called with. Its type 4 differs from the 0 that a wrapper
    // without a core handler reports, so the two cases cannot be confused.
    struct Handler final : zorvel_gen::SystemInstruction {
        std::vector<std::string> heard;
        int32_t type() override { return 4; }
        void ExecuteInstruction(const std::string& address, const std::string& params) override {
            heard = {address, params};
        }
    };
    // The test keeps its own pointer to the core handler, to read afterwards what came through the
    // wrapper.
    auto core = std::make_shared<Handler>();
    WANCoreSystemInstruction handler(core);
    EXPECT_EQ(handler.type(), 4);
    handler.ExecuteInstruction("a@example.com", "{\"upload\":1}");
    EXPECT_EQ(core->heard, (std::vector<std::string>{"a@example.com", "{\"upload\":1}"}));
    // A wrapper around null is valid to use: its type is 0 and an instruction sent to it does
    // nothing.
    WANCoreSystemInstruction none(nullptr);
    EXPECT_EQ(none.type(), 0);
    none.ExecuteInstruction("a@example.com", "");
}

}  // namespace bridge_mail_root
