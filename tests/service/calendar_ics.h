// iCalendar text of the service's calendar items, for the ICS endpoints:
// an item's first event written as one VEVENT (UID, SUMMARY, DTSTART,
// DTEND in UTC), and one VEVENT read back into an event object.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quenrak::testservice::calendar_ics {

std::string write(const nlohmann::json& item);
// {"uid", "subject", "startTime", "endTime"} (milliseconds), or nothing
// when the text holds no complete VEVENT.
std::optional<nlohmann::json> readEvent(const std::string& text);

}  // namespace quenrak::testservice::calendar_ics
