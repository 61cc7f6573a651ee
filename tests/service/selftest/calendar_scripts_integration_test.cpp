// The calendar's scripted refusals that the driver switches on from outside:
// a send answered with an item result and stored nowhere, the folder right
// answering false or failing, attachment uploads failing or answering
// slowly; each switch turned off gives the normal answers back; an
// invitation answered as its attendee would on another computer.
#include <chrono>

#include <gtest/gtest.h>

#include "tests/service/mailbox_seed.h"
#include "tests/service/selftest/service_fixture.h"

namespace quenrak::testservice::selftest {
namespace {

using nlohmann::json;

constexpr const char* kCalendarUser = "cal@quenrak.test";
constexpr const char* kCalendarToken = "tok-cal";

// Each test starts with one account whose calendar folder is "40", while "41" is marked read only
// and is never added as a folder; the folder-right test reads its two normal answers off that
// difference.
class CalendarScripts : public ServiceTest {
protected:
    // GoogleTest runs only the most derived SetUp, so the base's must be called by hand, before
    // the service is used.
    void SetUp() override {
        ServiceTest::SetUp();
        service.addAccount(kCalendarUser, kCalendarToken);
        service.state().with([](StateData& d) {
            d.items.addFolder(kCalendarUser, "40");
            d.calendarChanges.setCalendarFolder(kCalendarUser, "40");
            d.calendarChanges.setReadOnly(kCalendarUser, "41");
            return 0;
        });
    }

    // One signed call of the account. The JSON travels as text in the single parameter "data", in
    // the query for GET and in a form otherwise. HTTP 200 is expected even of scripted failures,
    // since these are told by resultCode inside the body.
    json api(const std::string& method, const std::string& path, const json& data) {
        Params params = signedNow({{"fp", "fp-test"}, {"data", data.dump()}, {"accessToken", kCalendarToken}, {"lang", "en"}});
        const HttpResponse response =
            method == "GET" ? http.get(url("api", path), params) : http.postForm(url("api", path), params);
        EXPECT_EQ(response.status, 200) << response.body;
        return response.json();
    }
    // The switches are plain GETs without signature or token. An accepted value is echoed back
    // under the parameter's own name, a bad one gives resultCode 400.
    json script(const std::string& path, const Params& query) { return http.get(url("api", path), query).json(); }
    // The subject and folder are fixed, so two sends differ by client id alone. The item's own
    // result stands in data.calendars[0], apart from the resultCode of the whole answer.
    json send(const std::string& clientId) {
        return api("POST", "v1/items/update",
                   {{"calendars", json::array({{{"action", 1},
                                                {"myFolderId", "40"},
                                                {"clientId", clientId},
                                                {"eventList", json::array({{{"subject", "Plan"}}})}}})}});
    }
    // Looks into the store itself, not through a route, so a refusal that had stored the item all
    // the same would show.
    bool stored(const std::string& id) {
        return service.state().with([&](StateData& d) { return d.calendars.item(kCalendarUser, id).has_value(); });
    }
    json canModify(const std::string& folder) {
        return api("GET", "v1/calendar/foldercanmodify", {{"folderIds", json::array({folder})}});
    }

