// The calendar ICS endpoints: "v2/cj/MMS2/CalendarLoadICS" writes a stored
// calendar item as VCALENDAR text, "v2/cj/MMS2/CalendarSaveByICS" reads one
// VEVENT into a new item of the folder and answers its "uid". Both need the
// calendar module's user ({"mimeType": "quenrak_mt_calendar"}).
#include <string>

#include "tests/service/auth_support.h"
#include "tests/service/calendar_ics.h"
#include "tests/service/router.h"

namespace quenrak::testservice {

namespace {

bool calendarUser(const nlohmann::json& data) {
    const auto user = data.find("user");
    return user != data.end() && user->is_object() && user->value("mimeType", "") == "quenrak_mt_calendar";
}

}  // namespace

void addCalendarIcsRoutes(Router& router) {
    router.add(signedApiRoute(
        "loadCalendarICS", "POST", "v2/cj/MMS2/CalendarLoadICS", [](const RouteRequest& request, ServiceState& state) {
            const auto data = auth_support::dataObject(request.request);
            if (!data) return Reply::result(400, "data missing");
            if (!calendarUser(*data)) return Reply::result(400, "user missing");
            const std::string uid = auth_support::text(*data, "uid");
            const std::string folderId = auth_support::text(*data, "folderId");
            const auto item = state.with(
                [&](StateData& d) { return d.calendars.item(request.request.token.account, uid); });
            if (!item) return Reply::result(CalendarStore::kUnknownItem, "no such item");
            return Reply::success({{"content", calendar_ics::write(*item)}, {"folderId", folderId}});
        }));
    router.add(signedApiRoute(
        "updateCalendarICS", "POST", "v2/cj/MMS2/CalendarSaveByICS", [](const RouteRequest& request, ServiceState& state) {
            const auto data = auth_support::dataObject(request.request);
            if (!data) return Reply::result(400, "data missing");
            if (!calendarUser(*data)) return Reply::result(400, "user missing");
            const auto event = calendar_ics::readEvent(auth_support::text(*data, "content"));
            if (!event) return Reply::result(CalendarStore::kBadItem, "no VEVENT");
            const std::string account = request.request.token.account;
            const std::string uid = state.with([&](StateData& d) {
                std::string id = event->value("uid", std::string());
                static int saved = 0;
                if (id.empty()) id = "ics-" + std::to_string(++saved);
                nlohmann::json stored = {{"itemId", id},
                                         {"folderId", auth_support::text(*data, "folderId")},
                                         {"eventList", nlohmann::json::array({{{"subject", event->value("subject", "")},
                                                                               {"startTime", (*event)["startTime"]},
                                                                               {"endTime", event->value("endTime", int64_t{0})}}})}};
                d.calendars.put(account, stored);
                return id;
            });
            return Reply::success({{"uid", uid}});
        }));
}

}  // namespace quenrak::testservice
