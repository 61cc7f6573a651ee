// The demo account's year end to end: the recurring events of the stored
// occurrence table (rrule_oracle.jsonl, as python3-dateutil computes them),
// with their exceptions, excluded dates and an attachment, seeded as the
// service's items of a type-8 calendar; the program's first sync
// (`SyncCalendarsIfNeeded`, the default range: filter 7) must store exactly
// the service's items, and each month of 2025 viewed through the service
// must hold the table's occurrences. Then the service changes one item and
// pushes its folder-change notice (800) down the open push stream: only
// that item changes here, every other row stays as it was, and the folder
// is synced on from its key, not from scratch.
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ZorvelSDK-Depends/common/util/date_time.h"
#include "calendar/item/calendar_instance_item.h"
#include "calendar_instance.h"
#include "driver/platform/platform_imp_holder.h"
#include "platform/linux/linux_push_client.h"
#include "platform/linux/manual_network_reachability.h"
#include "quenrak_test_paths.h"
#include "src/calendar_min/codec/calendar_codec.h"
#include "src/mail_common/push/push_service.h"
#include "src/mail_common/root/platform.h"
#include "tests/calendar/calendar_core_test_support.h"
#include "tests/calendar/service/calendar_service_world.h"
#include "tests/service/push_state.h"

namespace {

using namespace calservicetest;

constexpr const char* kFolderId = "demo-calendar";
constexpr int kServiceCalendarType = 8;
constexpr const char* kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::vector<json> DemoYearOracleCases() {
    std::ifstream in(std::string(QUENRAK_SOURCE_DIR) + "/tests/calendar/instance/fixtures/rrule_oracle.jsonl");
    std::vector<json> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) cases.push_back(json::parse(line));
    }
    return cases;
}

const char* FreqText(int freq) {
    switch (freq) {
        case 0: return "DAILY";
        case 1: return "WEEKLY";
        case 2: return "MONTHLY";
        case 5: return "YEARLY";
        default: return "";
    }
}

json LocalTime(int64_t at, const std::string& zone) {
    const zorvel::DateTime t(at, zone);
    return {{"year", t.year()},     {"month", t.month()},   {"day", t.day()}, {"hour", t.hour()},
            {"minute", t.minute()}, {"second", t.second()}, {"tzId", zone},   {"isUTC", false}};
}

// The wire carries an all-day time as midnight UTC of its local date.
int64_t WireTime(int64_t at, const std::string& zone, bool allDay) {
    if (!allDay) return at * 1000;
    const zorvel::DateTime t(at, zone);
    return zorvel::DateTime(t.year(), t.month(), t.day(), 0, 0, 0, "UTC").secSince1970() * 1000;
}

json Event(const std::string& subject, int64_t start, int64_t end, const std::string& zone, bool allDay) {
    return {{"subject", subject},
            {"allDayEvent", allDay},
            {"startTime", WireTime(start, zone, allDay)},
            {"endTime", WireTime(end, zone, allDay)},
            {"dtStart", LocalTime(start, zone)},
            {"dtEnd", LocalTime(end, zone)}};
}

