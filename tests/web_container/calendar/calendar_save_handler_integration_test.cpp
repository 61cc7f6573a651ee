// The compose page's calendar save, with the calendar kit installed, against
// the local test service: a new event is sent into the named folder and
// answered with the item's id, a change updates the stored item the "id"
// names, the page's recurrence keeps its frequency, and every request that
// saves nothing is answered null exactly once, without telling the compose
// window it is done.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calendar_attendee.h"
#include "calendar_recurrence.h"
#include "calendar/web/calendar_save_handler.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/fault_script.h"
#include "web_container/handler/ajax_handler_rows.h"
#include "web_container/handler/ajax_handler_factory.h"
#include "web_container/zorvel_gen/web_compose.h"

namespace calendar_save_handler_test {

using namespace calservicetest;
namespace ts = quenrak::testservice;

constexpr const char* kUpdate = "v1/items/update";

// Counts how often the handler tells the compose window that it is done; a save that fails must
// leave the count alone.
class CountingDelegate final : public zorvel_gen::WebComposeDelegate {
public:
    void beforeSend() override {}
    void composeDone() override { ++done; }
    int done = 0;
};

// Keeps every answer in order instead of the last one, so that a second answer to one request
// shows in the size. The callback points at this object, which must therefore live as long as an
// answer can still come.
struct Answers {
    std::vector<json11::Json> heard;
    wan::AjaxAnswer answer() {
        return [this](const json11::Json& value) { heard.push_back(value); };
    }
};

// The tests build and compare with one JSON type and the handler takes json11, so values cross
// over as text. The error is not looked at, since dump() writes valid JSON.
json11::Json toJson11(const json& value) {
    std::string error;
    return json11::Json::parse(value.dump(), error);
}

// Months count from 1, so 3 is March. Every clock is on the same day, which makes the difference
// of two clocks the length of the event.
json clock(int hour, int minute) { return {{"y", 2025}, {"m", 3}, {"d", 10}, {"hr", hour}, {"min", minute}, {"sec", 0}}; }

// A page's event in folder "cal", 10:00 to 11:30 on 2025-03-10.
json pageEvent(const std::string& summary, const json& rule = nullptr) {
    json time = {{"start", clock(10, 0)}, {"end", clock(11, 30)}, {"allDay", false}};
    // Without a rule the key is left out altogether, rather than sent as null.
    if (!rule.is_null()) time["recurrenceRule"] = rule;
    // The empty id asks for a new event; a test that changes one puts the stored item's id there.
    // Alarm durations are negative seconds: -900 is stored as a lead of 900.
    return {{"summary", summary},
            {"location", "Room 2"},
            {"body", "<p>agenda</p>"},
            {"organizer", {{"name", "Demo"}, {"email", calservicetest::kEmail}}},
            {"time", time},
            {"required",
             json::array({{{"name", "Bob"}, {"email", "bob@quenrak.test"}, {"rsvp", true}},
                          {{"name", "Ann"}, {"email", "ann@quenrak.test"}, {"rsvp", false}}})},
            {"optional", json::array({{{"name", "Oz"}, {"email", "oz@quenrak.test"}, {"rsvp", true}}})},
            {"alarmList", json::array({{{"duration", -900}}, {{"duration", -60}}})},
            {"folderId", "cal"},
            {"id", ""}};
}

json request(const json& item) { return {{"storageType", "quenrak_mt_calendar"}, {"itemData", item}}; }

// Every test starts with a new world that holds the empty folder "cal". The service numbers saved
// items from "cal-1", so tests can name an item by how many saves came before it.
class CalendarSaveHandler : public ::testing::Test {
protected:
    void SetUp() override {
        folder = w.addCalendarFolder("cal");
        wan::AjaxHandlerFactory table(w.account);
        table.RegisterAllHandlers();
        // The cast tells the kit's handler from any other one in that row: another type gives null
        // and stops the test at the next line. The table itself ends with SetUp, and the fixture
        // keeps the handler.
        handler = std::dynamic_pointer_cast<wan::calendarweb::SaveMimeItemHandler>(table.GetHandler("mms", "saveMimeItem"));
        ASSERT_TRUE(handler) << "the kit's handler takes the table's row";
        delegate = std::make_shared<CountingDelegate>();
    }
    // The kit's handler stays in the table's rows for the process: the
    // tests after these ones expect the rows' own stand-ins.
    void TearDown() override { wan::RestoreDefaultAjaxHandlerMakers(); }

    // One request through the handler, as the compose window sends it; its
    // answers once the save has ended.
    std::vector<json11::Json> ask(const json& params) {
        handler->SetComposeDelegate(delegate);
        Answers answers;
        handler->InterpectAjax("saveMimeItem", toJson11(params), answers.answer());
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. After a timeout the list is empty, and the callers' size checks fail.
        EXPECT_TRUE(runMainUntil([&] { return !answers.heard.empty(); }, std::chrono::seconds(60)));
        // Finishes the queued database writes and then what they posted to main. Only after that
        // can a test read the stored event, and a second answer has had its chance to arrive.
        flushWrites(w.database);
        drainMain();
        return answers.heard;
    }

