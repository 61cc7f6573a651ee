// The shortcut list and the recipients' states against the local test
// service: favourite positions follow the list and then the defaults, a tag
// sync is asked for only when a listed tag was new; recipients' rows are
// inserted once and then only updated, a mailing list's kept apart.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/event/notification_center.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/task/refresh_mail_receiver_list_task.h"
#include "src/mail/task/refresh_shortcut_list_task.h"
#include "src/mail/task/task_answers.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/service/reply.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;
namespace testservice = quenrak::testservice;

constexpr const char* kReceiversPath = "v1/mail/sentstatusdetail";

class ShortcutAndReceivers : public ::testing::Test {
protected:
    ShortcutAndReceivers() {
        // The flag folder, as the module's sign-in makes it.
        w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::MailPersistentService::EnsureLocalFolder(w.database, c, 2, "localIDForFlagFolder",
                                                          "localNameForFlagFolder", false);
        });
        syncAsked = wan::NotificationCenter::defaultCenter()->addObserver(
            "TagNeedsSyncNotification", [this](const std::shared_ptr<wan::Notification>& notification) {
                asked.push_back(notification->userInfo.at("email").string_value());
            });
    }
    ~ShortcutAndReceivers() override { wan::NotificationCenter::defaultCenter()->removeObserver(syncAsked); }

    template <class Task>
    MailWorld::Outcome run(const std::shared_ptr<Task>& task) {
        auto outcome = w.run(task);
        runMainUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }
    MailWorld::Outcome refreshShortcuts(const json& list) {
        w.state([&](testservice::StateData& d) {
            d.shortcuts[kEmail] = list;
            return 0;
        });
        return run(std::make_shared<wan::RefreshShortcutListTask>(wan::SDKContext::sharedInstance(), w.account));
    }
    // "<favourite>:<position>" of a folder or tag row.
    std::string mark(const std::string& table, const std::string& where) {
        auto rows = w.rows("SELECT isFavorited, orderAtFavorite FROM " + table + " WHERE " + where);
        return rows.empty() ? "<none>" : rows[0][0] + ":" + rows[0][1];
    }

    MailWorld w;
    std::vector<std::string> asked;
    wan::NotificationCenter::RegistrationPtr syncAsked;
};

TEST_F(ShortcutAndReceivers, TheShortcutListSetsPositionsThenTheDefaults) {
    // Favourites that the list no longer names lose their mark.
    w.exec("UPDATE Folder SET isFavorited = 0, orderAtFavorite = -1");
    w.exec("UPDATE Folder SET isFavorited = 1, orderAtFavorite = 7 WHERE folderID = '3'");
    w.exec("UPDATE Tag SET isFavorited = 1, orderAtFavorite = 8 WHERE tagValue = '2'");
    w.exec("UPDATE Tag SET isFavorited = 0, orderAtFavorite = -1 WHERE tagValue = '11'");
    const json list = json::array({{{"objectId", "5"}, {"type", "folder"}},
                                   {{"objectId", "t5"}, {"type", "tag"}},
                                   {{"type", "unread"}}});
    EXPECT_TRUE(refreshShortcuts(list).ok);
    const std::map<std::string, std::string> expected = {
        {"Folder:folderID = '5'", "1:0"},
        {"Tag:tagValue = 't5'", "1:1"},
        {"Folder:folderID = 'localIDForGlobalUnread'", "1:2"},
        {"Folder:folderID = '1'", "1:3"},
        {"Folder:folderID = 'localIDForFlagFolder'", "1:4"},
        {"Tag:tagValue = '11'", "1:5"},
        {"Folder:folderID = '3'", "0:-1"},
        {"Tag:tagValue = '2'", "0:-1"},
    };
    for (const auto& [row, want] : expected) {
        const auto colon = row.find(':');
        EXPECT_EQ(mark(row.substr(0, colon), row.substr(colon + 1)), want) << row;
    }
    // The new tag's row asks for a tag sync, after the task answered.
    EXPECT_EQ(asked, std::vector<std::string>{kEmail});

    // The same list again: every tag is known now, so nothing is asked.
    EXPECT_TRUE(refreshShortcuts(list).ok);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(mark("Tag", "tagValue = 't5'"), "1:1");
}

TEST_F(ShortcutAndReceivers, ShortcutEntriesOfOtherKindsTakeAPositionAndTheFlagTagMarksItsFolder) {
    w.exec("UPDATE Folder SET isFavorited = 0, orderAtFavorite = -1");
    const json list = json::array({{{"objectId", "x"}, {"type", "contact"}},
                                   {{"objectId", "1"}, {"type", "tag"}},
                                   {{"objectId", "no-such-folder"}, {"type", "folder"}},
                                   {{"objectId", "4"}, {"type", "folder"}}});
    EXPECT_TRUE(refreshShortcuts(list).ok);
    EXPECT_EQ(mark("Tag", "tagValue = '1'"), "1:1");
    EXPECT_EQ(mark("Folder", "folderID = 'localIDForFlagFolder'"), "1:1");
    EXPECT_EQ(mark("Folder", "folderID = '4'"), "1:3");
    // The inbox follows the four entries; the flag folder is one already.
    EXPECT_EQ(mark("Folder", "folderID = '1'"), "1:4");
    EXPECT_TRUE(asked.empty());

    // An answer without a list only adds the defaults, from position 0.
    w.exec("UPDATE Folder SET isFavorited = 0, orderAtFavorite = -1 WHERE folderID = '1'");
    w.world.service.script("webmail", wan::RefreshShortcutListTask::kPath,
                           faults::answer(testservice::Reply::json({{"resultCode", "success"}, {"dataMap", json::object()}})));
    EXPECT_TRUE(run(std::make_shared<wan::RefreshShortcutListTask>(wan::SDKContext::sharedInstance(), w.account)).ok);
    EXPECT_EQ(mark("Folder", "folderID = '1'"), "1:0");
    EXPECT_EQ(mark("Folder", "folderID = '4'"), "1:3");
}

