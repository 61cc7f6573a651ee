// The server list searches against the local test service: the tag's
// stored window moves as its searches say, each search sends exactly its
// filters, the unread and attachment windows are kept per account, the
// engine's contract (one result per part, then code 0), and two accounts
// searching at once keep to their own databases.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/platform/platform_imp_holder.h"
#include "driver/preferences/preferences.h"
#include "driver/queue/cancel_items.h"
#include "src/mail/module/mail_search_engine.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail/tables/mail_search_extend.h"
#include "src/mail/tag/tag_util.h"
#include "src/mail/task/refresh_list_search_tasks.h"
#include "src/mail/task/refresh_mails_in_tag_task.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "tests/service/auth_support.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using mailworld::MailWorld;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

constexpr const char* kSearchPath = "v1/items/search";
constexpr const char* kTag = "t5";
// Service mails are a minute apart from here (seconds), the oldest first.
constexpr int64_t kBase = 1700000000;
constexpr int64_t kMinute = 60;

int64_t dateOf(int i) { return kBase + i * kMinute; }

// A mail on the service in folder "1", dated by its index.
json served(const std::string& subject, int i) { return mailworld::serverMail(subject, "a@example.com", dateOf(i) * 1000); }

struct Window {
    int64_t start;
    int64_t end;
    bool hasMore;
};