    // The first event stored for the item, or null if there is none.
    std::shared_ptr<wan::CalendarEvent> storedEvent(const std::string& itemId) {
        auto events = wan::CalendarModule::GetInstance()->eventsForCalendarItemID(itemId, w.account);
        return events.empty() ? nullptr : events.front();
    }

    CalendarWorld w;
    std::shared_ptr<wan::Folder> folder;
    std::shared_ptr<wan::calendarweb::SaveMimeItemHandler> handler;
    std::shared_ptr<CountingDelegate> delegate;
};

TEST_F(CalendarSaveHandler, ANewEventIsSentWithItsFieldsAndAnsweredWithTheItemsId) {
    const auto heard = ask(request(pageEvent("Team", {{"freq", "MONTHLY"}, {"interval", 2}, {"count", 3}})));
    ASSERT_EQ(heard.size(), 1u);
    const auto& data = heard[0]["data"];
    EXPECT_EQ(data["folderId"].string_value(), "cal");
    EXPECT_EQ(data["id"].string_value(), "cal-1") << "the saved item's own id";
    EXPECT_EQ(data["owner"].string_value(), calservicetest::kEmail);
    EXPECT_EQ(data["belonger"]["email"].string_value(), calservicetest::kEmail);
    EXPECT_EQ(data["cjType"].string_value(), "quenrak_mt_calendar");
    EXPECT_EQ(delegate->done, 1);

    EXPECT_EQ(w.storedCalendars(folder->rid()), (std::map<std::string, std::string>{{"cal-1", "Team"}}));
    auto event = storedEvent("cal-1");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->location(), "Room 2");
    EXPECT_EQ(event->body(), "<p>agenda</p>");
    // 10:00 to 11:30 is 90 minutes, or 5400 seconds.
    EXPECT_EQ(event->endTime() - event->startTime(), 5400);
    EXPECT_EQ(event->alarm(), 900) << "the first alarm only, as a positive lead";
    auto rule = event->recurrenceRule();
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->freq(), 2) << "monthly stays monthly";
    EXPECT_EQ(rule->interval(), 2);
    EXPECT_EQ(rule->count(), 3);
    // Email, role, type and rsvp. The page's required people are stored with role 1 and type 0,
    // the optional one with role 2 and type 1, required first and each list in the page's order.
    std::vector<std::tuple<std::string, int32_t, int32_t, bool>> people;
    for (const auto& a : event->attendeeList()) people.emplace_back(a->email(), a->role(), a->type(), a->rsvp());
    EXPECT_EQ(people, (std::vector<std::tuple<std::string, int32_t, int32_t, bool>>{
                          {"bob@quenrak.test", 1, 0, true},
                          {"ann@quenrak.test", 1, 0, false},
                          {"oz@quenrak.test", 2, 1, true},
                      }));
    // The stored rule holds a number while the service is sent the name, so the request body is
    // checked as well.
    const json sent = json::parse(w.world.service.requestsTo("api", kUpdate).back().param("data").value_or("{}"));
    EXPECT_EQ(sent["calendars"][0]["eventList"][0]["recurRuleList"][0].value("freq", ""), "MONTHLY");
}

TEST_F(CalendarSaveHandler, EachFrequencyOfThePageKeepsItsCode) {
    struct Case {
        const char* freq;
        bool hasRule;
        int32_t code;
    };
    // A frequency the handler does not take, such as "HOURLY" or the empty text, still saves the
    // event but without a rule; the code in those two rows is not compared.
    const Case cases[] = {{"DAILY", true, 0},  {"WEEKLY", true, 1}, {"MONTHLY", true, 2},
                          {"YEARLY", true, 5}, {"HOURLY", false, 0}, {"", false, 0}};
    int sent = 0;
    for (const auto& c : cases) {
        const auto heard = ask(request(pageEvent(c.freq, {{"freq", c.freq}, {"interval", 1}, {"count", 2}})));
        ASSERT_EQ(heard.size(), 1u) << c.freq;
        const std::string itemId = heard[0]["data"]["id"].string_value();
        // Each save adds one item, so "DAILY" becomes "cal-1" and the empty frequency "cal-6".
        EXPECT_EQ(itemId, "cal-" + std::to_string(++sent)) << c.freq;
        auto event = storedEvent(itemId);
        ASSERT_TRUE(event) << c.freq;
        auto rule = event->recurrenceRule();
        EXPECT_EQ(rule != nullptr, c.hasRule) << c.freq;
        if (rule && c.hasRule) EXPECT_EQ(rule->freq(), c.code) << c.freq;
    }
}

