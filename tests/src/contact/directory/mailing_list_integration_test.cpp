// The company's mailing lists from the web-mail open API of the local test
// service: pages of lists, members 50 at a time, administrators and
// approvers, also when the web mail wraps its replies in other text.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/contact/directory/mailing_list.h"
#include "src/contact/module/contact_module.h"
#include "src/contact/service/directory_seam.h"
#include "tests/src/contact/contact_world.h"

namespace {

using contacttest::ContactWorld;
using contacttest::Heard;
using quenrak::test::drainMain;
using quenrak::test::runMainUntil;
using synctest::kEmail;
namespace testservice = quenrak::testservice;

// One entry in the form the service uses for members, administrators and approvers. The name is
// derived from the address: "ap1@x" is called "P ap1@x".
nlohmann::json person(const std::string& email) {
    return {{"displayEmail", email}, {"displayName", "P " + email}, {"nickName", ""}};
}

// The service starts with two lists, added in an order the tests depend on: "Team" is found at
// index 0 and "All" at index 1.
class MailingListTest : public ::testing::Test {
protected:
    ContactWorld world{false};

    void SetUp() override {
        world.service().state().with([](testservice::StateData& d) {
            testservice::MailGroup group;
            // The two addresses differ, which lets the tests tell the one shown to the user from
            // the one sent in requests.
            group.entry = {{"email", "team@corp"},      {"displayEmail", "Team@Corp.example"},
                           {"name", "Team"},             {"maxAccountNum", 500},
                           {"memberNumber", 107},        {"applicant", {{"displayName", "Ann"}, {"displayEmail", "ann@x"}}}};
            // Makes this list part of the answer for kind 1, where the other list does not appear.
            group.mine = true;
            // 107 members make two full pages of 50 and a last one of 7.
            for (int n = 0; n < 107; ++n) group.members.push_back(person("m" + std::to_string(n) + "@x"));
            // The quotes in this name must survive both JSON escaping and a reply whose quotes are
            // sent as entities.
            group.members[0]["displayName"] = R"(Mo "Q" Lee)";
            group.admins = {person("admin@x")};
            group.approvers = {person("ap1@x"), person("ap2@x")};
            d.directory.addMailGroup(kEmail, group);
            testservice::MailGroup other;
            // This list has no applicant, so reading it shows what a missing person becomes.
            other.entry = {{"email", "all@corp"}, {"displayEmail", "all@corp"}, {"name", "All"}};
            d.directory.addMailGroup(kEmail, other);
            return 0;
        });
    }

