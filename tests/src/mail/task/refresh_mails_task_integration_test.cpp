// The folder refresh against the local test service: which folders it
// sends and how, what it posts per result, and that it ends exactly once,
// after its pass's last result, failing when any result failed.
#include <gtest/gtest.h>

#include "src/mail/task/refresh_mails_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::MailWorld;
using mailworld::NoticeLog;
namespace testservice = quenrak::testservice;

class RefreshMails : public ::testing::Test {
protected:
    RefreshMails() {
        // Folders "6" to "9" besides the world's five, here and on the service.
        for (const char* id : {"6", "7", "8", "9"}) {
            world.exec(std::string("INSERT INTO Folder (folderID, type, ancestorType, name, path) VALUES ('") + id +
                       "', 8, 8, 'Folder " + id + "', 'Folder " + id + "/')");
            world.state([&](testservice::StateData& d) { d.items.addFolder(mailworld::kEmail, id); });
        }
    }

    std::vector<std::shared_ptr<wan::Folder>> folders(std::initializer_list<const char*> ids) {
        std::vector<std::shared_ptr<wan::Folder>> out;
        for (const char* id : ids) out.push_back(world.folder(id));
        return out;
    }
    std::shared_ptr<wan::RefreshMailsTask> task(std::vector<std::shared_ptr<wan::Folder>> list, bool sentStatus) {
        return std::make_shared<wan::RefreshMailsTask>(wan::SDKContext::sharedInstance(), world.account,
                                                       std::move(list), sentStatus);
    }
    // The "folders" of each sync request, by id, in the order sent.
    std::vector<std::vector<json>> syncRequests() {
        std::vector<std::vector<json>> out;
        for (const auto& request : world.world.service.requests()) {
            if (request.path != "v1/items/sync") continue;
            auto data = testservice::auth_support::dataObject(request);
            out.push_back(data ? data->value("folders", json::array()).get<std::vector<json>>() : std::vector<json>{});
        }
        return out;
    }

    MailWorld world;
    NoticeLog finished{"RefreshMailsFinished"};
    NoticeLog unread{"FolderUnreadCountChanged"};
};

TEST_F(RefreshMails, SevenFoldersGoInTwoRequestsAndTheTaskEndsOnceAfterTheLastResult) {
    const std::string first = world.file("1", mailworld::serverMail("hello", "a@example.com", 1700000000000));
    world.file("9", mailworld::serverMail("later", "b@example.com", 1700000001000));
    auto outcome = world.run(task(folders({"1", "3", "4", "5", "6", "7", "9"}), false));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);

    auto requests = syncRequests();
    ASSERT_EQ(requests.size(), 2u);
    std::multiset<size_t> sizes{requests[0].size(), requests[1].size()};
    EXPECT_EQ(sizes, (std::multiset<size_t>{5, 2}));
    for (const auto& request : requests) {
        for (const auto& folder : request) {
            EXPECT_EQ(folder.value("windowSize", 0), wan::RefreshMailsTask::kWindowSize);
            EXPECT_EQ(folder.value("summarySize", 0), 200);
            EXPECT_EQ(folder.value("initTotal", 0), 100);
            EXPECT_EQ(folder.value("getUnreadCount", 0), 1);
            EXPECT_FALSE(folder.contains("getSentStatus")) << folder.dump();
        }
    }

    // One notice pair per parent's final report; the items name what each
    // result created, the address the account.
    auto notices = finished.all();
    EXPECT_EQ(notices.size(), 7u);
    EXPECT_EQ(unread.all().size(), notices.size());
    std::vector<std::string> items;
    for (const auto& notice : notices) {
        EXPECT_EQ(notice["email"].string_value(), mailworld::kEmail);
        EXPECT_TRUE(notice["items"].is_array());
        for (const auto& id : notice["items"].array_items()) items.push_back(id.string_value());
    }
    EXPECT_EQ(items.size(), 2u);
    EXPECT_NE(std::find(items.begin(), items.end(), first), items.end());
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail"), "2");
}

