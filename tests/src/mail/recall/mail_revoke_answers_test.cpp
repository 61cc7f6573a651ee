// The recall states as the service's answers give them: decimal texts, the
// failed recipients with their reasons (a reason the service left out is
// unknown, never a read past its list), the entry a create answer or a list
// read takes, and the recipient lists a final state shows.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "attendee.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/mail/recall/mail_revoke_task.h"
#include "src/mail/recall/mail_revoke_task_cache.h"
#include "src/mail/recall/revoke_status_refresher.h"

namespace {

using json11::Json;

// A recall entry of the service for `mailId`.
Json entry(const std::string& mailId, const std::string& status, const std::string& failedList = "[]",
           const std::string& failedStatus = "[]", const std::string& type = "MailRevokeRequest") {
    // The two failed lists are JSON written as text inside the JSON, and the counts are decimal
    // texts. That lets a test pass a broken list such as "not json" without breaking the entry
    // around it.
    return Json::object{{"taskType", type},
                        {"createMailRevokeTaskReq", Json::object{{"mailId", mailId}, {"mailSenderEmail", "me@x"}}},
                        {"status", status},
                        {"extend", Json::object{{"succRevokeRcptCnt", "1"},
                                                {"totalRcptCnt", "3"},
                                                {"failedRcpList", failedList},
                                                {"failedRcpStatus", failedStatus}}}};
}

std::string answer(Json::object body) { return Json(body).dump(); }

TEST(RevokeAnswers, DecimalTextsReadAsTheServiceWritesThem) {
    // Leading spaces and a sign are accepted and reading stops at the first other character, so "
    // -2x" gives -2. Values beyond 32 bits stop at the limit, and a JSON number gives 0 because
    // only texts are read.
    const std::vector<std::pair<Json, int32_t>> cases = {
        {Json("3"), 3},    {Json("  -2x"), -2},          {Json("+7"), 7},
        {Json(""), 0},     {Json("abc"), 0},             {Json(3), 0},
        {Json(), 0},       {Json("99999999999"), INT_MAX}, {Json("-99999999999"), INT_MIN},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(wan::RevokeDecimal(value), expected) << value.dump();
    }
}

TEST(RevokeAnswers, EachFailedRecipientGetsTheReasonAtItsPositionOrUnknown) {
    // One complete recipient, one with just an address and one whose address is a number. The last
    // still takes a place in the list, so positions keep matching the reasons.
    const std::string three = R"([{"displayEmail":"a@x","displayName":"A","avatarAddr":"p","departmentId":"d"},)"
                              R"({"displayEmail":"b@x"},{"displayEmail":7}])";
    struct Case {
        std::string reasons;
        std::vector<int32_t> expected;
    };
    // Reasons are matched by index, and 6 stands in for whatever is missing or unusable. For
    // "[9,-1,0]" the first two fall outside the range and become 6, while 0 is a valid reason and
    // is kept.
    const std::vector<Case> cases = {
        {"[1,2,5]", {1, 2, 5}},
        {"[4]", {4, 6, 6}},               // shorter than the recipients
        {"[]", {6, 6, 6}},
        {"not json", {6, 6, 6}},
        {R"([2,"3",2.5])", {2, 6, 6}},     // no integer there
        {"[9,-1,0]", {6, 6, 0}},          // outside the known reasons
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reasons);
        // The status text has a leading space on purpose; it still has to read as 3.
        auto row = wan::RevokeRowOfEntry(entry("m1", " 3", three, c.reasons), "m1");
        EXPECT_EQ(row->mailId(), "m1");
        EXPECT_EQ(row->senderEmail(), "me@x");
        EXPECT_EQ(row->taskStatus(), 3);
        EXPECT_EQ(row->succRevokeRcptCnt(), 1);
        EXPECT_EQ(row->totalRcptCnt(), 3);
        ASSERT_EQ(row->failInfoList().size(), 3u);
        EXPECT_EQ(row->failInfoList()[0]->displayName(), "A");
        EXPECT_EQ(row->failInfoList()[0]->avatarAddr(), "p");
        EXPECT_EQ(row->failInfoList()[2]->displayEmail(), "") << "a number is no address";
        wan::MailRevokeInfo info(row);
        // The failed recipients come from the row itself, so they can be built without a mail.
        info.BuildRecipients(nullptr);
        std::vector<int32_t> reasons;
        for (const auto& failed : info.failedRevokeRecipients()) reasons.push_back(failed->reason());
        EXPECT_EQ(reasons, c.expected);
    }
}