// A list whose write is rolled back (the disk gave out, say) is not stored:
// the refresh fails instead of answering as if the marks were there.
TEST_F(ShortcutAndReceivers, AShortcutListThatCannotBeStoredFails) {
    w.exec("UPDATE Folder SET isFavorited = 0, orderAtFavorite = -1");
    w.exec("CREATE TRIGGER lose_list BEFORE UPDATE ON Folder BEGIN SELECT RAISE(ROLLBACK, 'disk I/O error'); END");
    const auto outcome = refreshShortcuts(json::array({{{"objectId", "5"}, {"type", "folder"}}}));
    w.exec("DROP TRIGGER lose_list");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::kRowsNotStoredCode);
    EXPECT_EQ(mark("Folder", "folderID = '5'"), "0:-1");
}

TEST_F(ShortcutAndReceivers, ReceiverStatesAreInsertedOnceThenUpdatedAndAListsRowsKeptApart) {
    auto sent = std::make_shared<wan::MutableMail>();
    sent->setItemID("sent-1");
    auto answer = [](const json& email, const json& outdomain, int recipients, int unread) {
        return faults::answer(testservice::Reply::result(
            "success", "",
            {{"email", email}, {"outdomain", outdomain}, {"recipientCount", recipients}, {"unreadCount", unread}}));
    };
    auto refresh = [&](const std::string& list) {
        auto task = std::make_shared<wan::RefreshMailReceiverListTask>(sent, list, wan::SDKContext::sharedInstance(),
                                                                       w.account);
        EXPECT_TRUE(run(task).ok);
        return task->readRatio();
    };
    auto rows = [&](const std::string& key) {
        return w.rows("SELECT email, receiverType, deliverStatus, alias, timestamp FROM MailReceiver WHERE mailId = '" +
                      key + "' ORDER BY email");
    };
    using Rows = std::vector<std::vector<std::string>>;

    w.world.service.script("api", kReceiversPath,
                           answer({{"read", json::array({"ann@x.org", 7, nullptr})}},
                                  {{"fail", json::array({{{"email", "bob@y.org"}, {"date", 1700000000123LL}}})}}, 10,
                                  4));
    EXPECT_DOUBLE_EQ(refresh(""), 0.6);
    EXPECT_EQ(rows("sent-1"), (Rows{{"ann@x.org", "3", "4", "ann", "0"}, {"bob@y.org", "2", "5", "bob", "1700000000123"}}));

    // A later answer updates the stored addresses and adds nobody.
    w.world.service.script("api", kReceiversPath,
                           answer({{"unread", json::array({"ann@x.org", "cid@z.org"})}}, json::object(), 3, 3));
    EXPECT_DOUBLE_EQ(refresh(""), 0.0);
    EXPECT_EQ(rows("sent-1"), (Rows{{"ann@x.org", "3", "3", "ann", "0"}, {"bob@y.org", "2", "5", "bob", "1700000000123"}}));

    // A mailing list's members go under their own key; the request names it.
    w.world.service.script("api", kReceiversPath, answer({{"sent", json::array({"dan@x.org"})}}, json::object(), 0, 0));
    EXPECT_DOUBLE_EQ(refresh("team@x.org"), 0.0);
    EXPECT_EQ(rows("sent-1-team@x.org"), (Rows{{"dan@x.org", "3", "2", "dan", "0"}}));
    EXPECT_EQ(rows("sent-1").size(), 2u);
    const auto requests = w.world.service.requestsTo("api", kReceiversPath);
    ASSERT_EQ(requests.size(), 3u);
    auto data = testservice::auth_support::dataObject(requests.back());
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ((*data)["maillist"], "team@x.org");
    EXPECT_EQ((*data)["mailId"], "sent-1");
    EXPECT_FALSE(testservice::auth_support::dataObject(requests.front())->contains("maillist"));

    // A date past 64 bits is no date: the state is kept without one.
    sent->setItemID("sent-2");
    w.world.service.script("api", kReceiversPath,
                           answer(json::object(), {{"fail", json::array({{{"email", "eve@y.org"}, {"date", 1e30}}})}}, 1,
                                  1));
    refresh("");
    EXPECT_EQ(rows("sent-2"), (Rows{{"eve@y.org", "2", "5", "eve", "0"}}));
}

TEST_F(ShortcutAndReceivers, TheReadShareStaysBetweenNothingAndEveryoneWhateverTheCounts) {
    auto sent = std::make_shared<wan::MutableMail>();
    sent->setItemID("sent-3");
    const struct {
        long long recipients;
        long long unread;
        double share;
    } cases[] = {
        {10, 4, 0.6},
        {-2147483648LL, 1, 0.0},  // no count: nothing to share
        {2147483647LL, -1, 1.0},  // nobody unread
        {10, 12, 0.0},            // more unread than recipients
        {-5, -5, 0.0},
    };
    for (const auto& c : cases) {
        w.world.service.script("api", kReceiversPath,
                               faults::answer(testservice::Reply::result(
                                   "success", "", {{"recipientCount", c.recipients}, {"unreadCount", c.unread}})));
        auto task = std::make_shared<wan::RefreshMailReceiverListTask>(sent, wan::SDKContext::sharedInstance(), w.account);
        EXPECT_TRUE(run(task).ok) << c.recipients << " " << c.unread;
        EXPECT_DOUBLE_EQ(task->readRatio(), c.share) << c.recipients << " " << c.unread;
    }
}

}  // namespace