    // Fetches up to 20 lists from the start and waits for them. The callbacks write to local
    // variables by reference, so the wait has to end before the function returns. A failure is
    // added to the test's result and leaves the answer empty.
    std::vector<std::shared_ptr<zorvel_gen::MailingList>> lists(int32_t kind) {
        std::vector<std::shared_ptr<zorvel_gen::MailingList>> out;
        bool done = false;
        wan::DirectorySeams::MailingListsOf(
            kind, 0, 20, world.user, nullptr,
            [&](const wan::DirectorySeams::MailingLists& found) { out = found, done = true; },
            [&](const wan::ErrorPtr& e) { ADD_FAILURE() << e->error_msg(), done = true; });
        // EXPECT is needed here because GoogleTest's ASSERT macros return without a value and do
        // not compile in a function that has a result.
        EXPECT_TRUE(runMainUntil([&] { return done; }, std::chrono::seconds(30)));
        return out;
    }
    // Answers the parameters of the requests to one mailGroup method, in the order they were made.
    // The values stay the texts that were sent, so an offset is compared with "50" and not with
    // 50.
    std::vector<nlohmann::json> sent(const std::string& method) {
        std::vector<nlohmann::json> out;
        for (const auto& r : world.service().requests()) {
            // Matches a part of the path, so a method name that begins with another method's name
            // would be counted under both.
            if (r.path.find("mailGroup/" + method) == std::string::npos) continue;
            nlohmann::json params = nlohmann::json::object();
            for (const char* key : {"offset", "length", "query", "address", "category"}) {
                // Parameters a request did not carry are left out and not set to an empty text,
                // which keeps the two cases apart.
                if (auto value = r.param(key)) params[key] = *value;
            }
            out.push_back(params);
        }
        return out;
    }
};

TEST_F(MailingListTest, ListsShowTheirDisplayAddressAndLoadMembersInPages) {
    const auto all = lists(0);
    ASSERT_EQ(all.size(), 2u);
    // Kind 0 gives both lists, and kind 1 gives the one marked as the user's own.
    EXPECT_EQ(lists(1).size(), 1u);
    auto team = all[0];
    EXPECT_EQ(team->email(), "Team@Corp.example");
    EXPECT_EQ(team->maxMemberNumber(), 500);
    EXPECT_EQ(team->applicant()->email(), "ann@x");
    // A list without an applicant still answers a person object, with an empty address, so it can
    // be read without a null check.
    EXPECT_EQ(all[1]->applicant()->email(), "");

    auto heard = std::make_shared<Heard>();
    // The fourth load goes past the end: it asks from 107, gets nothing, and is still a success.
    // LoadMembers does not stop by itself once all members are there.
    for (int page = 1; page <= 4; ++page) {
        team->LoadMembers(heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->calls == page; }, std::chrono::seconds(30)));
        EXPECT_EQ(heard->code, 0);
    }
    EXPECT_EQ(team->members().size(), 107u);
    const auto requests = sent("getMailGroupMembers");
    std::vector<std::string> offsets;
    for (const auto& r : requests) offsets.push_back(r["offset"]);
    // The offset is the number of members held so far, so the last full answer moves it from 100
    // to 107 and not to 150.
    EXPECT_EQ(offsets, (std::vector<std::string>{"0", "50", "100", "107"}));
    EXPECT_EQ(requests[0]["query"], R"({"email": "team@corp"})") << "requests name the list's own address";
    EXPECT_EQ(requests[0]["length"], "50");
    EXPECT_EQ(sent("getMailGroupList")[0]["category"], "0");
}

TEST_F(MailingListTest, TwoMemberLoadsInFlightAskOnce) {
    auto team = lists(0)[0];
    // Holds the answer, so the second load starts while the first is open and can join it.
    world.service().script("webmail", "quenrak/openapi/mailGroup/getMailGroupMembers.txt", testservice::faults::stall());
    auto first = std::make_shared<Heard>();
    auto second = std::make_shared<Heard>();
    team->LoadMembers(first);
    team->LoadMembers(second);
    ASSERT_TRUE(runMainUntil(
        [&] {
            return world.service().waitForInFlight("webmail", "quenrak/openapi/mailGroup/getMailGroupMembers.txt", 1,
                                                   std::chrono::milliseconds(0));
        },
        std::chrono::seconds(30)));
    world.service().releaseStalled();
    ASSERT_TRUE(runMainUntil([&] { return first->calls == 1 && second->calls == 1; }, std::chrono::seconds(30)));
    drainMain();
    // One request answered both callers, and its page was added once: 50 members, not 100.
    EXPECT_EQ(sent("getMailGroupMembers").size(), 1u);
    EXPECT_EQ(team->members().size(), 50u);
}