TEST(RevokeAnswers, StatesOutsideTheKnownOnesReadAsNone) {
    // 0 to 5 pass through; the neighbours on both sides, 6 and -1, fall back to 0.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, int32_t>>{
             {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"5", 5}, {"6", 0}, {"-1", 0}}) {
        wan::MailRevokeInfo info(wan::RevokeRowOfEntry(entry("m", text), "m"));
        EXPECT_EQ(info.status(), expected) << text;
    }
    // "extend" missing: no counts, nobody failed.
    Json::object bare = entry("m", "3").object_items();
    // Works on a copy of the entry's fields, since a json11 value cannot be changed in place.
    bare.erase("extend");
    auto row = wan::RevokeRowOfEntry(Json(bare), "m");
    EXPECT_EQ(row->totalRcptCnt(), 0);
    EXPECT_TRUE(row->failInfoList().empty());
}

std::shared_ptr<wan::Attendee> revokePerson(const std::string& email) {
    auto row = std::make_shared<wan::MutableAttendee>();
    row->setEmail(email);
    row->setName("name of " + email);
    return row;
}

// To, Cc and Bcc are joined in that order and the failed addresses left out: a, b, then c, a, then
// d, without b, gives a, c, a, d. The second a stays, because duplicates are not merged.
TEST(RevokeAnswers, RecalledRecipientsAreTheMailsOthersInListOrderBuiltOnce) {
    auto mail = std::make_shared<wan::MutableMail>();
    mail->setToRecipients({revokePerson("a@x"), revokePerson("b@x")});
    mail->setCcRecipients({revokePerson("c@x"), revokePerson("a@x")});
    mail->setBccRecipients({revokePerson("d@x")});
    wan::MailRevokeInfo info(
        wan::RevokeRowOfEntry(entry("m", "3", R"([{"displayEmail":"b@x"}])", "[3]"), "m"));
    info.BuildRecipients(mail);
    // The repeated call must not append: otherwise there would be eight recalled recipients and
    // two failed ones.
    info.BuildRecipients(mail);
    std::vector<std::string> recalled;
    for (const auto& entry : info.successRevokeRecipients()) recalled.push_back(entry->email());
    EXPECT_EQ(recalled, (std::vector<std::string>{"a@x", "c@x", "a@x", "d@x"}));
    EXPECT_EQ(info.successRevokeRecipients()[0]->name(), "name of a@x");
    ASSERT_EQ(info.failedRevokeRecipients().size(), 1u);
    EXPECT_EQ(info.failedRevokeRecipients()[0]->email(), "b@x");
    EXPECT_EQ(info.failedRevokeRecipients()[0]->reason(), 3);
}

// Feeds answer texts straight into the tasks' HandleResponse, so these tests need neither a
// service nor an SDK context, and the tasks get null for it.
class RevokeTaskAnswers : public ::testing::Test {
protected:
    struct Outcome {
        int successes = 0;
        int failures = 0;
        int64_t code = 0;
    };
    template <class Task>
    Outcome handle(Task& task, const std::string& body) {
        // The callbacks write into this local object, so they are set anew for each body, and
        // HandleResponse has to answer before it returns.
        Outcome outcome;
        task.successCallback = [&] { outcome.successes++; };
        task.failureCallback = [&](const wan::ErrorPtr& error) {
            outcome.failures++;
            outcome.code = error->error_code();
        };
        task.HandleResponse(body);
        return outcome;
    }
    int32_t cachedStatus(const std::string& mailId) {
        auto info = cache->GetRevokeInfo(mailId);
        // -1 marks a mail without an entry and keeps it apart from status 0, which an unknown
        // state also reads as.
        return info ? info->status() : -1;
    }

    std::shared_ptr<wan::MailRevokeTaskCache> cache = std::make_shared<wan::MailRevokeTaskCache>();
};