class ListSearches : public ::testing::Test {
protected:
    ListSearches() {
        // The flag folder, as the module's sign-in makes it.
        w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            wan::MailPersistentService::EnsureLocalFolder(w.database, c, 2, "localIDForFlagFolder",
                                                          "localNameForFlagFolder", false);
        });
    }
    ~ListSearches() override { wan::MailSearchEngine::Reset(); }

    // `count` mails of the tag, indexes 0 to count - 1.
    std::vector<std::string> fileTagged(int count) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            auto mail = served("tagged" + std::to_string(i), i);
            mail["tags"] = json::array({kTag});
            ids.push_back(w.file("1", mail));
        }
        return ids;
    }
    void putTag(const Window& window) {
        w.exec(std::string("DELETE FROM Tag WHERE tagValue = '") + kTag + "'");
        w.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableTag>();
            row->setTagValue(kTag);
            row->setTagName("five");
            row->setStartTime(window.start);
            row->setEndTime(window.end);
            row->setHasMore(window.hasMore);
            row->addToContext(w.database);
            row->insertObject(c);
        });
    }
    std::optional<Window> tagWindow() {
        auto row = wan::TagUtil::tagWithValue(w.database, kTag);
        if (!row) return std::nullopt;
        return Window{row->startTime(), row->endTime(), row->hasMore()};
    }
    std::vector<json> searches() {
        std::vector<json> out;
        for (const auto& request : w.world.service.requestsTo("api", kSearchPath)) {
            if (auto data = quenrak::testservice::auth_support::dataObject(request)) out.push_back(*data);
        }
        return out;
    }
    std::shared_ptr<wan::Preferences> preferences() { return wan::SDKRoot::Process()->preferences(); }
    std::string edgeKey(const char* name) { return std::string(kEmail) + "-" + name; }

    // Runs the task to its one answer; the page is its `items`.
    template <class Task>
    MailWorld::Outcome run(const std::shared_ptr<Task>& task) {
        auto outcome = w.run(task);
        runMainUntil([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(outcome.calls, 1);
        return outcome;
    }

    MailWorld w;
};

TEST_F(ListSearches, TheTagWindowFollowsWhatEachSearchUsed) {
    fileTagged(60);
    // A full page from the newest runs from index 59 down to 10.
    const int64_t newest = dateOf(59);
    const int64_t oldestOfPage = dateOf(10);
    struct Case {
        std::string name;
        std::optional<Window> stored;  // none: no tag row
        bool loadMore;
        json extend;                   // null: no request
        std::optional<Window> after;
    };
    const std::vector<Case> cases = {
        {"first search", Window{0, 0, false}, false, {{"tag", kTag}, {"returnStructure", 1}},
         Window{newest, oldestOfPage - 1, true}},
        {"full page from a stored window", Window{kBase, 77, false}, false,
         {{"startTime", kBase * 1000}, {"tag", kTag}, {"returnStructure", 1}}, Window{newest, oldestOfPage, false}},
        {"short page from a stored window", Window{dateOf(50), 77, true}, false,
         {{"startTime", dateOf(50) * 1000}, {"tag", kTag}, {"returnStructure", 1}}, Window{newest, 77, true}},
        {"load more below the stored end", Window{999, dateOf(20), true}, true,
         {{"endTime", dateOf(20) * 1000}, {"tag", kTag}, {"returnStructure", 1}}, Window{999, dateOf(0) - 1, false}},
        {"load more without a stored end", Window{0, 0, false}, true, {{"tag", kTag}, {"returnStructure", 1}},
         Window{newest, oldestOfPage - 1, true}},
        {"load more without a tag row", std::nullopt, true, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) {
            putTag(*c.stored);
        } else {
            w.exec(std::string("DELETE FROM Tag WHERE tagValue = '") + kTag + "'");
        }
        const size_t before = searches().size();
        auto task = std::make_shared<wan::RefreshMailsInTagTask>(wan::SDKContext::sharedInstance(), w.account, kTag,
                                                                 c.loadMore, false);
        EXPECT_TRUE(run(task).ok);
        const auto sent = searches();
        if (c.extend.is_null()) {
            EXPECT_EQ(sent.size(), before);
            EXPECT_TRUE(task->items.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["extend"], c.extend);
        EXPECT_EQ(sent.back()["length"], 50);
        EXPECT_EQ(sent.back().contains("keyword"), false);
        const auto window = tagWindow();
        ASSERT_TRUE(window.has_value());
        EXPECT_EQ(window->start, c.after->start);
        EXPECT_EQ(window->end, c.after->end);
        EXPECT_EQ(window->hasMore, c.after->hasMore);
        // The page's mails are the stored rows, conversations rebuilt.
        ASSERT_FALSE(task->items.empty());
        for (const auto& mail : task->items) EXPECT_NE(w.mail(mail->itemID()), nullptr) << mail->itemID();
    }
}

TEST_F(ListSearches, AnUnreadTagLoadSearchesBelowTheOldestLocalMailAndLeavesTheRow) {
    const auto ids = fileTagged(5);
    putTag(Window{11, 22, true});
    auto task = [&] {
        return std::make_shared<wan::RefreshMailsInTagTask>(wan::SDKContext::sharedInstance(), w.account, kTag, true,
                                                            true);
    };
    // No local mail of the tag: nothing to search below.
    EXPECT_TRUE(run(task()).ok);
    EXPECT_TRUE(searches().empty());

    ASSERT_TRUE(w.sync("1").ok);
    EXPECT_TRUE(run(task()).ok);
    const auto sent = searches();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["extend"],
              json({{"read", false}, {"endTime", dateOf(0) * 1000}, {"tag", kTag}, {"returnStructure", 1}}));
    const auto window = tagWindow();
    EXPECT_EQ(window->start, 11);
    EXPECT_EQ(window->end, 22);
    EXPECT_TRUE(window->hasMore);
}

TEST_F(ListSearches, UnreadAttachmentAndChatPagesSendTheirFiltersAndMoveTheirEdges) {
    for (int i = 0; i < 6; ++i) {
        auto mail = served("att" + std::to_string(i), i);
        mail["attachList"] = json::array({{{"id", "a"}, {"name", "x.pdf"}, {"size", 3}}});
        // Flagged too (the red-flag tag), for the flag folder's search.
        mail["tags"] = json::array({kTag, "1"});
        w.file("1", mail);
    }
    putTag(Window{0, 0, false});
    auto tag = wan::TagUtil::tagWithValue(w.database, kTag);
    auto context = wan::SDKContext::sharedInstance();
    const char* unreadEnd = wan::RefreshGlobalUnreadMailTask::kEndKey;
    const char* unreadStart = wan::RefreshGlobalUnreadMailTask::kStartKey;
    const char* attachEnd = wan::RefreshMailWithAttachmentTask::kEndKey;
    struct Case {
        std::string name;
        std::function<void()> before;
        std::function<std::shared_ptr<wan::MailListSearchTask>()> make;
        json extend;
        const char* movedKey;  // null: no edge kept
        int64_t moved;
    };
    const std::vector<Case> cases = {
        {"unread, no edge and no local unread mail", [&] { preferences()->SetString("", edgeKey(unreadEnd)); },
         [&] { return std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, w.account, 50, true); },
         {{"read", false}, {"returnStructure", 1}}, unreadEnd, dateOf(0)},
        {"unread below a stored edge", [&] { preferences()->SetString(std::to_string(dateOf(3)), edgeKey(unreadEnd)); },
         [&] { return std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, w.account, 50, true); },
         {{"read", false}, {"endTime", dateOf(3) * 1000}, {"returnStructure", 1}}, unreadEnd, dateOf(0)},
        {"unread refresh from a stored start",
         [&] { preferences()->SetString(std::to_string(dateOf(4)), edgeKey(unreadStart)); },
         [&] { return std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, w.account, 50, false); },
         {{"read", false}, {"startTime", dateOf(4) * 1000}, {"returnStructure", 1}}, unreadStart, dateOf(5)},
        {"attachments of the flag folder", [&] { preferences()->SetString("", edgeKey(attachEnd)); },
         [&] {
             return std::make_shared<wan::RefreshMailWithAttachmentTask>(
                 context, w.account, w.folder("localIDForFlagFolder"), 50, true);
         },
         {{"hasAttach", true}, {"tag", true}, {"returnStructure", 1}}, attachEnd, dateOf(0)},
        {"attachments of a local folder of another type", [&] { preferences()->SetString("", edgeKey(attachEnd)); },
         [&] {
             return std::make_shared<wan::RefreshMailWithAttachmentTask>(
                 context, w.account, w.folder("localIDForRecentReadFolder"), 50, true);
         },
         {{"hasAttach", true}, {"returnStructure", 1}}, attachEnd, dateOf(0)},
        {"attachments of a server folder", [&] { preferences()->SetString("", edgeKey(attachEnd)); },
         [&] { return std::make_shared<wan::RefreshMailWithAttachmentTask>(context, w.account, w.folder("1"), 50, true); },
         {{"hasAttach", true}, {"folderId", "1"}, {"returnStructure", 1}}, attachEnd, dateOf(0)},
        {"attachments of a tag", [&] { preferences()->SetString(std::to_string(dateOf(9)), edgeKey(attachEnd)); },
         // The tag form starts at no edge whatever is stored.
         [&] { return std::make_shared<wan::RefreshMailWithAttachmentTask>(context, w.account, tag, 50, true); },
         {{"hasAttach", true}, {"tag", kTag}, {"returnStructure", 1}}, attachEnd, dateOf(0)},
        {"chat", nullptr,
         [&] { return std::make_shared<wan::RefreshChatMailListTask>(context, w.account, "a@example.com", 2, 3); },
         {{"chatStrings", "[\"a@example.com\"]"}}, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No local mail to take an oldest edge from.
        w.exec("DELETE FROM Mail");
        if (c.before) c.before();
        const size_t before = searches().size();
        auto task = c.make();
        EXPECT_TRUE(run(task).ok);
        const auto sent = searches();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back()["extend"], c.extend);
        ASSERT_FALSE(task->items.empty());
        if (c.movedKey) EXPECT_EQ(preferences()->GetString(edgeKey(c.movedKey)), std::to_string(c.moved));
    }
    // The chat page is the caller's offset and limit, unchanged.
    EXPECT_EQ(searches().back()["offset"], 2);
    EXPECT_EQ(searches().back()["length"], 3);
}