TEST_F(CalendarSaveHandler, AChangeUpdatesTheStoredItemTheIdNames) {
    // Saved without a rule, so the weekly rule found at the end can only come from the change.
    ASSERT_EQ(ask(request(pageEvent("Team"))).size(), 1u);
    json changed = pageEvent("Team moved", {{"freq", "WEEKLY"}, {"interval", 1}, {"count", 4}});
    changed["id"] = "cal-1";
    changed["time"]["start"] = clock(14, 0);
    changed["time"]["end"] = clock(15, 0);
    // An empty list, as opposed to a new alarm, must not clear the stored 900.
    changed["alarmList"] = json::array();
    const auto heard = ask(request(changed));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0]["data"]["id"].string_value(), "cal-1");
    // One call for the first save and one for the change.
    EXPECT_EQ(delegate->done, 2);
    EXPECT_EQ(w.storedCalendars(folder->rid()), (std::map<std::string, std::string>{{"cal-1", "Team moved"}}))
        << "one item, changed in place";
    auto event = storedEvent("cal-1");
    ASSERT_TRUE(event);
    // 14:00 to 15:00, where the first save had 5400 seconds.
    EXPECT_EQ(event->endTime() - event->startTime(), 3600);
    EXPECT_EQ(event->alarm(), 900) << "no alarm sent: the stored one stays";
    ASSERT_TRUE(event->recurrenceRule());
    EXPECT_EQ(event->recurrenceRule()->freq(), 1);
    const json sent = json::parse(w.world.service.requestsTo("api", kUpdate).back().param("data").value_or("{}"));
    // New events and changes go to the same path, so the body has to name the item that is
    // changed.
    EXPECT_EQ(sent["calendars"][0].value("itemId", ""), "cal-1");
    EXPECT_EQ(sent["calendars"][0].value("action", 0), 2);
}

TEST_F(CalendarSaveHandler, ARequestThatSavesNothingIsAnsweredNullOnceAndTheWindowStaysOpen) {
    struct Case {
        const char* name;
        json params;
        // True where the service has to be scripted to refuse the save; the other cases run with
        // no scripted reply.
        bool refusedByService;
    };
    json unknownFolder = pageEvent("Lost");
    unknownFolder["folderId"] = "nowhere";
    json noFolder = pageEvent("Lost");
    noFolder["folderId"] = "";
    json unknownItem = pageEvent("Lost");
    unknownItem["id"] = "no-such-item";
    json noTime = pageEvent("Lost");
    noTime.erase("time");
    json badDay = pageEvent("Lost");
    // February 31: day and month are each within range, but together they name no date.
    badDay["time"]["start"]["d"] = 31;
    badDay["time"]["start"]["m"] = 2;
    const Case cases[] = {
        {"another storage type", {{"storageType", "contact"}, {"itemData", pageEvent("Lost")}}, false},
        {"no storage type", {{"itemData", pageEvent("Lost")}}, false},
        {"a folder of no account", request(unknownFolder), false},
        {"no folder", request(noFolder), false},
        {"a change of no stored item", request(unknownItem), false},
        {"no time", request(noTime), false},
        {"no such day", request(badDay), false},
        {"a send the service refuses", request(pageEvent("Refused")), true},
    };
    for (const auto& c : cases) {
        if (c.refusedByService) {
            // The reply as a whole is a success, and only the entry for the one calendar in it
            // carries a failing resultCode. The save must therefore be judged by that entry.
            w.world.service.script("api", kUpdate,
                                   ts::faults::answer(ts::Reply::success(
                                       {{"calendars", json::array({{{"resultCode", 1202}, {"errorCode", 5}}})}})));
        }
        const auto heard = ask(c.params);
        // Whatever comes late would show after the main queue drained.
        drainMain();
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_TRUE(heard[0].is_null()) << c.name;
        // All cases share one delegate, so the count has to be still 0 after each of them.
        EXPECT_EQ(delegate->done, 0) << c.name << ": a failed save keeps the invitation open";
    }
    // Checked once after all cases: not even the refused event may be left in the folder.
    EXPECT_TRUE(w.storedCalendars(folder->rid()).empty());
}

TEST_F(CalendarSaveHandler, AHandlerGoneBeforeTheSaveAnswersNothing) {
    handler->SetComposeDelegate(delegate);
    Answers answers;
    handler->InterpectAjax("saveMimeItem", toJson11(request(pageEvent("Gone"))), answers.answer());
    // Lets go of the handler before the main loop has run, so whatever the save posts to main
    // comes after it.
    handler.reset();
    // Main, the database and main again, as work on one can queue more on the other. An answer
    // that still came would be heard before the checks.
    drainMain();
    flushWrites(w.database);
    drainMain();
    EXPECT_TRUE(answers.heard.empty());
    EXPECT_EQ(delegate->done, 0);
}

}  // namespace calendar_save_handler_test
