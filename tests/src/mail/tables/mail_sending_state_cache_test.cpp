// The sending states of outgoing mails: each operation's effect on the
// stored state and on what the listener hears, as a table of steps.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/mail/tables/mail_sending_state_cache.h"
#include "src/skeleton/user/user.h"

namespace {

using CacheStep = zorvel_gen::SendingStep;
using wan::MailSendingStateCache;

struct CacheHeard {
    int64_t rid;
    CacheStep step;
    int32_t code;
    bool operator==(const CacheHeard&) const = default;
};

struct Expect {
    bool present = false;
    CacheStep step{};
    int32_t code = 0;
    std::string message;
};

struct Action {
    const char* what;
    std::function<void(MailSendingStateCache&)> run;
    int64_t rid;                  // whose state is checked afterwards
    Expect state;
    std::vector<CacheHeard> heard;  // what the listener heard during the action
};

TEST(MailSendingStateCache, ASequenceOfOperations) {
    const std::vector<Action> actions = {
        {"error before any state is ignored", [](auto& c) { c.UpdateError(7, 500, "x"); }, 7, Expect{}, {}},
        {"registering without notice", [](auto& c) { c.AddSendingMail(7, false); }, 7, {true, CacheStep::Sending, 0, ""},
         {}},
        {"registering again keeps the state", [](auto& c) { c.AddSendingMail(7, true); }, 7,
         {true, CacheStep::Sending, 0, ""}, {}},
        {"upload step", [](auto& c) { c.UpdateState(7, CacheStep::UploadAttachment, 0, ""); }, 7,
         {true, CacheStep::UploadAttachment, 0, ""}, {{7, CacheStep::UploadAttachment, 0}}},
        {"send step", [](auto& c) { c.UpdateState(7, CacheStep::SendMail, 0, ""); }, 7, {true, CacheStep::SendMail, 0, ""},
         {{7, CacheStep::SendMail, 0}}},
        {"registering a mail at step 2 keeps step 2, silently", [](auto& c) { c.AddSendingMail(7, true); }, 7,
         {true, CacheStep::SendMail, 0, ""}, {}},
        {"a failure keeps the step", [](auto& c) { c.UpdateError(7, 1003, "too large"); }, 7,
         {true, CacheStep::SendMail, 1003, "too large"}, {{7, CacheStep::SendMail, 1003}}},
        {"the same state again is told again", [](auto& c) { c.UpdateState(7, CacheStep::SendMail, 1003, "too large"); },
         7, {true, CacheStep::SendMail, 1003, "too large"}, {{7, CacheStep::SendMail, 1003}}},
        {"a mail never registered gets its state", [](auto& c) { c.UpdateState(8, CacheStep::Deleted, 0, ""); }, 8,
         {true, CacheStep::Deleted, 0, ""}, {{8, CacheStep::Deleted, 0}}},
        {"registering with notice", [](auto& c) { c.AddSendingMail(9, true); }, 9, {true, CacheStep::Sending, 0, ""},
         {{9, CacheStep::Sending, 0}}},
        {"rid 0 is not removed", [](auto& c) {
             c.UpdateState(0, CacheStep::Sent, 0, "");
             c.RemoveSendingMail(0);
         },
         0, {true, CacheStep::Sent, 0, ""}, {{0, CacheStep::Sent, 0}}},
        {"negative rids are not removed", [](auto& c) {
             c.AddSendingMail(-2, false);
             c.RemoveSendingMail(-2);
         },
         -2, {true, CacheStep::Sending, 0, ""}, {}},
        {"removing is silent", [](auto& c) { c.RemoveSendingMail(7); }, 7, Expect{}, {}},
        {"removing a mail without state", [](auto& c) { c.RemoveSendingMail(70); }, 70, Expect{}, {}},
    };

    auto cache = std::make_shared<MailSendingStateCache>();
    std::vector<CacheHeard> heard;
    cache->setStateListener([&](int64_t rid, CacheStep step, int32_t code) { heard.push_back({rid, step, code}); });
    for (const auto& a : actions) {
        heard.clear();
        a.run(*cache);
        EXPECT_EQ(heard, a.heard) << a.what;
        auto state = cache->GetState(a.rid);
        ASSERT_EQ(state != nullptr, a.state.present) << a.what;
        if (!state) continue;
        EXPECT_EQ(state->step(), a.state.step) << a.what;
        EXPECT_EQ(state->errCode(), a.state.code) << a.what;
        EXPECT_EQ(state->errMsg(), a.state.message) << a.what;
    }
    EXPECT_EQ(cache->GetObjectID(), 4);
}

TEST(MailSendingStateCache, AStateHandedOutKeepsItsValues) {
    MailSendingStateCache cache;
    cache.UpdateState(5, CacheStep::SendMail, 0, "");
    auto before = cache.GetState(5);
    cache.UpdateState(5, CacheStep::Sent, 0, "");
    cache.UpdateError(5, 9, "late");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->step(), CacheStep::SendMail);
    EXPECT_EQ(before->errCode(), 0);
    EXPECT_EQ(cache.GetState(5)->step(), CacheStep::Sent);
    EXPECT_EQ(cache.GetState(5)->errMsg(), "late");
}

TEST(MailSendingStateCache, WithoutAListenerEveryOperationStillStores) {
    MailSendingStateCache cache;
    cache.AddSendingMail(1, true);
    cache.UpdateState(2, CacheStep::UploadAttachment, 0, "");
    cache.UpdateError(2, 3, "e");
    EXPECT_EQ(cache.GetState(1)->step(), CacheStep::Sending);
    EXPECT_EQ(cache.GetState(2)->errCode(), 3);

    // An installed listener can be removed again.
    int calls = 0;
    cache.setStateListener([&](int64_t, CacheStep, int32_t) { ++calls; });
    cache.UpdateState(2, CacheStep::Sent, 0, "");
    cache.setStateListener(nullptr);
    cache.UpdateState(2, CacheStep::Sent, 0, "");
    EXPECT_EQ(calls, 1);
}

// The listener runs outside the cache's lock: it may read the cache.
TEST(MailSendingStateCache, TheListenerMayUseTheCache) {
    auto cache = std::make_shared<MailSendingStateCache>();
    CacheStep seen = CacheStep::Unused5;
    cache->setStateListener([&](int64_t rid, CacheStep, int32_t) { seen = cache->GetState(rid)->step(); });
    cache->UpdateState(3, CacheStep::Sent, 0, "");
    EXPECT_EQ(seen, CacheStep::Sent);
}

TEST(MailSendingStateCache, TheUserFindsItsCacheInSlotFour) {
    auto user = std::make_shared<wan::User>("ana@example.com", std::weak_ptr<wan::SDKRoot>());
    EXPECT_EQ(MailSendingStateCache::InstanceForUser(user), nullptr);
    auto cache = std::make_shared<MailSendingStateCache>();
    user->pool()->Set(cache);
    EXPECT_EQ(MailSendingStateCache::InstanceForUser(user), cache);
    EXPECT_EQ(MailSendingStateCache::InstanceForUser(nullptr), nullptr);
    // No user of that address is loaded in this process.
    EXPECT_EQ(MailSendingStateCache::InstanceForEmail("ana@example.com"), nullptr);
}

}  // namespace
