// Calendar invitations inside mails: the calendar text of mails synced from
// the local test service parses into calendar and event values as a table
// says, and an answer written into a mail or a conversation reaches the
// other row of the pair only when the business keys match.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar.h"
#include "calendar_event.h"
#include "session.h"
#include "tests/src/mail/module/module_world.h"

namespace {

using moduleworld::json;
using moduleworld::ModuleWorld;
using Status = zorvel_gen::CalendarMailResponseStatus;

json event(const std::string& subject, int64_t startMs) {
    return {{"subject", subject}, {"startTime", startMs}, {"endTime", startMs + 3600000},
            {"organizerEmail", "olga@example.com"}, {"location", "Room " + subject}};
}

class MailModuleCalendar : public ::testing::Test {
protected:
    // A conversation row with that key and calendar text.
    void session(const std::string& sessionId, const std::string& bizKey, const std::string& extension) {
        w.world.database->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& c) {
            auto row = std::make_shared<wan::MutableSession>();
            row->setSessionID(sessionId);
            row->setBizKey(bizKey);
            row->setBizType(1);
            row->setBizExtension(extension);
            row->addToContext(w.world.database);
            row->insertObject(c);
        });
    }
    std::shared_ptr<wan::Session> readSession(const std::string& sessionId) {
        return w.module->readSession(w.world.account, sessionId);
    }
    std::string mailExtension(const std::string& id) { return w.world.mail(id)->bizExtension(); }

    ModuleWorld w;
};

TEST_F(MailModuleCalendar, SyncedInvitationMailsParseAsTheirCalendarSays) {
    struct Case {
        const char* name;
        json calendar;
        size_t events;
        std::vector<std::string> subjects;
        int32_t type;
        Status status;
    };
    const std::vector<Case> cases = {
        {"request", {{"itemId", "c1"}, {"method", "REQUEST"},
                     {"eventList", json::array({event("a", 1000), event("b", 2000), event("c", 3000)})}},
         3, {"a", "b", "c"}, 1, Status::NoResponse},
        {"reply", {{"itemId", "c2"}, {"method", "REPLY"}, {"eventList", json::array({event("r", 1000)})},
                   {"response_status", 1}},
         1, {"r"}, 2, Status::Accepted},
        {"cancel", {{"itemId", "c3"}, {"method", "CANCEL"}, {"eventList", json::array()}, {"response_status", 2}},
         0, {}, 3, Status::Declined},
        {"publish", {{"itemId", "c4"}, {"method", "PUBLISH"}, {"response_status", 3}}, 0, {}, 0, Status::Tentative},
        {"unknown method", {{"itemId", "c5"}, {"method", "COUNTER"}, {"eventList", json::array({event("u", 1)})},
                            {"response_status", "1"}},
         1, {"u"}, 1, Status::NoResponse},
        {"answer out of range", {{"itemId", "c6"}, {"method", "REQUEST"}, {"response_status", 7}}, 0, {}, 1,
         static_cast<Status>(7)},
    };
    std::vector<std::string> ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        auto mail = mailworld::serverMail(cases[i].name, "olga@example.com", 1700000000000 + int64_t(i) * 60000);
        mail["calendar"] = cases[i].calendar;
        ids.push_back(w.world.file("1", mail));
    }
    ASSERT_TRUE(w.world.sync("1").ok);
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string text = mailExtension(ids[i]);
        ASSERT_FALSE(text.empty());
        const auto events = w.module->parseMailCalendar(w.world.account, text);
        ASSERT_EQ(events.size(), c.events);
        for (size_t e = 0; e < events.size(); ++e) {
            EXPECT_EQ(events[e]->subject(), c.subjects[e]);
            EXPECT_EQ(events[e]->rid(), 0u) << "a value, bound to no database";
        }
        if (!events.empty()) EXPECT_EQ(events[0]->location(), "Room " + c.subjects[0]);
        const auto calendar = w.module->parseCalendar(w.world.account, text);
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->type(), c.type);
        EXPECT_EQ(calendar->itemID(), c.calendar["itemId"].get<std::string>());
        EXPECT_EQ(calendar->rid(), 0u);
        EXPECT_EQ(w.module->parseResponseStatus(w.world.account, text), c.status);
    }

    // Text that is not an object: no events, a calendar with its defaults, no answer.
    for (const char* bad : {"not json", "[1, 2]", ""}) {
        EXPECT_TRUE(w.module->parseMailCalendar(nullptr, bad).empty()) << bad;
        EXPECT_EQ(w.module->parseCalendar(nullptr, bad)->itemID(), "") << bad;
        EXPECT_EQ(w.module->parseResponseStatus(nullptr, bad), Status::NoResponse) << bad;
    }
}