TEST_F(RefreshMails, LocalAndDeletedFoldersAreLeftOutAndNothingLeftEndsAtOnce) {
    auto gone = world.folder("7");
    world.exec("DELETE FROM Folder WHERE folderID = '7'");
    auto local = world.value("SELECT rid FROM Folder WHERE type = 11 LIMIT 1");
    ASSERT_NE(local, "<none>");
    std::shared_ptr<wan::Folder> localRow;
    world.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        localRow = wan::Folder::objectWithRID(std::stoull(local), c);
    });
    ASSERT_TRUE(localRow && localRow->isLocalFolder());

    auto outcome = world.run(task({gone, localRow}, false));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    EXPECT_TRUE(syncRequests().empty());
    EXPECT_TRUE(finished.all().empty());

    // The sent-status refresh of the sent folder asks for the states.
    outcome = world.run(task({gone, world.folder("3")}, true));
    EXPECT_TRUE(outcome.ok);
    auto requests = syncRequests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].size(), 1u);
    EXPECT_EQ(requests[0][0].value("getSentStatus", 0), 1);
    EXPECT_EQ(finished.all().size(), 1u);
}

// A full folder sync gives every folder a new row while the caller still
// holds the old one (two of them run at sign-in): the folder is synced
// under the row that holds it now, not dropped as deleted.
TEST_F(RefreshMails, AFolderWhoseRowWasReplacedIsSyncedUnderItsNewRow) {
    auto before = world.folder("9");
    world.file("9", mailworld::serverMail("kept", "a@example.com", 1700000000000));
    // Deleted as the full sync deletes the service's folders, then filed again.
    auto removed = world.database->executeReadWriteAndWait([](const std::shared_ptr<gem::ReadWriteConnection>& c) {
        EXPECT_TRUE(wan::Folder::deleteWithCondition("folderID = '9'", c, nullptr));
    });
    ASSERT_TRUE(removed.committed());
    world.exec("INSERT INTO Folder (folderID, type, ancestorType, name, path) VALUES ('9', 8, 8, 'Folder 9', 'Folder 9/')");
    auto after = world.folder("9");
    ASSERT_TRUE(before && after);
    ASSERT_NE(before->rid(), after->rid());

    auto sentIn = [&](size_t request) {
        std::vector<std::string> ids;
        const auto requests = syncRequests();
        for (const auto& folder : requests.at(request)) ids.push_back(folder.value("folderId", std::string()));
        return ids;
    };
    auto outcome = world.run(task({before, world.folder("1")}, false));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.ok);
    ASSERT_EQ(syncRequests().size(), 1u);
    EXPECT_EQ(sentIn(0), (std::vector<std::string>{"9", "1"}));
    EXPECT_EQ(world.value("SELECT COUNT(*) FROM Mail"), "1");
    EXPECT_EQ(world.value("SELECT folderRID FROM Mail"), std::to_string(after->rid()));

    // Named by both rows, the folder is synced once.
    outcome = world.run(task({before, after}, false));
    EXPECT_TRUE(outcome.ok);
    ASSERT_EQ(syncRequests().size(), 2u);
    EXPECT_EQ(sentIn(1), (std::vector<std::string>{"9"}));
}

// A failed request answers once for its parents; the task still waits for
// the other request's results, then fails once with the request's code.
TEST_F(RefreshMails, AFailedRequestFailsTheTaskOnceAfterEveryResult) {
    world.world.service.script("api", "v1/items/sync", testservice::faults::resultCode(500, "server broke"));
    auto outcome = world.run(task(folders({"1", "3", "4", "5", "6", "7", "9"}), false));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_NE(outcome.code, 0);
    EXPECT_EQ(syncRequests().size(), 2u);
    // One notice pair for the failed request, one per parent of the other.
    const size_t notices = finished.all().size();
    EXPECT_TRUE(notices == 1u + 2u || notices == 1u + 5u) << notices;
    EXPECT_EQ(unread.all().size(), notices);
}

// A folder's failure carries no request code: it is still the task's failure.
TEST_F(RefreshMails, AFolderTheServiceRefusesFailsTheTaskOnce) {
    world.state([](testservice::StateData& d) { d.items.removeFolder(mailworld::kEmail, "6"); });
    auto outcome = world.run(task(folders({"1", "6"}), false));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::RefreshMailsTask::kFolderFailedCode);
    EXPECT_EQ(outcome.message, testservice::ItemStore::kUnknownFolderError);
}

// Without the account's database open (a sign-out closing it while the
// refresh waited in its queue) nothing can be fetched: the task fails.
TEST_F(RefreshMails, WithoutAnOpenDatabaseTheTaskFails) {
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    auto lost = std::make_shared<wan::RefreshMailsTask>(wan::SDKContext::sharedInstance(), stranger,
                                                        folders({"1"}), false);
    auto outcome = world.run(lost);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, wan::RefreshMailsTask::kNoServiceCode);
    EXPECT_TRUE(syncRequests().empty());
    EXPECT_TRUE(finished.all().empty());
}

}  // namespace