// One table case as the service's item: the series, its excluded dates and
// its exceptions (moved or cancelled occurrences) in the item's event list.
json ServiceItem(const json& oracle, const std::string& system) {
    const std::string zone = oracle["zone"];
    const bool allDay = oracle["allDay"];
    const json& event = oracle["expect"][system]["event"];
    const json& rule = oracle["rule"];
    json byDay = json::array();
    for (const auto& day : rule["byDay"]) {
        json entry = {{"weekday", kWeekdays[day[0].get<int>()]}};
        if (day[1].get<int>() != 0) entry["number"] = std::to_string(day[1].get<int>());
        byDay.push_back(entry);
    }
    json recurrence = {{"freq", FreqText(rule["freq"])},
                       {"interval", rule["interval"]},
                       {"count", rule["count"]},
                       {"weekStart", kWeekdays[rule["weekStart"].get<int>()]},
                       {"byDayListOfWeek", byDay},
                       {"byDayListOfMonth", rule["byMonthDay"]},
                       {"byMonthListOfYear", rule["byMonth"]},
                       {"bySetPosList", rule["bySetPos"]},
                       {"byDayListOfYear", rule["byYearDay"]},
                       {"byWeekListOfYear", rule["byWeekNo"]}};
    if (event["until"].get<int64_t>() != 0 && rule["count"].get<int>() == 0) {
        recurrence["until"] = event["until"].get<int64_t>() * 1000;
    }
    const std::string id = oracle["id"];
    json master = Event("Series " + id, event["startTime"], event["endTime"], zone, allDay);
    master["recurRuleList"] = json::array({recurrence});
    if (!event["exdates"].empty()) {
        master["exceptionDateList"] = json::array();
        for (const auto& d : event["exdates"]) {
            master["exceptionDateList"].push_back({{"dateTime", d.get<int64_t>() * 1000}});
        }
    }
    json events = json::array({master});
    for (const auto& e : event["exceptions"]) {
        json moved = Event("Moved " + id, e["startTime"], e["endTime"], zone, allDay);
        moved["recurId"] = {{"dateTime", e["recurId"].get<int64_t>() * 1000}};
        if (e["cancelled"].get<bool>()) moved["status"] = "CANCELLED";
        events.push_back(moved);
    }
    return {{"itemId", id}, {"eventList", events}};
}

// What an event row says, read back through the codec, in the shape the
// seeded items were given in.
json Comparable(const json& event) {
    json out = {{"subject", event.value("subject", "")},
                {"startTime", event.value("startTime", int64_t{0})},
                {"endTime", event.value("endTime", int64_t{0})},
                {"allDayEvent", event.value("allDayEvent", false)},
                {"exceptionDateList", event.value("exceptionDateList", json::array())},
                {"cancelled", event.value("status", "") == "CANCELLED"}};
    if (event.contains("recurId")) out["recurId"] = event["recurId"]["dateTime"];
    if (event.contains("recurRuleList") && !event["recurRuleList"].empty()) {
        json rule = event["recurRuleList"][0];
        json kept;
        for (const char* key : {"freq", "interval", "count", "until", "weekStart", "byDayListOfWeek",
                                "byDayListOfMonth", "byMonthListOfYear", "bySetPosList", "byDayListOfYear",
                                "byWeekListOfYear"}) {
            if (!rule.contains(key)) continue;
            kept[key] = rule[key];
            // The by-lists are sets: their order says nothing.
            if (kept[key].is_array()) {
                std::sort(kept[key].begin(), kept[key].end(),
                          [](const json& a, const json& b) { return a.dump() < b.dump(); });
            }
        }
        out["rule"] = kept;
    }
    return out;
}

// itemID -> its events, comparable, ordered by start time.
using Items = std::map<std::string, std::vector<json>>;

void Sort(Items& items) {
    for (auto& [id, events] : items) {
        std::sort(events.begin(), events.end(), [](const json& a, const json& b) { return a.dump() < b.dump(); });
    }
}

Items ServiceItems(const std::vector<json>& items) {
    Items out;
    for (const auto& item : items) {
        for (const auto& event : item["eventList"]) out[item["itemId"]].push_back(Comparable(event));
    }
    Sort(out);
    return out;
}

// The stored calendars of the folder, each event encoded as the client
// would send it.
Items StoredItems(CalendarWorld& w, uint64_t folderRid) {
    Items out;
    flushWrites(w.database);
    w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        auto q = wan::Calendar::queryWithCondition("folderRID = ?", c);
        q->bind(folderRid);
        for (const auto& calendar : wan::Calendar::objectsFromQuery(q)) {
            auto eq = wan::CalendarEvent::queryWithCondition("calendarRID = ?", c);
            eq->bind(calendar->rid());
            for (const auto& event : wan::CalendarEvent::objectsFromQuery(eq)) {
                const std::string sent = json11::Json(wan::CalendarEventToJson(event)).dump();
                out[calendar->itemID()].push_back(Comparable(json::parse(sent)));
            }
        }
    });
    Sort(out);
    return out;
}

