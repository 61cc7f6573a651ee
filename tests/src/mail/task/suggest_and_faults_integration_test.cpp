// The web mail's search suggestions against the local test service, and
// every server task of the recall, report, scan, suggestion, list search,
// shortcut list, recipient state and EML kits under each fault the service
// can script: whatever happens on the wire, the task answers exactly once,
// on "main".
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/eml/save_eml_as_temp_file_task.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/mail/recall/mail_revoke_task.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/mail/recall/revoke_status_refresher.h"
#include "src/mail/task/refresh_list_search_tasks.h"
#include "src/mail/task/refresh_mail_receiver_list_task.h"
#include "src/mail/task/refresh_mails_in_tag_task.h"
#include "src/mail/task/refresh_shortcut_list_task.h"
#include "src/mail/task/report_mail_task.h"
#include "src/mail/task/save_shortcut_list_task.h"
#include "src/mail/task/scan_mail_task.h"
#include "src/mail/task/search_web_suggest_task.h"
#include "tests/service/fault_script.h"
#include "tests/service/reply.h"
#include "tests/src/mail/mail_world.h"

namespace {

using mailworld::json;
using mailworld::kEmail;
using quenrak::test::runMainUntil;
namespace faults = quenrak::testservice::faults;

// Used both to script faults and to look up what was sent, so it has to equal the path the
// suggestion task requests. With any other value the look-ups would find no request and a scripted
// stall would hold nothing.
constexpr const char* kSuggestPath = "quenrak/openapi/navigate/searchSuggestion.txt";

// Held by shared_ptr in the test and in both callbacks, so an answer that arrives after the test's
// own pointer is gone still writes to live memory. Successes and failures are counted rather than
// flagged, which is what lets a second answer show up as calls() == 2.
struct SuggestAndFaultsHeard {
    int successes = 0;
    int failures = 0;
    int64_t code = 0;
    bool offMain = false;
    int calls() const { return successes + failures; }
};

// Installs callbacks that record into `heard`; the task is processed on
// "main", as its queue would.
void listen(wan::AMBaseTask& task, const std::shared_ptr<SuggestAndFaultsHeard>& heard) {
    task.successCallback = [heard] {
        // The flag is sticky: one answer off "main" keeps it true even if a later answer comes on
        // "main".
        heard->offMain = heard->offMain || !wan::onMainThread();
        heard->successes++;
    };
    task.failureCallback = [heard](const wan::ErrorPtr& error) {
        heard->offMain = heard->offMain || !wan::onMainThread();
        heard->code = error ? error->error_code() : -1;
        heard->failures++;
    };
}

// Gives each test its own mail world with three people the service can suggest. Tests build a task
// with suggest(), pass it to run(), and read the results from the task they kept.
class SuggestAndFaults : public ::testing::Test {
protected:
    SuggestAndFaults() {
        w.state([](quenrak::testservice::StateData& d) {
            // The names decide what the keywords below find: "Ann" is in the first two, "Lee" only
            // in the first, "nobody" in none. Bob is there to be left out. The first two are
            // expected back in the order they are added here.
            d.recalls.addSuggestPerson(kEmail, {{"encDisplayName", "Ann Lee"}, {"email", "ann@example.com"}});
            d.recalls.addSuggestPerson(kEmail, {{"encDisplayName", "Anna Berg"}, {"email", "anna@example.com"}});
            d.recalls.addSuggestPerson(kEmail, {{"encDisplayName", "Bob"}, {"email", "bob@example.com"}});
            return 0;
        });
    }

    std::shared_ptr<wan::SearchWebSuggestTask> suggest(const std::string& keyword) {
        return std::make_shared<wan::SearchWebSuggestTask>(wan::SDKContext::sharedInstance(), w.account, keyword);
    }
    // Runs the task and waits for its answer and for any second one.
    std::shared_ptr<SuggestAndFaultsHeard> run(const std::shared_ptr<wan::AMBaseTask>& task) {
        auto heard = std::make_shared<SuggestAndFaultsHeard>();
        // The callbacks must be in place before process(), or an early answer would go unrecorded.
        listen(*task, heard);
        task->process();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the caller gets a record with zero calls.
        EXPECT_TRUE(runMainUntil([&] { return heard->calls() > 0; }));
        quenrak::test::flushWrites(w.database);
        // The condition is never true, so "main" is pumped for the full 50 ms. A second answer
        // queued behind the first, or behind the writes just flushed, is counted before the record
        // is returned.
        runMainUntil([] { return false; }, std::chrono::milliseconds(50));
        return heard;
    }