    CurlSession http;
};

TEST_F(CalendarScripts, ARefusedSendIsAnsweredWithItsItemResultAndStoresNothingUntilCleared) {
    // The code is given as text and comes back as a number. It holds for later sends until 0 is
    // set.
    ASSERT_EQ(script("_test/calendar_refuse_sends", {{"code", "1201"}})["code"], 1201);
    json refused = send("c-1");
    // The call as a whole succeeds with 200 and only the item inside carries 1201, so a client
    // that reads the outer code alone would take the event for sent.
    ASSERT_EQ(refused["resultCode"], 200) << refused.dump();
    EXPECT_EQ(refused["data"]["calendars"][0]["resultCode"], 1201);
    EXPECT_FALSE(stored("cal-1"));

    script("_test/calendar_refuse_sends", {{"code", "0"}});
    // The same client id again: the refusal left nothing to answer it with.
    json sent = send("c-1");
    EXPECT_EQ(sent["data"]["calendars"][0]["resultCode"], 200) << sent.dump();
    // Still the first id: the refused send used none up, which is why looking for "cal-1" after
    // the refusal was the right question.
    EXPECT_EQ(sent["data"]["calendars"][0]["itemId"], "cal-1");
    EXPECT_TRUE(stored("cal-1"));
    EXPECT_EQ(script("_test/calendar_refuse_sends", {{"code", "many"}})["resultCode"], 400);
}

TEST_F(CalendarScripts, TheFolderRightAnswersAsMarkedFalseForEveryFolderOrFails) {
    struct Case {
        const char* answer;
        json own, shared;  // canModify of "40" and "41"; null: the call fails
    };
    // "stored" stands at both ends: the last row shows that the marks from SetUp outlive "false"
    // and "fail", with "40" true and "41" false again.
    const Case cases[] = {
        {"stored", true, false},
        {"false", false, false},
        {"fail", nullptr, nullptr},
        {"stored", true, false},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(script("_test/calendar_folder_rights", {{"answer", c.answer}})["answer"], c.answer);
        // Folder "40" is the telling one under "false": it is writable by its mark, yet must
        // answer false like "41".
        for (const auto& [folder, expected] : {std::pair{"40", c.own}, std::pair{"41", c.shared}}) {
            const json answer = canModify(folder);
            // A JSON false is not null, so an expected refusal goes to the other branch and must
            // come as a successful answer holding false.
            if (expected.is_null()) {
                EXPECT_EQ(answer["resultCode"], 500) << c.answer << " " << folder << answer.dump();
            } else {
                // Must stop the test on failure: the next line indexes a const json, which is
                // undefined for a key that is not there.
                ASSERT_EQ(answer["resultCode"], 200) << c.answer << " " << folder << answer.dump();
                EXPECT_EQ(answer["data"]["canModify"][0], expected) << c.answer << " " << folder;
            }
        }
    }
    EXPECT_EQ(script("_test/calendar_folder_rights", {{"answer", "maybe"}})["resultCode"], 400);
}

TEST_F(CalendarScripts, AttachmentUploadsFailWhileRefusedAndAnswerLateWhileSlowed) {
    // Unlike api(), this request is unsigned and spells its token field "accesstoken". Only the
    // last part has a file name and a type, which makes it the file.
    const auto upload = [&] {
        return http
            .postMultipart(url("content", "v1/attachment"),
                           {{"accesstoken", kCalendarToken, "", ""},
                            {"fp", "fp-a", "", ""},
                            {"attachment", "file bytes", "notes.txt", "text/plain"}})
            .json();
    };
    // The switch stays on for every upload until "0" is sent, so it needs turning off before the
    // normal answer is checked.
    script("_test/refuse_attachment_uploads", {{"on", "1"}});
    EXPECT_EQ(upload()["resultCode"], 500);
    script("_test/refuse_attachment_uploads", {{"on", "0"}});
    const json answer = upload();
    ASSERT_EQ(answer["resultCode"], 200) << answer.dump();
    EXPECT_FALSE(answer["data"]["tempLocation"].get<std::string>().empty());

    // Slowed, the same answer comes whole, only later.
    ASSERT_EQ(script("_test/attachment_slowdown", {{"ms", "2500"}})["ms"], 2500);
    // Taken before the request so that the whole delay falls inside the measured span; a steady
    // clock is not moved by changes of the system time.
    const auto began = std::chrono::steady_clock::now();
    const json slow = upload();
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(2500));
    ASSERT_EQ(slow["resultCode"], 200) << slow.dump();
    // The same bytes sent twice get two places: an upload is not answered with an earlier one's
    // location.
    EXPECT_NE(slow["data"]["tempLocation"], answer["data"]["tempLocation"]);
    script("_test/attachment_slowdown", {{"ms", "0"}});
    // Still counted from before the slowed upload, so the 30 seconds cover that upload, 2.5 of
    // them intended, and the call that clears the delay.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
    EXPECT_EQ(script("_test/attachment_slowdown", {{"ms", "soon"}})["resultCode"], 400);
}

TEST_F(CalendarScripts, AnInvitationAnsweredElsewhereReachesBothCopiesTheOrganiserAndTheSentFolder) {
    const std::string organiser = "org@quenrak.test";
    // Both copies begin with the account at NEEDS-ACTION, so DECLINED in either can only come from
    // the scripted answer.
    const json item = {{"itemId", "inv-1"},
                       {"method", "REQUEST"},
                       {"eventList", json::array({{{"subject", "Plan"},
                                                   {"attendeeList", json::array({{{"address", organiser}, {"status", "ACCEPTED"}},
                                                                                 {{"address", kCalendarUser},
                                                                                  {"status", "NEEDS-ACTION"}}})}}})}};
    // setOrganiser ties the item to the organiser's copy in their folder "40". Folder "4" of the
    // account is where the sent reply is looked for below.
    service.state().with([&](StateData& d) {
        d.calendars.put(kCalendarUser, item);
        d.calendars.put(organiser, item);
        d.items.addFolder(organiser, "40");
        d.calendarChanges.setOrganiser("inv-1", organiser, "40");
        d.mailbox.setSendFolders(kCalendarUser, "4", "3");
        return 0;
    });
    const json answer = script("_test/answer_invitation", {{"account", kCalendarUser}, {"item", "inv-1"}, {"status", "DECLINED"}});
    // The answer is const and its mailId is compared further down, so the key must be there before
    // going on.
    ASSERT_TRUE(answer.contains("mailId")) << answer.dump();
    service.state().with([&](StateData& d) {
        EXPECT_EQ(d.calendars.attendeeStatus(kCalendarUser, "inv-1", kCalendarUser), "DECLINED");
        EXPECT_EQ(d.calendars.attendeeStatus(organiser, "inv-1", kCalendarUser), "DECLINED");
        const auto sent = d.mailbox.mailsIn(kCalendarUser, "4");
        // EXPECT and an if, not ASSERT: a failing ASSERT does a plain return, which does not
        // compile in a lambda that returns a value. The if keeps sent[0] from being read in an
        // empty list.
        EXPECT_EQ(sent.size(), 1u);
        if (!sent.empty()) {
            EXPECT_EQ(sent[0]["itemId"], answer["mailId"]);
            EXPECT_EQ(sent[0]["from"]["address"], kCalendarUser);
            EXPECT_EQ(sent[0]["calendar"]["method"], "REPLY");
            EXPECT_EQ(sent[0]["calendar"]["response_status"], 2);
        }
        const auto inbox = d.mailbox.mailsIn(organiser, MailboxSeed::kInboxId);
        EXPECT_EQ(inbox.size(), 1u);
        if (!inbox.empty()) EXPECT_EQ(inbox[0]["calendar"]["method"], "REPLY");
        // Exactly one line for the account that answered: the seeding above queued none, and the
        // change made elsewhere is announced once.
        EXPECT_EQ(d.push.pendingLines[kCalendarUser].size(), 1u);
        return 0;
    });
    // An unknown item gives 404, while a known item without a status gives 400.
    EXPECT_EQ(script("_test/answer_invitation", {{"account", kCalendarUser}, {"item", "nope"}, {"status", "ACCEPTED"}})
                  ["resultCode"],
              404);
    EXPECT_EQ(script("_test/answer_invitation", {{"account", kCalendarUser}, {"item", "inv-1"}})["resultCode"], 400);
}

}  // namespace
}  // namespace quenrak::testservice::selftest