// Names each item whose stored events differ from the service's.
void ExpectSameItems(const Items& stored, const Items& service) {
    std::set<std::string> ids;
    for (const auto& [id, events] : stored) ids.insert(id);
    for (const auto& [id, events] : service) ids.insert(id);
    for (const auto& id : ids) {
        const auto here = stored.find(id);
        const auto there = service.find(id);
        EXPECT_EQ(here == stored.end() ? "(none)" : json(here->second).dump(),
                  there == service.end() ? "(none)" : json(there->second).dump())
            << id;
    }
}

// Every stored row of the calendar tables, with its rid, for comparing one
// moment with another.
using Snapshot = std::map<std::string, std::vector<std::string>>;

Snapshot TakeSnapshot(CalendarWorld& w) {
    Snapshot out;
    flushWrites(w.database);
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"Calendar", "SELECT c.itemID, c.rid FROM Calendar c"},
        {"CalendarEvent",
         "SELECT c.itemID, e.rid || ' ' || e.subject || ' ' || e.startTime || ' ' || e.endTime FROM CalendarEvent e "
         "JOIN Calendar c ON c.rid = e.calendarRID"},
        {"CalendarInstance",
         "SELECT c.itemID, i.rid || ' ' || i.eventRID || ' ' || i.startTime || ' ' || i.endTime FROM "
         "CalendarInstance i JOIN CalendarEvent e ON e.rid = i.eventRID JOIN Calendar c ON c.rid = e.calendarRID"},
    };
    w.database->executeReadAndWait([&](const std::shared_ptr<gem::ReadConnection>& c) {
        for (const auto& [table, sql] : tables) {
            auto q = gem::SQLQuery::prepare(c, sql, false);
            while (q && q->next()) out[q->stringValueAtIndex(0)].push_back(table + " " + q->stringValueAtIndex(1));
        }
    });
    for (auto& [id, rows] : out) std::sort(rows.begin(), rows.end());
    return out;
}

using Occurrence = std::tuple<std::string, int64_t, int64_t>;