TEST_F(ListSearches, AnEmptyPageCompletesWithoutWritingAnEdge) {
    preferences()->SetString("", edgeKey(wan::RefreshGlobalUnreadMailTask::kEndKey));
    auto task = std::make_shared<wan::RefreshGlobalUnreadMailTask>(wan::SDKContext::sharedInstance(), w.account, 50,
                                                                   true);
    EXPECT_TRUE(run(task).ok);
    EXPECT_TRUE(task->items.empty());
    EXPECT_EQ(preferences()->GetString(edgeKey(wan::RefreshGlobalUnreadMailTask::kEndKey)), "");
}

TEST_F(ListSearches, AChatTaskCancelledWhileQueuedSendsNothingAndStillAnswers) {
    auto task = std::make_shared<wan::RefreshChatMailListTask>(wan::SDKContext::sharedInstance(), w.account,
                                                               "a@example.com", 0, 10);
    task->cancel();
    const auto outcome = run(task);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, 213);
    EXPECT_TRUE(searches().empty());
}

// The merged answer starts from the shorter list (the local one when both
// are as long) and adds the other's new mails in their order.
TEST(MailSearchEngineMerge, TheShorterListComesFirstAndEachMailOnce) {
    auto mail = [](const std::string& id) {
        auto row = std::make_shared<wan::MutableMail>();
        row->setItemID(id);
        return std::shared_ptr<wan::Mail>(row);
    };
    const auto a = mail("a"), b = mail("b"), c = mail("c"), d = mail("d");
    auto ids = [](const wan::MailRows& rows) {
        std::string out;
        for (const auto& row : rows) out += row->itemID();
        return out;
    };
    const wan::MailSearchEngine::Compare sameId = [](const std::shared_ptr<wan::Mail>& x,
                                                     const std::shared_ptr<wan::Mail>& y) {
        return x->itemID() == y->itemID() ? 0 : 1;
    };
    struct Case {
        wan::MailRows local;
        wan::MailRows server;
        const char* merged;
    };
    for (const auto& k : {Case{{a, b, c}, {mail("b"), d}, "bdac"}, Case{{a}, {mail("a"), b}, "ab"},
                          Case{{a, b}, {mail("b"), c}, "abc"}, Case{{}, {a, b}, "ab"}}) {
        EXPECT_EQ(ids(wan::MailSearchEngine::MergeResults(k.local, k.server, sameId)), k.merged);
    }
}