// Members grow page by page, but administrators and approvers are replaced: after two loads there
// are still 1 and 2 of them, not 2 and 4.
TEST_F(MailingListTest, AdminsAndApproversAreReplacedByEachLoad) {
    auto team = lists(0)[0];
    auto heard = std::make_shared<Heard>();
    team->LoadApproversAndAdmins(heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls == 1; }, std::chrono::seconds(30)));
    // Started after the first load was heard. Two loads in flight together would share one
    // request, and nothing would be loaded a second time.
    team->LoadApproversAndAdmins(heard);
    ASSERT_TRUE(runMainUntil([&] { return heard->calls == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(heard->code, 0);
    EXPECT_EQ(team->admins().size(), 1u);
    ASSERT_EQ(team->approvers().size(), 2u);
    EXPECT_EQ(team->approvers()[1]->email(), "ap2@x");
    EXPECT_EQ(sent("getAllMailGroupAdminsAndApprovers")[0]["address"], "team@corp");
}

// Runs the same load over replies in different wrappings. The text has to be cleaned first, then
// parsed as a whole, and only then is its result code looked at.
TEST_F(MailingListTest, RepliesAreCleanedBeforeTheyAreJudgedAndRead) {
    constexpr const char* kMembers = "quenrak/openapi/mailGroup/getMailGroupMembers.txt";
    // form changes how the service writes its replies, the page of lists included, while body
    // replaces the answer to the members request alone. A code of 0 goes with a number of members,
    // any other code with none.
    struct Case {
        const char* name;
        testservice::MailGroupReplyText form;
        // Served instead of the route's answer.
        std::optional<std::string> body;
        // What the service's reply says (0: success).
        int64_t code;
        const char* message;
        size_t members;
    };
    // The refusal mixes entities with plain quotes and gives its code as a text, which is still
    // read as the number 1001. The object that is cut off says "success" near its start, but
    // counts as a parse error because the text as a whole is not JSON.
    const Case cases[] = {
        {"plain JSON", {}, std::nullopt, 0, "", 50},
        {"text before the object", {"while(1);", false}, std::nullopt, 0, "", 50},
        {"quotes as entities", {"", true}, std::nullopt, 0, "", 50},
        {"both", {"<pre>", true}, std::nullopt, 0, "", 50},
        {"a refusal after other text", {}, R"(/**/{&quot;resultCode&quot;: &quot;1001&quot;, "resultMsg": "busy"})",
         1001, "busy", 0},
        {"garbage", {}, "<html>Service unavailable</html>", -2, "json parse error", 0},
        {"an object that is cut off", {}, R"(<p>{"resultCode": "success", "dataList": [)", -2, "json parse error", 0},
        {"empty", {}, "", -2, "json parse error", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the lists are fetched, so their page is wrapped in the same way as the
        // members.
        world.service().state().with([&](testservice::StateData& d) {
            d.directory.setMailGroupReplyText(kEmail, c.form);
            return 0;
        });
        // The page of lists comes the same way.
        const auto all = lists(0);
        ASSERT_EQ(all.size(), 2u);
        // loadedMembers, used further down, is called on this type and not on the interface that
        // lists() answers.
        auto team = std::dynamic_pointer_cast<wan::MailingList>(all[0]);
        ASSERT_TRUE(team);
        EXPECT_EQ(team->email(), "Team@Corp.example");
        EXPECT_EQ(team->applicant()->name(), "Ann");

        if (c.body) {
            // Scripted after the lists have arrived and for the members path alone, so the list
            // itself is read from a good reply.
            world.service().script("webmail", kMembers,
                                   testservice::faults::answer(testservice::Reply::text(200, *c.body)));
        }
        auto heard = std::make_shared<Heard>();
        team->LoadMembers(heard);
        ASSERT_TRUE(runMainUntil([&] { return heard->calls == 1; }, std::chrono::seconds(30)));
        // Lets a second report arrive, if there were one, before the calls are counted.
        drainMain();
        EXPECT_EQ(heard->calls, 1);
        // A refusal reaches the caller as the task's errors carry one.
        auto expected = c.code == 0 ? nullptr : std::make_shared<wan::Error>(c.code, c.message, true);
        EXPECT_EQ(heard->code, expected ? expected->error_code() : 0);
        EXPECT_EQ(heard->message, expected ? expected->error_msg() : "");
        const auto members = team->members();
        ASSERT_EQ(members.size(), c.members);
        // A failed load leaves the count at 0, so it does not move the place where the next page
        // starts.
        EXPECT_EQ(team->loadedMembers(), static_cast<int32_t>(c.members));
        if (c.members > 0) {
            EXPECT_EQ(members[0]->email(), "m0@x");
            // The inner quotes come out the same in all four successful forms: turning entities
            // back into quotes must not break the escapes within a name.
            EXPECT_EQ(members[0]->name(), R"(Mo "Q" Lee)");
            EXPECT_EQ(members[49]->email(), "m49@x");
        }
    }
}

// Both loads of a list answer the queued load as their cancel handle, and
// their callbacks hear a failure even when the list was released meanwhile
// (a success then has nothing to fill and is not told).
TEST_F(MailingListTest, LoadsAnswerACancelHandleAndAFailureReachesTheCallerOfAReleasedList) {
    using Load = std::function<std::shared_ptr<zorvel_gen::ICancel>(zorvel_gen::MailingList&,
                                                                    const std::shared_ptr<Heard>&)>;
    // Lets one body check both loads. The path says which answer to hold back, and the function
    // starts the load that asks for it.
    struct Probe {
        const char* name;
        const char* path;
        Load load;
    };
    const Probe probes[] = {
        {"members", "quenrak/openapi/mailGroup/getMailGroupMembers.txt",
         [](zorvel_gen::MailingList& list, const std::shared_ptr<Heard>& heard) { return list.LoadMembers(heard); }},
        {"administrators and approvers", "quenrak/openapi/mailGroup/getAllMailGroupAdminsAndApprovers.txt",
         [](zorvel_gen::MailingList& list, const std::shared_ptr<Heard>& heard) {
             return list.LoadApproversAndAdmins(heard);
         }},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        // Looks once and returns at once, as runMainUntil calls it again and again between pieces
        // of main loop work.
        const auto inFlight = [&] {
            return world.service().waitForInFlight("webmail", probe.path, 1, std::chrono::milliseconds(0));
        };
        // A failure answered after the list is gone.
        {
            auto team = lists(0)[0];
            // Held, then refused.
            auto refusal = testservice::faults::stall();
            // Replaces the reply that the stall would have let through, so the request is first
            // held and then refused.
            refusal.reply = testservice::Reply::result(1001, "busy");
            world.service().script("webmail", probe.path, refusal);
            auto heard = std::make_shared<Heard>();
            // The handle is checked and dropped straight away. Dropping it does not cancel the
            // load, since the failure is still heard below.
            EXPECT_TRUE(probe.load(*team, heard));
            ASSERT_TRUE(runMainUntil(inFlight, std::chrono::seconds(30)));
            // The list goes while the request is held. Releasing the reply first would let the
            // failure arrive while the list still exists.
            team.reset();
            world.service().releaseStalled();
            ASSERT_TRUE(runMainUntil([&] { return heard->calls > 0; }, std::chrono::seconds(30)));
            drainMain();
            EXPECT_EQ(heard->calls, 1);
            EXPECT_EQ(heard->code, std::make_shared<wan::Error>(1001, "busy", true)->error_code());
            // Leaves no script behind for the next block, which fetches a new list and sets up its
            // own answer on the same path.
            world.service().clearScripts("webmail", probe.path);
        }
        // The handle cancels the load it answered.
        {
            auto team = lists(0)[0];
            world.service().clearRequests();
            world.service().script("webmail", probe.path, testservice::faults::stall());
            auto heard = std::make_shared<Heard>();
            auto handle = probe.load(*team, heard);
            ASSERT_TRUE(handle);
            EXPECT_FALSE(handle->isCancel());
            ASSERT_TRUE(runMainUntil(inFlight, std::chrono::seconds(30)));
            // Cancelled after the request has reached the service, so this covers a load that is
            // under way and not one that is still queued.
            handle->cancel();
            // The handle changes its state at once, without a turn of the main loop.
            EXPECT_TRUE(handle->isCancel());
            // Lets the held reply go, so that the checks below would notice an answer that still
            // got through to the callback or the list.
            world.service().releaseStalled();
            drainMain();
            EXPECT_EQ(heard->calls, 0) << "a cancelled load is not reported";
            EXPECT_TRUE(team->members().empty());
            EXPECT_TRUE(team->admins().empty());
            // Without this the next load could meet the stall again; it needs the route's normal
            // answer.
            world.service().clearScripts("webmail", probe.path);
            // A load after the cancelled one is sent and heard.
            auto again = std::make_shared<Heard>();
            // A cancelled load must not count as still in flight, or this one would join it and
            // never be heard.
            probe.load(*team, again);
            ASSERT_TRUE(runMainUntil([&] { return again->calls > 0; }, std::chrono::seconds(30)));
            EXPECT_EQ(again->code, 0);
        }
    }
}

}  // namespace

// Two callers share a load in flight: a cancel silences only the caller
// that made it, the other hears the load once; with both cancelled the load
// goes with them.
TEST_F(MailingListTest, ACallerThatCancelsASharedLoadLeavesTheOtherAnswered) {
    using Load = std::function<std::shared_ptr<zorvel_gen::ICancel>(zorvel_gen::MailingList&,
                                                                    const std::shared_ptr<Heard>&)>;
    // filled tells how much the load put into the list: the members for one, the approvers for the
    // other. It shows whether the answer was applied, apart from who was told.
    struct Probe {
        const char* name;
        const char* path;
        Load load;
        std::function<size_t(zorvel_gen::MailingList&)> filled;
    };
    const Probe probes[] = {
        {"members", "quenrak/openapi/mailGroup/getMailGroupMembers.txt",
         [](zorvel_gen::MailingList& list, const std::shared_ptr<Heard>& heard) { return list.LoadMembers(heard); },
         [](zorvel_gen::MailingList& list) { return list.members().size(); }},
        {"administrators and approvers", "quenrak/openapi/mailGroup/getAllMailGroupAdminsAndApprovers.txt",
         [](zorvel_gen::MailingList& list, const std::shared_ptr<Heard>& heard) {
             return list.LoadApproversAndAdmins(heard);
         },
         [](zorvel_gen::MailingList& list) { return list.approvers().size(); }},
    };
    // The first caller starts the request and the second joins it. The three cases cover a cancel
    // by either one and by both.
    struct Case {
        const char* name;
        bool cancelFirst;
        bool cancelSecond;
    };
    const Case cases[] = {{"the joining caller cancels", false, true},
                          {"the caller that started it cancels", true, false},
                          {"both cancel", true, true}};
    for (const auto& probe : probes) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(probe.name) + ", " + c.name);
            auto team = lists(0)[0];
            // Forgets the requests of earlier rounds, because the count at the end must cover this
            // round's loads alone.
            world.service().clearRequests();
            world.service().script("webmail", probe.path, testservice::faults::stall());
            auto first = std::make_shared<Heard>();
            auto second = std::make_shared<Heard>();
            auto firstHandle = probe.load(*team, first);
            // The joining caller gets a handle of its own, so cancelling it does not mark the
            // first caller's handle as cancelled.
            auto secondHandle = probe.load(*team, second);
            ASSERT_TRUE(runMainUntil(
                [&] { return world.service().waitForInFlight("webmail", probe.path, 1, std::chrono::milliseconds(0)); },
                std::chrono::seconds(30)));
            // The cancels come after the request is in flight and before its reply is released,
            // while both callers are still waiting.
            if (c.cancelFirst) firstHandle->cancel();
            if (c.cancelSecond) secondHandle->cancel();
            // Says that isCancel equals cancelFirst, by way of a negation: if the first caller did
            // not cancel, the right side is true and isCancel has to be false.
            EXPECT_NE(firstHandle->isCancel(), !c.cancelFirst);
            EXPECT_NE(secondHandle->isCancel(), !c.cancelSecond);
            world.service().releaseStalled();
            const bool anyWaits = !(c.cancelFirst && c.cancelSecond);
            if (anyWaits) {
                // Where one caller cancelled, just the other can be heard, so a sum above 0 means
                // that the one still waiting has its answer.
                ASSERT_TRUE(runMainUntil([&] { return first->calls + second->calls > 0; }, std::chrono::seconds(30)));
            } else {
                // With both cancelled no callback will come, so the wait looks at the service's
                // requests in flight instead of at the calls.
                ASSERT_TRUE(runMainUntil(
                    [&] {
                        return world.service().waitForInFlight("webmail", probe.path, 0, std::chrono::milliseconds(0));
                    },
                    std::chrono::seconds(30)));
            }
            // Gives a cancelled caller the chance to be called by mistake, and the other to be
            // called twice, before the counts are compared.
            drainMain();
            EXPECT_EQ(first->calls, c.cancelFirst ? 0 : 1);
            EXPECT_EQ(second->calls, c.cancelSecond ? 0 : 1);
            if (!c.cancelFirst) EXPECT_EQ(first->code, 0);
            if (!c.cancelSecond) EXPECT_EQ(second->code, 0);
            // The paths are compared as pointers, which works because probe refers to an element
            // of probes itself. The request count is 1 in all three cases: a cancel neither
            // repeats the request nor splits it.
            EXPECT_EQ(sent(probe.path == probes[0].path ? "getMailGroupMembers" : "getAllMailGroupAdminsAndApprovers")
                          .size(),
                      1u);
            // The list is filled if at least one caller still waits. After both have cancelled it
            // stays empty, although the list itself is still held here.
            EXPECT_EQ(probe.filled(*team) > 0, anyWaits);
            world.service().clearScripts("webmail", probe.path);
        }
    }
}