// The table's occurrences (the series' and its exceptions') that a view of
// [start, end) shows: those starting before its end and ending at or after
// its start.
std::vector<Occurrence> OracleMonth(const std::vector<json>& cases, const std::string& system, int64_t start,
                                    int64_t end) {
    std::vector<Occurrence> out;
    for (const auto& oracle : cases) {
        const json& expect = oracle["expect"][system];
        for (const char* list : {"rows", "exceptionRows"}) {
            for (const auto& row : expect[list]) {
                const int64_t s = row[0], e = row[1];
                if (s < end && e >= start) out.emplace_back(oracle["id"], s, e);
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Occurrence> ViewMonth(const std::shared_ptr<wan::CalendarDataView>& view) {
    std::vector<Occurrence> out;
    for (const auto& item : view->instances()) {
        auto own = std::dynamic_pointer_cast<wan::CalendarInstanceItem>(item);
        const std::string id = own && own->calendarRow() ? own->calendarRow()->itemID() : "?";
        out.emplace_back(id, item->start_time(), item->end_time());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The process's push channel over the local service, made before the
// world starts so that the SDK takes it up.
struct PushPlatform {
    std::shared_ptr<zorvel::platform::LinuxPushClient> pushClient =
        std::make_shared<zorvel::platform::LinuxPushClient>();
    std::shared_ptr<zorvel::platform::ManualNetworkReachability> network =
        zorvel::platform::ManualNetworkReachability::create();
};

class PushedCalendarWorld : private PushPlatform, public CalendarWorld {
public:
    // Signed in with its own address as its master account, which the
    // service's notices name.
    PushedCalendarWorld()
        : CalendarWorld(
              [this](quenrak::test::SdkWorld&) {
                  auto holder = wan::PlatformImpHolder::sharedInstance();
                  holder->push_client = pushClient;
                  holder->network_reachability = network;
              },
              kEmail) {}
    ~PushedCalendarWorld() {
        if (push) push->StopPushService(kEmail);
        drainMain();
        push.reset();
        auto holder = wan::PlatformImpHolder::sharedInstance();
        holder->push_client = nullptr;
        holder->network_reachability = nullptr;
    }

    std::shared_ptr<wan::PushService> push;
};

class CalendarDemoYear : public ::testing::TestWithParam<const char*> {};

TEST_P(CalendarDemoYear, TheFirstSyncStoresTheServicesYearAndAPushAppliesJustItsChange) {
    const std::string system = GetParam();
    calendarcore::ScopedSystemZone pinned(system);
    const auto cases = DemoYearOracleCases();
    ASSERT_GE(cases.size(), 30u);

    PushedCalendarWorld w;
    auto folder = w.addCalendarFolder(kFolderId);
    std::vector<json> seeded;
    for (const auto& oracle : cases) seeded.push_back(ServiceItem(oracle, system));
    // The weekly series with exceptions carries an attachment.
    const std::string withAttachment = "weekly-with-exceptions";
    for (auto& item : seeded) {
        if (item["itemId"] == withAttachment) {
            item["eventList"][0]["attachList"] =
                json::array({{{"id", "att-agenda"}, {"name", "agenda.pdf"}, {"size", 20480}}});
        }
    }
    ASSERT_TRUE(
        std::any_of(seeded.begin(), seeded.end(), [&](const json& i) { return i["itemId"] == withAttachment; }));
    for (const auto& item : seeded) w.putItem(kFolderId, item);

    // The program's first sync, as the views start it.
    ASSERT_EQ(w.service->syncRange(), wan::CalendarService::kDefaultSyncRange);
    int answers = 0;
    int64_t code = -1;
    w.service->SyncCalendarsIfNeeded([&](const wan::ErrorPtr& e) {
        ++answers;
        code = e ? e->error_code() : -1;
    });
    ASSERT_TRUE(runMainUntil([&] { return answers > 0; }, std::chrono::seconds(60)));
    drainMain();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(code, 0);
    const auto syncs = w.world.service.requestsTo("api", "v1/items/sync");
    ASSERT_FALSE(syncs.empty());
    for (const auto& sent : syncs) {
        const auto data = json::parse(sent.param("data").value_or("{}"));
        EXPECT_EQ(data["folders"][0].value("filterType", -1), 7);
    }

    const Items expected = ServiceItems(seeded);
    runMainUntil([&] { return StoredItems(w, folder->rid()) == expected; }, std::chrono::seconds(20));
    ExpectSameItems(StoredItems(w, folder->rid()), expected);
    EXPECT_EQ(w.count("SELECT count(*) FROM Calendar WHERE itemID = 'weekly-with-exceptions' AND isRecurrent = 1"), 1);
    EXPECT_EQ(w.count("SELECT count(*) FROM Attachment WHERE parentType = 1"), 1);
    EXPECT_EQ(w.count("SELECT count(*) FROM CalendarEvent e JOIN Calendar c ON c.rid = e.calendarRID WHERE "
                      "e.hasAttachment = 1 AND c.itemID = 'weekly-with-exceptions'"),
              1);

    // Each month of the year as the calendar's month view asks for it.
    std::vector<std::shared_ptr<wan::CalendarDataView>> views;
    for (int month = 1; month <= 12; ++month) {
        const int64_t start = zorvel::DateTime(2025, month, 1, 0, 0, 0, system).secSince1970();
        const int64_t end = zorvel::DateTime(2025 + month / 12, month % 12 + 1, 1, 0, 0, 0, system).secSince1970();
        auto view = w.service->CreateDataView(start, end);
        views.push_back(view);
        const auto oracle = OracleMonth(cases, system, start, end);
        ASSERT_FALSE(oracle.empty()) << month;
        EXPECT_TRUE(runMainUntil([&] { return ViewMonth(view) == oracle; }, std::chrono::seconds(10))) << month;
        EXPECT_EQ(ViewMonth(view), oracle) << "2025-" << month;
    }

    // The service changes one item and pushes its folder's notice.
    const Snapshot before = TakeSnapshot(w);
    const std::string changedId = "monthly-day-31-berlin";
    ASSERT_TRUE(before.count(changedId));
    w.push = wan::Platform::GetInstance()->push();
    ASSERT_TRUE(w.push);
    w.push->StartPushService(kEmail);
    ASSERT_TRUE(runMainUntil(
        [&] { return quenrak::testservice::push::openStreams(w.world.service.state(), kEmail) == 1; },
        std::chrono::seconds(10)));
    drainMain();
    w.world.service.clearRequests();
    json changed;
    for (const auto& item : seeded) {
        if (item["itemId"] == changedId) changed = item;
    }
    changed["eventList"][0]["subject"] = "Series moved to the afternoon";
    changed["eventList"][0]["startTime"] = changed["eventList"][0]["startTime"].get<int64_t>() + 4 * 3600 * 1000;
    changed["eventList"][0]["endTime"] = changed["eventList"][0]["endTime"].get<int64_t>() + 4 * 3600 * 1000;
    changed["eventList"][0]["dtStart"]["hour"] = changed["eventList"][0]["dtStart"]["hour"].get<int>() + 4;
    changed["eventList"][0]["dtEnd"]["hour"] = changed["eventList"][0]["dtEnd"]["hour"].get<int>() + 4;
    // The notice names the account by the master address it signed in with.
    quenrak::testservice::push::changeFolder(w.world.service.state(), kEmail, w.account->masterAccount(), kFolderId,
                                             kServiceCalendarType, changedId, changed);
    std::vector<json> after = seeded;
    for (auto& item : after) {
        if (item["itemId"] == changedId) item = changed;
    }
    const Items expectedAfter = ServiceItems(after);
    runMainUntil([&] { return StoredItems(w, folder->rid()) == expectedAfter; }, std::chrono::seconds(20));
    drainMain();
    ExpectSameItems(StoredItems(w, folder->rid()), expectedAfter);

    Snapshot now = TakeSnapshot(w);
    EXPECT_NE(now[changedId], before.at(changedId)) << "the pushed item is stored anew";
    EXPECT_EQ(w.count("SELECT count(*) FROM Calendar WHERE itemID = '" + changedId + "'"), 1);
    now.erase(changedId);
    Snapshot othersBefore = before;
    othersBefore.erase(changedId);
    EXPECT_EQ(now, othersBefore) << "every other calendar, event and occurrence row untouched";

    // The push synced the folder on from its key, and its answer carried
    // the one change.
    const auto pushed = w.world.service.requestsTo("api", "v1/items/sync");
    ASSERT_GE(pushed.size(), 1u);
    for (const auto& sent : pushed) {
        const auto data = json::parse(sent.param("data").value_or("{}"));
        EXPECT_FALSE(data["folders"][0].value("syncKey", std::string()).empty()) << sent.param("data").value_or("");
        EXPECT_EQ(sent.replyBody.find("forceFullSync\":true"), std::string::npos) << sent.replyBody;
    }
    EXPECT_NE(pushed[0].replyBody.find(changedId), std::string::npos);
    for (const auto& item : seeded) {
        if (item["itemId"] != changedId) {
            EXPECT_EQ(pushed[0].replyBody.find("\"" + item["itemId"].get<std::string>() + "\""), std::string::npos)
                << item["itemId"];
        }
    }
}

// The table holds each series' occurrences as seen from these two zones.
INSTANTIATE_TEST_SUITE_P(SystemZones, CalendarDemoYear, ::testing::Values("Asia/Shanghai", "America/New_York"),
                         [](const auto& info) { return std::string(info.param).substr(0, 4); });

}  // namespace