TEST_F(ListSearches, TheEngineAnswersEachPartOnceThenEndsWithItsCode) {
    for (int i = 0; i < 3; ++i) w.file("1", served("e" + std::to_string(i), i));
    auto holder = wan::PlatformImpHolder::sharedInstance();
    std::shared_ptr<zorvel_gen::AppMonitor> savedMonitor = holder->app_monitor;
    auto costs = std::make_shared<mailworld::CostLog>();
    holder->app_monitor = costs;
    auto engine = wan::MailSearchEngine::GetInstance(kEmail, w.database);

    struct Heard {
        std::vector<std::string> calls;  // "result:<count>" or "end:<code>"
        bool storedBeforeResult = true;
    };
    auto search = [&](int32_t mode, Heard& heard) {
        auto param = std::make_shared<wan::SearchParam>();
        param->mode = mode;
        param->length = 50;
        return engine->SearchItems(
            param, std::make_shared<wan::MailSearchExtend>(),
            [&](const wan::MailRows& mails, const std::string&) {
                // What the caller gets is in the database already.
                for (const auto& mail : mails) heard.storedBeforeResult &= w.mail(mail->itemID()) != nullptr;
                heard.calls.push_back("result:" + std::to_string(mails.size()));
            },
            [&](const std::string&, int32_t code, const std::string&) {
                heard.calls.push_back("end:" + std::to_string(code));
            },
            [](const std::shared_ptr<wan::Mail>& a, const std::shared_ptr<wan::Mail>& b) {
                return a->itemID() == b->itemID() ? 0 : 1;
            });
    };
    auto settle = [&](Heard& heard) {
        runMainUntil([&] { return !heard.calls.empty() && heard.calls.back().rfind("end:", 0) == 0; });
        runMainUntil([] { return false; }, std::chrono::milliseconds(30));
    };

    // Nothing selected, or a local part without a local searcher.
    for (int32_t mode : {0, 1, 3}) {
        Heard heard;
        EXPECT_EQ(search(mode, heard), nullptr) << mode;
        runMainUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_TRUE(heard.calls.empty()) << mode;
    }
    {
        Heard heard;
        EXPECT_NE(search(2, heard), nullptr);
        settle(heard);
        EXPECT_EQ(heard.calls, (std::vector<std::string>{"result:3", "end:0"}));
        EXPECT_TRUE(heard.storedBeforeResult);
    }
    {
        w.world.service.script("api", kSearchPath, faults::status(500));
        Heard heard;
        search(2, heard);
        settle(heard);
        ASSERT_EQ(heard.calls.size(), 1u);
        EXPECT_NE(heard.calls[0], "end:0");
    }
    // A bound local searcher answers first; the server adds what it lacks.
    auto local = w.mail(w.rows("SELECT itemID FROM Mail ORDER BY sendDate LIMIT 1")[0][0]);
    engine->SetLocalSearcher([local](const std::shared_ptr<wan::SearchParam>&, const std::shared_ptr<gem::Context>&,
                                     wan::MailSearchEngine::ItemsResult done) {
        auto handle = std::make_shared<wan::Cancelable>();
        wan::postToMain([done, local, handle] { done({local}, ""); });
        return handle;
    });
    {
        Heard heard;
        search(3, heard);
        settle(heard);
        // The server's answer is the merged list: the one local mail and
        // the two the server adds.
        EXPECT_EQ(heard.calls, (std::vector<std::string>{"result:1", "result:3", "end:0"}));
    }
    {
        Heard heard;
        search(1, heard)->cancel();
        settle(heard);
        EXPECT_EQ(heard.calls, (std::vector<std::string>{"end:0"}));
    }
    const auto points = costs->all();
    EXPECT_NE(std::find(points.begin(), points.end(), "APP/SearchRemoteMail"), points.end());
    EXPECT_NE(std::find(points.begin(), points.end(), "APP/SearchLocalMail"), points.end());
    holder->app_monitor = savedMonitor;
}

