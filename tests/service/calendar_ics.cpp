/*
 * Converts calendar items to iCalendar text and back, with times held as milliseconds since 1970
 * in the JSON and as date stamps in the text. The two directions share no state, and each relies
 * on one of the stamp helpers. An item's "itemId" goes out as the UID but comes back as the
 * event's "uid".
 */
#include "tests/service/calendar_ics.h"

#include <ctime>
#include <sstream>

namespace quenrak::testservice::calendar_ics {

namespace {

// The division drops the part below a second: 1700000000999 becomes 1700000000 seconds and prints
// as 20231114T221320Z.
std::string utcStamp(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char out[32];
    std::strftime(out, sizeof out, "%Y%m%dT%H%M%SZ", &tm);
    return out;
}

// Splits the digits by division: 20231114 gives year 2023, month 11 (stored as 10, since tm_mon
// counts from 0) and day 14, and 221320 gives 22:13:20. timegm reads these as UTC, whatever the
// local zone. A value under 15 characters, such as a bare date, gives nothing.
std::optional<int64_t> readStamp(const std::string& value) {
    std::tm tm{};
    std::istringstream in(value);
    char t = 0;
    int date = 0, time = 0;
    if (value.size() < 15) return std::nullopt;
    date = std::stoi(value.substr(0, 8));
    t = value[8];
    time = std::stoi(value.substr(9, 6));
    if (t != 'T') return std::nullopt;
    tm.tm_year = date / 10000 - 1900;
    tm.tm_mon = date / 100 % 100 - 1;
    tm.tm_mday = date % 100;
    tm.tm_hour = time / 10000;
    tm.tm_min = time / 100 % 100;
    tm.tm_sec = time % 100;
    return static_cast<int64_t>(timegm(&tm)) * 1000;
}

}  // namespace

std::string write(const nlohmann::json& item) {
    std::string out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quenrak test service//EN\r\n";
    const auto events = item.find("eventList");
    // Without a non-empty event list the result is still a calendar, only with no VEVENT in it.
    if (events != item.end() && events->is_array() && !events->empty()) {
        const auto& event = events->front();
        out += "BEGIN:VEVENT\r\n";
        out += "UID:" + item.value("itemId", std::string()) + "\r\n";
        out += "SUMMARY:" + event.value("subject", std::string()) + "\r\n";
        out += "DTSTART:" + utcStamp(event.value("startTime", int64_t{0})) + "\r\n";
        out += "DTEND:" + utcStamp(event.value("endTime", int64_t{0})) + "\r\n";
        out += "END:VEVENT\r\n";
    }
    return out + "END:VCALENDAR\r\n";
}

std::optional<nlohmann::json> readEvent(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    bool inside = false, complete = false;
    nlohmann::json event = nlohmann::json::object();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        // The name ends at the first semicolon or colon, so SUMMARY;LANGUAGE=en:Lunch yields
        // SUMMARY with the value Lunch.
        const std::string name = line.substr(0, colon == std::string::npos ? line.size() : line.find_first_of(";:"));
        const std::string value = colon == std::string::npos ? "" : line.substr(colon + 1);
        if (line == "BEGIN:VEVENT") inside = true;
        else if (line == "END:VEVENT" && inside) complete = true;
        else if (inside && name == "UID") event["uid"] = value;
        else if (inside && name == "SUMMARY") event["subject"] = value;
        else if (inside && (name == "DTSTART" || name == "DTEND")) {
            if (auto ms = readStamp(value)) event[name == "DTSTART" ? "startTime" : "endTime"] = *ms;
        }
        if (complete) break;
    }
    // Only the start time is required; an absent UID, SUMMARY or DTEND just leaves its key out.
    if (!complete || !event.contains("startTime")) return std::nullopt;
    return event;
}

}  // namespace quenrak::testservice::calendar_ics