    mailworld::MailWorld w;
};

// One person found gives three view models in a row, one per scope, so "Ann" with two people gives
// six: ann's three and then anna's three.
TEST_F(SuggestAndFaults, EachSuggestionGivesThreeScopesWithItsPeople) {
    struct Case {
        std::string keyword;
        std::vector<std::string> emails;  // per view model
    };
    const std::vector<Case> cases = {
        {"Lee", {"ann@example.com", "ann@example.com", "ann@example.com"}},
        {"Ann",
         {"ann@example.com", "ann@example.com", "ann@example.com", "anna@example.com", "anna@example.com",
          "anna@example.com"}},
        {"nobody", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        auto task = suggest(c.keyword);
        const auto heard = run(task);
        EXPECT_EQ(heard->successes, 1);
        const auto results = task->GetResults();
        // Fatal, because the loop below indexes c.emails by the result's position.
        ASSERT_EQ(results.size(), c.emails.size());
        for (size_t i = 0; i < results.size(); ++i) {
            // The scopes run 3, 4, 5 and start over with the next person: i = 4 gives 3 + 1 = 4,
            // the second scope of the second person.
            EXPECT_EQ(results[i]->scope(), 3 + static_cast<int32_t>(i % 3));
            EXPECT_EQ(results[i]->searchTerm(), c.keyword);
            ASSERT_EQ(results[i]->attendee().size(), 1u);
            EXPECT_EQ(results[i]->attendee()[0]->email(), c.emails[i]);
        }
    }
    // The service keeps the requests of all three runs, so sent[0] belongs to the first case,
    // "Lee". A parameter that was not sent reads as an empty string from the map and fails its
    // comparison.
    const auto sent = w.world.service.requestsTo("webmail", kSuggestPath);
    ASSERT_FALSE(sent.empty());
    std::map<std::string, std::string> params;
    for (const auto& [name, value] : sent[0].form) params[name] = value;
    EXPECT_EQ(params["keyword"], "Lee");
    EXPECT_EQ(params["includeAliasData"], "1");
    EXPECT_EQ(params["length"], "10");
}

TEST_F(SuggestAndFaults, OddPeopleEntriesAreSkippedAndEmptyListsStillGiveScopes) {
    auto task = suggest("x");
    // Parsed directly, with no request made. The three list entries give three scopes each, nine
    // in all: 0 to 2 for the empty list, 3 to 5 for the one with e@x, 6 to 8 for "junk". Inside
    // the second list the bare 7 is dropped, and the person without a display name gets an empty
    // one.
    task->ParseSuggestions(R"({"dataList":[{"rcpList":[]},{"rcpList":[7,{"email":"e@x"}]},"junk"]})");
    const auto results = task->GetResults();
    ASSERT_EQ(results.size(), 9u);
    EXPECT_TRUE(results[0]->attendee().empty());
    ASSERT_EQ(results[3]->attendee().size(), 1u);
    EXPECT_EQ(results[3]->attendee()[0]->email(), "e@x");
    EXPECT_EQ(results[3]->attendee()[0]->name(), "");
    EXPECT_TRUE(results[8]->attendee().empty());

    // A fresh task, so that the nine results above cannot mix in. A dataList that is an object
    // instead of an array gives no scopes at all.
    auto empty = suggest("x");
    empty->ParseSuggestions(R"({"dataList":{}})");
    EXPECT_TRUE(empty->GetResults().empty());
}

TEST_F(SuggestAndFaults, ACancelStopsTheRequestAndOnlyTheTransportAnswers) {
    w.world.service.script("webmail", kSuggestPath, faults::stall());
    auto task = suggest("Ann");
    auto heard = std::make_shared<SuggestAndFaultsHeard>();
    listen(*task, heard);
    task->process();
    // The cancel has to hit a request already on the wire; cancelling sooner would exercise a
    // different path.
    ASSERT_TRUE(runMainUntil([&] { return !w.world.service.requestsTo("webmail", kSuggestPath).empty(); }));
    task->cancel();
    EXPECT_EQ(heard->calls(), 0) << "the cancel itself answers nothing";
    // The service is still holding its reply here, so this answer can only come from the client's
    // side. The reply is released afterwards to show that it adds no second answer.
    EXPECT_TRUE(runMainUntil([&] { return heard->calls() > 0; }));
    w.world.service.releaseStalled();
    runMainUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(heard->failures, 1);
    EXPECT_FALSE(heard->offMain);
}

TEST_F(SuggestAndFaults, EveryTaskAnswersOnceOnMainUnderEveryFault) {
    // A mail with an attachment still to scan, so that the scan asks.
    auto served = mailworld::serverMail("file", "a@example.com", 1700000000000);
    served["attachList"] = json::array({{{"id", "a1"}, {"name", "one.pdf"}, {"size", 10}}});
    const std::string mailId = w.file("1", served);
    ASSERT_TRUE(w.sync("1").ok);
    auto cache = std::make_shared<wan::MailRevokeTaskCache>();
    auto context = wan::SDKContext::sharedInstance();

    // `make` builds a new task for each fault, since a task is expected to answer just once. The
    // factories capture the test's locals by reference and must not outlive it.
    struct Task {
        std::string name;
        std::string service;
        std::string path;
        std::function<std::shared_ptr<wan::AMBaseTask>()> make;
    };
    // Service and path must be the ones the task really requests, or the fault is never met and
    // the stall case waits in vain. Four of the searches share v1/items/search.
    const std::vector<Task> tasks = {
        {"recall", "webmail", "quenrak/openapi/task/createMailRevoke.txt",
         [&] { return std::make_shared<wan::MailRevokeTask>(context, kEmail, "r1", cache); }},
        {"recall list", "webmail", "quenrak/openapi/task/getTaskByType.txt",
         [&] { return std::make_shared<wan::RefreshRevokeListTask>(context, kEmail, cache); }},
        {"report", "api", "v2/cj/MMS2/MailReport",
         // A mail the service does not hold: a normal answer refuses it.
         [&] { return std::make_shared<wan::ReportMailTask>("unknown-mail", "6", false, context, w.account); }},
        {"scan", "api", "v1/mail/scanvirus",
         [&] { return std::make_shared<wan::ScanMailTask>(context, w.account, w.mail(mailId)); }},
        {"suggest", "webmail", kSuggestPath, [&] { return suggest("Ann"); }},
        {"shortcut list", "webmail", wan::RefreshShortcutListTask::kPath,
         [&] { return std::make_shared<wan::RefreshShortcutListTask>(context, w.account); }},
        {"recipients", "api", "v1/mail/sentstatusdetail",
         [&] { return std::make_shared<wan::RefreshMailReceiverListTask>(w.mail(mailId), context, w.account); }},
        // The red-flag tag's row is there from the start.
        {"tag search", "api", "v1/items/search",
         [&] { return std::make_shared<wan::RefreshMailsInTagTask>(context, w.account, "1", false, false); }},
        {"unread search", "api", "v1/items/search",
         [&] { return std::make_shared<wan::RefreshGlobalUnreadMailTask>(context, w.account, 50, false); }},
        {"attachment search", "api", "v1/items/search",
         [&] { return std::make_shared<wan::RefreshMailWithAttachmentTask>(context, w.account, w.folder("1"), 50, false); }},
        {"chat search", "api", "v1/items/search",
         [&] { return std::make_shared<wan::RefreshChatMailListTask>(context, w.account, "a@example.com", 0, 20); }},
        {"save as EML", "api", "v2/cj/MailAgent/SaveEmlAsTempFile",
         [&] { return std::make_shared<wan::SaveEmlAsTempFileTask>(context, w.account, mailId); }},
        {"save shortcut list", "webmail", "quenrak/openapi/navigate/saveShortcutList.txt",
         [&] { return std::make_shared<wan::SaveShortCutListTask>(context, w.account, "5", "folder", true); }},
    };
    // The shortcut list is built from the loaded favourites.
    auto favourites = wan::FavoritesGlobleCache::GetInstance(context, w.account);
    ASSERT_TRUE(runMainUntil([&] { return favourites->isSqlModelReady(); }));
    struct Fault {
        std::string name;
        quenrak::testservice::FaultScript script;
    };
    // Thirteen tasks under six faults make 78 runs. Some, such as the short delay, may still end
    // in success, so the loop checks the number of answers and their thread, not their kind. The
    // name "stall" is also compared in the loop, so renaming it would skip the release there.
    const std::vector<Fault> scripted = {
        {"status 500", faults::status(500)},
        {"delay", faults::delay(std::chrono::milliseconds(40))},
        {"stall", faults::stall()},
        {"drop", faults::drop()},
        {"not JSON", faults::answer(quenrak::testservice::Reply::text(200, "<html>busy</html>"))},
        {"resultCode 200 as a number", faults::resultCode(200)},
    };
    for (const auto& task : tasks) {
        for (const auto& fault : scripted) {
            SCOPED_TRACE(task.name + " / " + fault.name);
            w.world.service.script(task.service, task.path, fault.script);
            auto made = task.make();
            auto heard = std::make_shared<SuggestAndFaultsHeard>();
            listen(*made, heard);
            // Requests pile up over the faults and over tasks with the same path, so the stall
            // case waits for the count to grow. A check for "not empty" would pass at once on an
            // older request.
            const size_t before = w.world.service.requestsTo(task.service, task.path).size();
            made->process();
            if (fault.name == "stall") {
                ASSERT_TRUE(runMainUntil(
                    [&] { return w.world.service.requestsTo(task.service, task.path).size() > before; }));
                runMainUntil([] { return false; }, std::chrono::milliseconds(30));
                // While the reply is held the task has to stay silent; its one answer may come
                // only after the release.
                EXPECT_EQ(heard->calls(), 0);
                w.world.service.releaseStalled();
            }
            EXPECT_TRUE(runMainUntil([&] { return heard->calls() > 0; }));
            quenrak::test::flushWrites(w.database);
            runMainUntil([] { return false; }, std::chrono::milliseconds(30));
            EXPECT_EQ(heard->calls(), 1);
            EXPECT_FALSE(heard->offMain);
            // Scripts are kept by service and path, so one left unused could reach the next fault
            // or another search on the same path.
            w.world.service.clearScripts(task.service, task.path);
        }
    }
    // The favourites come from a static GetInstance and not from the fixture, so they are dropped
    // by email before this world and its database go away.
    wan::FavoritesGlobleCache::Drop(kEmail);
}

}  // namespace