TEST_F(RevokeTaskAnswers, ACreateAnswerTakesTheFirstEntryOfTheMail) {
    struct Case {
        std::string name;
        std::string body;
        int32_t status;  // cached afterwards; -1: no entry
        int64_t failure; // 0: success
    };
    // The answer's own "task" is used if it belongs to the mail, otherwise the first fitting list
    // entry: in the second case "task" names another mail, so the list's 4 is taken and its later
    // 5 ignored. Success without an entry is cached as running, 1. A refused answer caches
    // nothing, even with a fitting task in it.
    const std::vector<Case> cases = {
        {"own task", answer({{"resultCode", "success"}, {"task", entry("m1", "2")}}), 2, 0},
        {"task of another mail, list entry",
         answer({{"resultCode", "success"},
                 {"task", entry("other", "5")},
                 {"taskList", Json::array{entry("m1", "4"), entry("m1", "5")}}}),
         4, 0},
        {"kind in other letter case skipped",
         answer({{"resultCode", "success"},
                 {"taskList", Json::array{entry("m1", "5", "[]", "[]", "mailrevokerequest"), entry("m1", "3")}}}),
         3, 0},
        {"no entry: running", answer({{"resultCode", "success"}, {"taskList", Json::array{}}}), 1, 0},
        {"number 200 is no success", answer({{"resultCode", 200}, {"task", entry("m1", "3")}}), -1, 300},
        {"no code", answer({{"task", entry("m1", "3")}}), -1, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets an empty cache, or a status left from the previous case could pass for
        // this one's. The task is built afterwards because it is handed this cache.
        cache = std::make_shared<wan::MailRevokeTaskCache>();
        wan::MailRevokeTask task(nullptr, "me@x", "m1", cache);
        const auto outcome = handle(task, c.body);
        EXPECT_EQ(outcome.successes + outcome.failures, 1);
        EXPECT_EQ(outcome.code, c.failure);
        EXPECT_EQ(cachedStatus("m1"), c.status);
        // The entry of another mail is passed over, not stored under that mail's id.
        EXPECT_EQ(cachedStatus("other"), -1);
    }
}

TEST_F(RevokeTaskAnswers, ANewerAnswerReplacesTheEntryAndItsLists) {
    wan::MailRevokeTask task(nullptr, "me@x", "m1", cache);
    handle(task, answer({{"resultCode", "success"}, {"task", entry("m1", "3", R"([{"displayEmail":"a@x"}])", "[1]")}}));
    auto first = cache->GetRevokeInfo("m1");
    // Fills the first entry's failed list, so that the check on the second entry would notice if
    // this list were carried over.
    first->BuildRecipients(nullptr);
    ASSERT_EQ(first->failedRevokeRecipients().size(), 1u);
    handle(task, answer({{"resultCode", "success"}, {"task", entry("m1", "4")}}));
    auto second = cache->GetRevokeInfo("m1");
    // The answer puts a new object into the cache and does not alter the old one, which this test
    // still holds.
    EXPECT_NE(second, first);
    EXPECT_EQ(second->status(), 4);
    EXPECT_TRUE(second->failedRevokeRecipients().empty());
}

TEST_F(RevokeTaskAnswers, AListReadTakesEachMailsFirstEntryAndAlwaysSucceeds) {
    // One list covers all the cases: m1 appears twice and keeps its first status 2, the text
    // "junk" is skipped, m3 has another task type, and the single "task" field is not read at all.
    wan::RefreshRevokeListTask task(nullptr, "me@x", cache);
    auto outcome = handle(task, answer({{"resultCode", "success"},
                                        {"task", entry("ignored", "3")},
                                        {"taskList", Json::array{entry("m1", "2"), entry("m2", "3"),
                                                                 entry("m1", "5"), Json("junk"),
                                                                 entry("m3", "4", "[]", "[]", "Other")}}}));
    EXPECT_EQ(outcome.successes, 1);
    EXPECT_EQ(cachedStatus("m1"), 2);
    EXPECT_EQ(cachedStatus("m2"), 3);
    EXPECT_EQ(cachedStatus("m3"), -1);
    EXPECT_EQ(cachedStatus("ignored"), -1);

    // Neither a refused answer nor a list that is no list changes anything.
    for (const auto& body : {answer({{"resultCode", 200}, {"taskList", Json::array{entry("m1", "5")}}}),
                             answer({{"resultCode", "success"}, {"taskList", entry("m1", "5")}})}) {
        outcome = handle(task, body);
        EXPECT_EQ(outcome.successes, 1);
        EXPECT_EQ(outcome.failures, 0);
        // Both bodies offer status 5 for m1, so the old 2 shows that neither was taken, although
        // the task reported success each time.
        EXPECT_EQ(cachedStatus("m1"), 2);
    }
}

}  // namespace
