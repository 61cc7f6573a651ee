// The mail bridge's value proxies and the mail item's answers: a recall's
// result called on the poller's thread reaches its receiver on the GUI
// thread, copied field by field, and a deleted receiver gets nothing; a
// one-shot error answer is delivered once; a new-mail notice from a core
// thread reaches the notification delegate on the GUI thread, and a deleted
// delegate hears nothing; statuses and counts copy their fields and a null
// status is absent.
#include <gtest/gtest.h>

#include <QThread>
#include <functional>
#include <map>
#include <thread>

#include "bridge/mail/wan_mail_global_service.h"
#include "bridge/mail/wan_mail_item.h"
#include "bridge/mail/wan_mail_values.h"
#include "src/mail/zorvel_gen/biz_config.h"
#include "attendee.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "src/mail/zorvel_gen/mail_items.h"
#include "src/mail/zorvel_gen/session_suggest_view_model.h"
#include "tests/bridge/qt_test_app.h"

namespace bridge_mail_values {

using quenrak::test::qtApp;
using quenrak::test::runQtUntil;

// Stands in for the core's recall result with fixed numbers. Status 3, success count 1, total 2
// and failure reason 7 all differ, so a bridge copy that mixed up two of these fields would fail
// the comparisons in the recall test.
class FakeRevokeInfo final : public zorvel_gen::MailRevokeInfo {
public:
    int32_t status() override { return 3; }
    int32_t successReovkeRecipientCount() override { return 1; }
    int32_t totalRecipientCount() override { return 2; }
    std::vector<std::shared_ptr<zorvel_gen::RevokeFailedRecipient>> failedRevokeRecipients() override {
        // The null after the real entry is deliberate: the bridge has to drop it while copying, so
        // two entries here become one row in the copied list.
        return {std::make_shared<Failed>(), nullptr};
    }
    std::vector<std::shared_ptr<zorvel_gen::AddressEntry>> successRevokeRecipients() override { return {}; }

private:
    class Failed final : public zorvel_gen::RevokeFailedRecipient {
    public:
        int32_t reason() override { return 7; }
        std::string email() override { return "late@quenrak.test"; }
        std::string name() override { return "Late"; }
    };
};

// Keeps the callbacks it is given instead of running anything, so the test picks the moment and
// the thread of each answer. A later Run or OnFinish replaces the callback stored before it.
class FakeRunner final : public zorvel_gen::RevokeExecutor {
public:
    void Run(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override { run = callback; }
    void OnFinish(const std::shared_ptr<zorvel_gen::MailRevokeInfoCallback>& callback) override { finish = callback; }
    // A null result on this side has to appear as an empty optional on the bridge side, which the
    // recall test checks through has_value().
    std::shared_ptr<zorvel_gen::MailRevokeInfo> result() override { return nullptr; }
    std::shared_ptr<zorvel_gen::BaseErrorCallback> run;
    std::shared_ptr<zorvel_gen::MailRevokeInfoCallback> finish;
};

// The sync settings are made by their maker and describe every flag.
TEST(MailBridgeValues, SyncSettingsAreMadeFromTheirFlagsAndDescribeThem) {
    // The flags are positional, in the order the description prints them: cancel then retry for
    // sync, for loading details and for sending. The arguments true, false, false, true, true,
    // false therefore read back as 1, 0, 0, 1, 1, 0.
    const WANBizConfig config = WANBizConfig::bizConfigWithSyncCancelOnUnreachable(true, false, false, true, true, false);
    EXPECT_TRUE(config.toCore().syncCancelOnUnreachable);
    EXPECT_TRUE(config.toCore().loadDetailRetry);
    EXPECT_FALSE(config.toCore().sendRetry);
    const QString text = config.description();
    // The address after 0x changes from run to run, so only the class name before it and the flags
    // after it are compared.
    EXPECT_TRUE(text.startsWith("<WANBizConfig 0x")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(" syncCancelOnUnreachable:1 syncRetry:0 loadDetailCancelOnUnreachable:0 loadDetailRetry:1 "
                              "sendCancelOnUnreachable:1 sendRetry:0>"))
        << text.toStdString();
    // A round trip through the core type must lose no flag; the comparison relies on the equality
    // operator of the value type.
    EXPECT_EQ(WANBizConfig::fromCore(config.toCore()), config);

    // This aggregate fills the fields by position, so it depends on their declaration order. The
    // maker called below takes the same ten values in the same order and must give an equal
    // policy.
    const WANMailCrawlPolicy policy{false, true, true, 10000, 63072000, 5184000, 5184000, 200, 200, 10};
    EXPECT_EQ(WANMailCrawlPolicy::fromCore(policy.toCore()), policy);
    EXPECT_EQ(WANMailCrawlPolicy::MailCrawlPolicyWithOnlyWifi(false, true, true, 10000, 63072000, 5184000, 5184000, 200,
                                                              200, 10),
              policy);
    EXPECT_TRUE(policy.description().endsWith(" onlyWifi:0 crawlBody:1 crawlResource:1 limitCount:10000 "
                                              "mailTimeLimit:63072000 itemTimeMax:5184000 itemTimeMin:5184000 "
                                              "itemCountMax:200 itemCountMin:200 sleepInterval:10>"))
        << policy.description().toStdString();
}

TEST(MailBridgeValues, HoldersOfConstantsDescribeThemselvesByClass) {
    // Each description is stored as a QString by value, so the text outlives the temporary holder
    // that produced it.
    const std::pair<QString, const char*> holders[] = {
        {WANNotificationConstants::NotificationConstants().description(), "<WANNotificationConstants 0x"},
        {WANRecipientType::RecipientType().description(), "<WANRecipientType 0x"},
        {WANAttachmentEvent::AttachmentEvent().description(), "<WANAttachmentEvent 0x"},
        {WANMailItemEvent::MailItemEvent().description(), "<WANMailItemEvent 0x"},
    };
    for (const auto& [text, start] : holders) {
        EXPECT_TRUE(text.startsWith(start) && text.endsWith(">")) << text.toStdString();
    }
}

TEST(MailBridgeValues, ARecallResultFromThePollersThreadReachesTheReceiverOnTheGuiThreadOnly) {
    qtApp();
    auto core = std::make_shared<FakeRunner>();
    WANRevokeExecutor runner(core);
    QObject receiver;
    int heard = 0;
    bool onGui = false;
    WANMailRevokeInfo got;
    // The handler writes to locals of this test by reference and without a lock. That works
    // because it is expected to run on the thread that later reads them, while the test pumps
    // events.
    runner.OnFinish(&receiver, [&](const WANMailRevokeInfo& info) {
        ++heard;
        onGui = QThread::currentThread() == qtApp().thread();
        got = info;
    });
    ASSERT_TRUE(core->finish);
    // Joining straight away means the core's call has fully returned before anything is checked. A
    // bridge that called the handler directly would already have made heard 1 here; a queued one
    // leaves it 0 until events are processed.
    std::thread poller([&] { core->finish->call(std::make_shared<FakeRevokeInfo>()); });
    poller.join();
    EXPECT_EQ(heard, 0) << "nothing runs inside the poller's call";
    ASSERT_TRUE(runQtUntil([&] { return heard == 1; }));
    EXPECT_TRUE(onGui);
    EXPECT_EQ(got.status, 3);
    EXPECT_EQ(got.successReovkeRecipientCount, 1);
    EXPECT_EQ(got.totalRecipientCount, 2);
    // The fake returned one recipient and one null, so one row is left. The check is an assertion
    // because the next lines index row 0.
    ASSERT_EQ(got.failedRevokeRecipients.size(), 1);
    EXPECT_EQ(got.failedRevokeRecipients[0].email, "late@quenrak.test");
    EXPECT_EQ(got.failedRevokeRecipients[0].reason, 7);
    EXPECT_FALSE(runner.result().has_value());

    // A receiver deleted before the result arrives gets nothing.
    auto gone = std::make_unique<QObject>();
    int late = 0;
    // The fake now holds this second callback in place of the first, so the next call reaches only
    // the handler that counts into late.
    runner.OnFinish(gone.get(), [&](const WANMailRevokeInfo&) { ++late; });
    std::thread second([&] { core->finish->call(std::make_shared<FakeRevokeInfo>()); });
    second.join();
    // The order matters: the result is handed over while the receiver is alive, and the receiver
    // is deleted before events are drained. This covers a delivery that is already waiting, not
    // just one made after the deletion.
    gone.reset();
    quenrak::test::drainQt();
    EXPECT_EQ(late, 0);

    // The start of a recall is answered once.
    int starts = 0;
    runner.Run(&receiver, [&](qint64 code, const QString&, const QString&) {
        ++starts;
        EXPECT_EQ(code, 0);
    });
    core->run->call(0, "", "");
    // A second answer on the same callback must be swallowed. If it got through, starts would
    // become 2 and the code check in the handler would see 1 instead of 0.
    core->run->call(1, "again", "");
    quenrak::test::drainQt();
    EXPECT_EQ(starts, 1);
}

// What a notification delegate heard, kept outside it so that a deleted
// delegate's count can still be read.
struct Notices {
    int received = 0;
    int notify = 0;
    int removed = 0;
    // Sticky: once one notice has arrived off the GUI thread this stays true, so a single check at
    // the end covers every notice.
    bool offGui = false;
    QStringList removedIds;
};

// Counts each notice through note(), which also records the thread it ran on. It holds only a
// reference to the Notices, so that object must outlive the delegate.
class CountingDelegate final : public WANMailNotificationDelegate {
public:
    explicit CountingDelegate(Notices& notices) : notices_(notices) {}
    void OnMailRecieved(const WANMailItem&) override { note(notices_.received); }
    void OnMailShouldNotify(const WANMailItem&) override { note(notices_.notify); }
    void OnMailShouldRemoveNotify(const QStringList& itemIds, const WANUser&) override {
        // The ids are stored before the count goes up, so whoever sees removed reach 1 can also
        // read the ids.
        notices_.removedIds = itemIds;
        note(notices_.removed);
    }

private:
    void note(int& count) {
        ++count;
        notices_.offGui = notices_.offGui || QThread::currentThread() != qtApp().thread();
    }
    Notices& notices_;
};

// The core's global service as far as the delegate goes: it keeps what it
// was given.
class KeepingGlobalService final : public zorvel_gen::MailGlobalService {
public:
    void setCrawlPolicy(const zorvel_gen::MailCrawlPolicy&) override {}
    void setSyncConfig(const zorvel_gen::BizConfig&) override {}
    // Each call overwrites what was kept, null included, which lets the test see both a replaced
    // delegate and a cleared one.
    void setNotificationDelegate(const std::shared_ptr<zorvel_gen::MailNotificationDelegate>& given) override {
        kept = given;
    }
    std::shared_ptr<zorvel_gen::MailNotificationDelegate> delegate() const { return kept; }
    std::shared_ptr<zorvel_gen::MailNotificationDelegate> kept;
};

TEST(MailBridgeValues, ANewMailNoticeFromACoreThreadReachesTheDelegateOnTheGuiThreadOnly) {
    qtApp();
    auto core = std::make_shared<KeepingGlobalService>();
    auto global = WANMailGlobalService::fromCore(core);
    ASSERT_TRUE(global);
    // Posts the three notices from a separate thread and returns only once that thread has ended.
    // The mail item and user are null on purpose: the delegate takes references, so the bridge
    // must turn a null into an empty value and still deliver the notice.
    auto tell = [](const std::shared_ptr<zorvel_gen::MailNotificationDelegate>& proxy) {
        std::thread poster([&] {
            proxy->OnMailRecieved(nullptr);
            proxy->OnMailShouldNotify(nullptr);
            proxy->OnMailShouldRemoveNotify({"m1", "m2"}, nullptr);
        });
        poster.join();
    };

    Notices heard;
    // Declared after heard, so it is destroyed first and its reference never dangles.
    CountingDelegate live(heard);
    global->setNotificationDelegate(&live);
    auto proxy = core->delegate();
    ASSERT_TRUE(proxy);
    tell(proxy);
    EXPECT_EQ(heard.received + heard.notify + heard.removed, 0) << "nothing runs inside the core's call";
    // The removal notice is posted last, so the wait is on that one. The drain that follows lets
    // any extra delivery arrive, so the exact counts of 1 below would also catch a duplicate.
    ASSERT_TRUE(runQtUntil([&] { return heard.removed == 1; }));
    quenrak::test::drainQt();
    EXPECT_EQ(heard.received, 1);
    EXPECT_EQ(heard.notify, 1);
    EXPECT_EQ(heard.removedIds, (QStringList{"m1", "m2"}));
    EXPECT_FALSE(heard.offGui);

    // A delegate deleted before the notices arrive hears nothing.
    Notices late;
    auto gone = std::make_unique<CountingDelegate>(late);
    // The bridge is given a raw pointer and does not own the delegate; the test deletes it below
    // while the core still holds the proxy.
    global->setNotificationDelegate(gone.get());
    auto goneProxy = core->delegate();
    ASSERT_TRUE(goneProxy);
    tell(goneProxy);
    // Deleted after the notices were posted but before events run, so deliveries already waiting
    // must be dropped rather than call into a dead object.
    gone.reset();
    quenrak::test::drainQt();
    EXPECT_EQ(late.received + late.notify + late.removed, 0);

    // Clearing must hand the core a real null, not a proxy wrapped around nothing; otherwise the
    // core would still believe it has a delegate.
    global->setNotificationDelegate(nullptr);
    EXPECT_FALSE(core->delegate());
}

class FakeStatus final : public zorvel_gen::MailSendStatus {
public:
    // The cast gives the enum a known raw value, which the bridge status must expose as the plain
    // number 2.
    zorvel_gen::SendingStep step() override { return static_cast<zorvel_gen::SendingStep>(2); }
    int32_t errCode() override { return 213; }
    std::string errMsg() override { return "cancelled"; }
};

TEST(MailBridgeValues, StatusesCopyTheirFieldsAndNullValuesReadEmpty) {
    const auto status = WANMailSendStatus::fromCore(std::make_shared<FakeStatus>());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->step, 2);
    EXPECT_EQ(status->errCode, 213);
    EXPECT_EQ(status->errMsg, "cancelled");
    // Null is treated in two ways: a null send status gives no value at all, while a null read
    // status gives a value whose count is 0.
    EXPECT_FALSE(WANMailSendStatus::fromCore(nullptr).has_value());
    EXPECT_EQ(WANMailRecipientReadStatus::fromCore(nullptr).totalCount, 0);
    EXPECT_EQ(WANTags().count(), 0);
    // Index 0 is already out of range for an empty tag list, and it must answer with a null item
    // instead of reading past the end.
    EXPECT_TRUE(WANTags().item(0).isNull());
    EXPECT_EQ(WANScanResult().safety("a1"), 0);
    EXPECT_TRUE(WANMailItem().subject().isEmpty());
    // Qt tells an empty string from a null one. An item without a core must answer with an empty,
    // non-null subject.
    EXPECT_FALSE(WANMailItem().subject().isNull());
    EXPECT_TRUE(WANMailItem().revokeExecutor().isNull());
}

// A tag item with fixed answers. Negative values show that the sign survives, and order is 2 to
// the 40th, which would be cut to 0 if it passed through 32 bits.
class FakeTagItem final : public zorvel_gen::TagItem {
public:
    std::string tagId() override { return "7"; }
    std::string name() override { return "Red"; }
    std::string color() override { return "#ff0000"; }
    int32_t type() override { return -2; }
    int32_t unreadCount() override { return 3; }
    int32_t mailCount() override { return 9; }
    bool isSystem() override { return true; }
    bool isFavorite() override { return true; }
    int64_t orderAtCategory() override { return 3; }
    bool hasMore() override { return true; }
    int64_t order() override { return int64_t(1) << 40; }
    int64_t orderAtFavorite() override { return -5; }
    void Sync(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override { answerLater(callback, 0); }
    void LoadMore(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override {
        answerLater(callback, 500);
    }
    // Not a real ordering: the result only tells whether another tag arrived, -1 for one and 1 for
    // null. CompareWithFolder does the same with 0 and 1.
    int32_t Compare(const std::shared_ptr<zorvel_gen::TagItem>& other) override { return other ? -1 : 1; }
    int32_t CompareWithFolder(const std::shared_ptr<zorvel_gen::FolderItem>& folder) override { return folder ? 0 : 1; }
    ~FakeTagItem() override {
        // Destroying a std::thread that is still joinable ends the program, so each answering
        // thread is joined before the vector goes away.
        for (auto& t : threads) t.join();
    }

private:
    // The service's search answers on a thread of its own.
    void answerLater(std::shared_ptr<zorvel_gen::BaseErrorCallback> callback, int64_t code) {
        // Callback and code are captured by value, so the thread keeps the callback alive after
        // Sync or LoadMore has returned. Code 500 carries the text "broken"; code 0 carries an
        // empty one.
        threads.emplace_back([callback, code] {
            if (callback) callback->call(code, code ? "broken" : "", "");
        });
    }
    std::vector<std::thread> threads;
};

TEST(MailBridgeValues, ATagItemAnswersWhatItsCoreItemSaysAndItsSyncsOnTheGuiThread) {
    qtApp();
    auto core = std::make_shared<FakeTagItem>();
    WANTagItem tag(core);
    QObject receiver;
    std::vector<std::pair<qint64, bool>> heard;  // code, on the GUI thread
    // Records the code together with whether it ran on the GUI thread, so one pair comparison
    // checks both.
    auto listen = [&](qint64 code, const QString&, const QString&) {
        heard.emplace_back(code, QThread::currentThread() == qtApp().thread());
    };
    // One check per operation, keyed by name. A new name in operationNames() needs an entry here,
    // or the loop below fails on it.
    std::map<QString, std::function<void()>> cases{
        {"tagId", [&] { EXPECT_EQ(tag.tagId(), "7"); }},
        {"name", [&] { EXPECT_EQ(tag.name(), "Red"); }},
        {"color", [&] { EXPECT_EQ(tag.color(), "#ff0000"); }},
        {"type", [&] { EXPECT_EQ(tag.type(), -2); }},
        {"unreadCount", [&] { EXPECT_EQ(tag.unreadCount(), 3); }},
        {"mailCount", [&] { EXPECT_EQ(tag.mailCount(), 9); }},
        {"isSystem", [&] { EXPECT_TRUE(tag.isSystem()); }},
        {"isFavorite", [&] { EXPECT_TRUE(tag.isFavorite()); }},
        {"orderAtCategory", [&] { EXPECT_EQ(tag.orderAtCategory(), 3); }},
        {"hasMore", [&] { EXPECT_TRUE(tag.hasMore()); }},
        {"order", [&] { EXPECT_EQ(tag.order(), qint64(1) << 40); }},
        {"orderAtFavorite", [&] { EXPECT_EQ(tag.orderAtFavorite(), -5); }},
        {"Sync",
         [&] {
             tag.Sync(&receiver, listen);
             ASSERT_TRUE(quenrak::test::runQtUntil([&] { return !heard.empty(); }));
             EXPECT_EQ(heard.back(), std::make_pair(qint64(0), true));
         }},
        {"LoadMore",
         [&] {
             // Emptied first because Sync may have left its pair behind. With (0, true) still
             // there, the wait would end at once and back() could show 0 instead of 500.
             heard.clear();
             tag.LoadMore(&receiver, listen);
             ASSERT_TRUE(quenrak::test::runQtUntil([&] { return !heard.empty(); }));
             EXPECT_EQ(heard.back(), std::make_pair(qint64(500), true));
         }},
        {"Compare",
         [&] {
             // The two results show what reached the core: a tag with a core item gives -1, and
             // one without gives 1.
             EXPECT_EQ(tag.Compare(WANTagItem(std::make_shared<FakeTagItem>())), -1);
             EXPECT_EQ(tag.Compare(WANTagItem()), 1) << "a null tag reaches the core as none";
         }},
        {"CompareWithFolder", [&] { EXPECT_EQ(tag.CompareWithFolder(WANFolderItem()), 1); }},
    };
    for (const QString& name : WANTagItem::operationNames()) {
        auto it = cases.find(name);
        // An assertion, because calling through the end iterator on the next lines would be
        // undefined.
        ASSERT_NE(it, cases.end()) << name.toStdString();
        // Adds the operation name to any failure inside the case, which would otherwise not say
        // which round of the loop it came from.
        SCOPED_TRACE(name.toStdString());
        it->second();
    }
    // The loop shows that each name has a case; equal sizes show the reverse, that no case is left
    // over for a name no longer listed, provided the names do not repeat.
    EXPECT_EQ(size_t(WANTagItem::operationNames().size()), cases.size());
    // A tag without a core item still answers, with an empty name and a count of 0.
    EXPECT_TRUE(WANTagItem().name().isEmpty());
    EXPECT_EQ(WANTagItem().mailCount(), 0);
}

class FakeSuggestion final : public zorvel_gen::SessionSuggestViewModel {
public:
    std::string searchTerm() override { return "ann"; }
    int32_t scope() override { return -1; }
    std::vector<std::shared_ptr<wan::Attendee>> attendee() override {
        auto ann = std::make_shared<wan::MutableAttendee>();
        ann->setEmail("ann@quenrak.test");
        // The trailing null must be skipped, so the suggestion shows one attendee although two
        // entries come back.
        return {ann, nullptr};
    }
};

TEST(MailBridgeValues, ASearchSuggestionAnswersItsTermScopeAndAttendeesAsNewRows) {
    const auto suggestions =
        WANSessionSuggestViewModel::fromCore({std::make_shared<FakeSuggestion>(), nullptr});
    ASSERT_EQ(suggestions.size(), 1) << "a null suggestion is left out";
    const auto& suggestion = suggestions[0];
    // The list comparison also fixes the order of the names, not just which ones are present.
    EXPECT_EQ(WANSessionSuggestViewModel::operationNames(), (QStringList{"searchTerm", "scope", "attendee"}));
    EXPECT_EQ(suggestion.searchTerm(), "ann");
    EXPECT_EQ(suggestion.scope(), -1) << "the scope keeps its sign";
    const auto attendees = suggestion.attendee();
    // Guards the index on the next line, and shows that the null attendee was left out.
    ASSERT_EQ(attendees.size(), 1);
    EXPECT_EQ(attendees[0].email(), "ann@quenrak.test");
    EXPECT_TRUE(WANSessionSuggestViewModel().attendee().isEmpty());
}

}  // namespace bridge_mail_values