TEST_F(ListSearches, TwoAccountsSearchingAtOnceWriteOnlyTheirOwnDatabases) {
    constexpr const char* kOther = "kai@example.com";
    auto other = w.world.module->SignIn(kOther);
    auto otherDb = wan::SDKContext::sharedInstance()->GetContext(kOther);
    ASSERT_NE(otherDb, nullptr);
    w.world.service.addAccount(kOther, std::string("token-") + kOther);
    wan::RPCClientFactory::sharedInstance()->get_client(kOther)->setToken(std::string("token-") + kOther);
    MailWorld::PrepareMailbox(otherDb, other);
    w.state([&](quenrak::testservice::StateData& d) {
        d.items.addFolder(kOther, "1");
        for (int i = 0; i < 4; ++i) d.mailbox.file(d.items, kOther, "1", served("kai" + std::to_string(i), i), "");
        return 0;
    });
    for (int i = 0; i < 3; ++i) w.file("1", served("mia" + std::to_string(i), i));

    auto context = wan::SDKContext::sharedInstance();
    auto mine = std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, w.account, 50, false);
    auto theirs = std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, other, 50, false);
    std::atomic<int> answers{0};
    for (auto& task : {mine, theirs}) {
        task->storedStartTime = 0;
        task->successCallback = [&answers] { answers++; };
        task->failureCallback = [&answers](const wan::ErrorPtr&) { answers += 100; };
    }
    // Both are in flight before either answers.
    w.world.service.script("api", kSearchPath, faults::delay(std::chrono::milliseconds(50)));
    w.world.service.script("api", kSearchPath, faults::delay(std::chrono::milliseconds(10)));
    mine->process();
    theirs->process();
    ASSERT_TRUE(runMainUntil([&] { return answers.load() >= 2; }));
    quenrak::test::flushWrites(w.database);
    quenrak::test::flushWrites(otherDb);
    runMainUntil([] { return false; }, std::chrono::milliseconds(30));
    EXPECT_EQ(answers.load(), 2);
    auto subjects = [](const wan::MailRows& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row->subject().substr(0, 3));
        return out;
    };
    EXPECT_EQ(subjects(mine->items), (std::vector<std::string>(3, "mia")));
    EXPECT_EQ(subjects(theirs->items), (std::vector<std::string>(4, "kai")));
    EXPECT_EQ(MailWorld::ValueOf(w.database, "SELECT COUNT(*) FROM Mail WHERE subject LIKE 'kai%'"), "0");
    EXPECT_EQ(MailWorld::ValueOf(otherDb, "SELECT COUNT(*) FROM Mail WHERE subject LIKE 'mia%'"), "0");
    EXPECT_EQ(MailWorld::ValueOf(w.database, "SELECT COUNT(*) FROM Mail"), "3");
    EXPECT_EQ(MailWorld::ValueOf(otherDb, "SELECT COUNT(*) FROM Mail"), "4");
}

}  // namespace
