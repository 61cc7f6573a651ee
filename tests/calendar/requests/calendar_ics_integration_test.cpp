// The ICS requests against the local test service: what they send, a
// stored item read back as VCALENDAR text, text saved as an item and read
// again, answers without "data" or with a number for "content", and a
// request held by the service answering once released.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "calendar/requests/calendar_ics_requests.h"
#include "driver/rpc/rpc_client_factory.h"
#include "tests/service/fault_script.h"
#include "tests/src/mail/mail_world.h"

namespace {

namespace ts = quenrak::testservice;

// Checks the two ICS requests end to end: a request object is sent through the account's RPC
// client, the local service answers from its calendar state or from a scripted reply, and the
// typed response is inspected. The first test chains load, save and load, so text the service has
// parsed is read back as a stored item. The second replaces answers through the service's script.
// Answers arrive while the main loop is run, so waiting is done with runMainUntil rather than by
// blocking.
constexpr const char* kLoad = "v2/cj/MMS2/CalendarLoadICS";
constexpr const char* kSave = "v2/cj/MMS2/CalendarSaveByICS";

// Both callbacks fill the same slot and counter, so a caller gets the response whether it came as
// success or failure. The slot and counter are shared and captured by value, so a callback
// arriving after a timed-out wait still writes to live memory. Without an answer the result is
// null, which the callers' ASSERT_TRUE on the cast pointer turns into a failure.
std::shared_ptr<wan::ApiBaseResponse> SendAndWait(const std::shared_ptr<wan::ApiBaseRequest>& request) {
    auto answer = std::make_shared<std::shared_ptr<wan::ApiBaseResponse>>();
    auto done = std::make_shared<std::atomic<int>>(0);
    request->onSuccess = [answer, done](const std::shared_ptr<wan::ApiBaseResponse>& r) {
        *answer = r;
        ++*done;
    };
    request->onFailure = [answer, done](const std::shared_ptr<wan::ApiBaseResponse>& r) {
        *answer = r;
        ++*done;
    };
    wan::RPCClientFactory::sharedInstance()->get_client(mailworld::kEmail)->send(request, nullptr);
    EXPECT_TRUE(mailworld::runMainUntil([&] { return done->load() > 0; }));
    EXPECT_EQ(done->load(), 1);
    return *answer;
}

TEST(CalendarIcsRequests, AStoredItemComesBackAsTextAndSavedTextBecomesAnItem) {
    mailworld::MailWorld w;
    w.state([](ts::StateData& d) {
        d.calendars.put(mailworld::kEmail,
                        {{"itemId", "cal-1"},
                         {"eventList", nlohmann::json::array({{{"subject", "Board"},
                                                               {"startTime", int64_t{1741000000000}},
                                                               {"endTime", int64_t{1741003600000}}}})}});
        return 0;
    });
    auto loaded = std::dynamic_pointer_cast<wan::LoadCalendarICSResponse>(
        SendAndWait(std::make_shared<wan::LoadCalendarICSRequest>("cal-1", "f1")));
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded->content.find("SUMMARY:Board\r\n"), std::string::npos) << loaded->content;
    // The stored start is in milliseconds: 1741000000000 is 1741000000 s, which is 2025-03-03
    // 11:06:40 UTC and so 20250303T110640Z.
    EXPECT_NE(loaded->content.find("DTSTART:20250303T110640Z"), std::string::npos) << loaded->content;
    EXPECT_EQ(loaded->folderId, "f1");
    const auto sent = w.world.service.requestsTo("api", kLoad);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].param("fp"));
    // A missing "data" parameter becomes an empty object, so it shows up as a failed comparison.
    // Comparing the whole object also catches an extra field.
    const auto data = nlohmann::json::parse(sent[0].param("data").value_or("{}"));
    EXPECT_EQ(data, (nlohmann::json{{"user", {{"mimeType", "quenrak_mt_calendar"}}}, {"uid", "cal-1"}, {"folderId", "f1"}}));

    // The UID inside the text is the key of the rest of the test: the save must report it, and the
    // second load asks for it.
    const std::string ics = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:new-1\r\nSUMMARY:Review\r\n"
                            "DTSTART:20250310T090000Z\r\nDTEND:20250310T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    auto saved = std::dynamic_pointer_cast<wan::UpdateCalendarICSResponse>(
        SendAndWait(std::make_shared<wan::UpdateCalendarICSRequest>(ics, "f2")));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->uid, "new-1");
    auto again = std::dynamic_pointer_cast<wan::LoadCalendarICSResponse>(
        SendAndWait(std::make_shared<wan::LoadCalendarICSRequest>("new-1", "f2")));
    ASSERT_TRUE(again);
    EXPECT_NE(again->content.find("SUMMARY:Review"), std::string::npos);
}

TEST(CalendarIcsRequests, AnswersWithoutDataOrWithANumberReadAsEmptyAndAHeldRequestAnswersOnceReleased) {
    mailworld::MailWorld w;
    w.world.service.script("api", kSave,
                           ts::faults::answer(ts::Reply::json({{"resultCode", 200}, {"resultMsg", ""}})));
    auto noData = std::dynamic_pointer_cast<wan::UpdateCalendarICSResponse>(
        SendAndWait(std::make_shared<wan::UpdateCalendarICSRequest>("BEGIN:VCALENDAR", "f")));
    ASSERT_TRUE(noData);
    EXPECT_EQ(noData->uid, "");

    // Only "content" has the wrong type here; the folder id beside it must still be read, so one
    // bad field does not discard the answer.
    w.world.service.script("api", kLoad,
                           ts::faults::answer(ts::Reply::json(
                               {{"resultCode", 200}, {"resultMsg", ""}, {"data", {{"content", 5}, {"folderId", "f"}}}})));
    auto numeric = std::dynamic_pointer_cast<wan::LoadCalendarICSResponse>(
        SendAndWait(std::make_shared<wan::LoadCalendarICSRequest>("x", "f")));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->content, "");
    EXPECT_EQ(numeric->folderId, "f");

    // The stall keeps the request open at the service, which makes "no answer yet" a state that
    // can be checked rather than a matter of timing.
    w.world.service.script("api", kLoad, ts::faults::stall());
    auto request = std::make_shared<wan::LoadCalendarICSRequest>("missing", "f");
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto code = std::make_shared<std::atomic<int>>(0);
    // Success leaves the code at 0, so the 404 expected at the end also shows that the failure
    // callback ran.
    request->onSuccess = [answers](const std::shared_ptr<wan::ApiBaseResponse>&) { ++*answers; };
    request->onFailure = [answers, code](const std::shared_ptr<wan::ApiBaseResponse>& r) {
        *code = r ? r->resultCode : -1;
        ++*answers;
    };
    wan::RPCClientFactory::sharedInstance()->get_client(mailworld::kEmail)->send(request, nullptr);
    // The zero timeout makes this a poll, leaving the main loop to run between tries.
    EXPECT_TRUE(mailworld::runMainUntil(
        [&] { return w.world.service.waitForInFlight("api", kLoad, 1, std::chrono::milliseconds(0)); }));
    EXPECT_EQ(answers->load(), 0);
    w.world.service.releaseStalled();
    EXPECT_TRUE(mailworld::runMainUntil([&] { return answers->load() > 0; }));
    EXPECT_EQ(answers->load(), 1);
    // No item "missing" was stored, so the released request is answered with 404.
    EXPECT_EQ(code->load(), 404);
}

}  // namespace
