/*
 * Keeps one process-wide reader for calendar replies, the built-in JSON one until another is set,
 * and hands out copies of it under a lock so that callers run it unlocked.
 */
#include "src/mail/codec/calendar_reply.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

// Never deleted, so it stays usable while static objects are destroyed at exit.
std::mutex& readerMutex() {
    static auto* m = new std::mutex();
    return *m;
}

CalendarReplyReader& readerSlot() {
    static auto* slot = new CalendarReplyReader(ReadCalendarReplyFromJson);
    return *slot;
}

}  // namespace

std::optional<CalendarReplyInfo> ReadCalendarReplyFromJson(const json11::Json& calendar) {
    if (!calendar.is_object()) return std::nullopt;
    CalendarReplyInfo info;
    info.itemID = calendar["itemId"].string_value();
    const auto& events = calendar["eventList"];
    // A missing or empty list still yields a result: the item id with `hasEvent` false, not
    // nullopt.
    if (!events.is_array() || events.array_items().empty()) return info;
    info.hasEvent = true;
    for (const auto& attendee : events.array_items().front()["attendeeList"].array_items()) {
        info.firstEventAttendees.push_back(
            {attendee["email"].string_value(), static_cast<int32_t>(attendee["status"].int_value())});
    }
    return info;
}

CalendarReplyReader GetCalendarReplyReader() {
    std::lock_guard<std::mutex> lock(readerMutex());
    return readerSlot();
}

void SetCalendarReplyReader(CalendarReplyReader reader) {
    std::lock_guard<std::mutex> lock(readerMutex());
    readerSlot() = reader ? std::move(reader) : CalendarReplyReader(ReadCalendarReplyFromJson);
}

}  // namespace wan