TEST_F(MailModuleCalendar, AnAnswerReachesTheOtherRowOnlyWhenTheKeysMatch) {
    const auto ids = w.seed("1", 6, 6);  // one conversation "m-s0"
    auto setMail = [&](const std::string& id, const std::string& sessionId, const std::string& bizKey,
                       const std::string& extension, int64_t sendDate) {
        w.world.exec("UPDATE Mail SET sessionID = '" + sessionId + "', bizKey = '" + bizKey + "', bizExtension = '" +
                     extension + "', sendDate = " + std::to_string(sendDate) + " WHERE itemID = '" + id + "'");
    };
    setMail(ids[0], "cal-1", "x", R"({"itemId": "x"})", 100);
    session("cal-1", "x", R"({"itemId": "x"})");
    setMail(ids[1], "cal-2", "y", R"({"itemId": "y"})", 100);
    session("cal-2", "other", R"({"itemId": "other"})");
    setMail(ids[2], "cal-3", "z", "not json", 100);

    // A mail: itself, and its conversation when the key matches.
    w.module->updateCalendarMail(w.world.account, w.world.mail(ids[0]), Status::Tentative);
    const std::string answered = R"({"itemId": "x", "response_status": 3})";
    EXPECT_EQ(mailExtension(ids[0]), answered);
    EXPECT_EQ(readSession("cal-1")->bizExtension(), answered);
    w.module->updateCalendarMail(w.world.account, w.world.mail(ids[1]), Status::Accepted);
    EXPECT_EQ(mailExtension(ids[1]), R"({"itemId": "y", "response_status": 1})");
    EXPECT_EQ(readSession("cal-2")->bizExtension(), R"({"itemId": "other"})") << "another key: untouched";
    w.module->updateCalendarMail(w.world.account, w.world.mail(ids[2]), Status::Declined);
    EXPECT_EQ(mailExtension(ids[2]), R"({"response_status": 2})") << "broken text becomes the answer alone";

    // A conversation: itself, and only its newest mail with its key.
    setMail(ids[3], "cal-4", "k", R"({"itemId": "k"})", 100);
    setMail(ids[4], "cal-4", "k", R"({"itemId": "k"})", 200);
    setMail(ids[5], "cal-4", "other", R"({"itemId": "other"})", 300);
    session("cal-4", "k", R"({"b": 1, "a": 2})");
    w.module->updateCalendarSession(w.world.account, readSession("cal-4"), Status::Declined);
    const std::string text = R"({"a": 2, "b": 1, "response_status": 2})";
    EXPECT_EQ(readSession("cal-4")->bizExtension(), text) << "members in key order";
    EXPECT_EQ(mailExtension(ids[4]), text);
    EXPECT_EQ(mailExtension(ids[3]), R"({"itemId": "k"})") << "an older mail stays";
    EXPECT_EQ(mailExtension(ids[5]), R"({"itemId": "other"})") << "another key stays";

    // Without a database or a row nothing happens.
    auto stranger = std::make_shared<wan::MutableAccount>();
    stranger->setEmail("nobody@example.com");
    w.module->updateCalendarMail(stranger, w.world.mail(ids[0]), Status::Accepted);
    w.module->updateCalendarSession(w.world.account, nullptr, Status::Accepted);
    EXPECT_EQ(mailExtension(ids[0]), answered);
}

}  // namespace
