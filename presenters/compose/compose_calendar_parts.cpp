/*
 * Holds the calendar functions for the whole process; both are empty until Set supplies them, so
 * callers must test them before use.
 */
#include "presenters/compose/compose_calendar_parts.h"

#include <mutex>
#include <utility>

namespace wan {

namespace {

std::mutex& composeCalendarPartsMutex() {
    static std::mutex mutex;
    return mutex;
}

ComposeCalendarParts& composeCalendarPartsStore() {
    static ComposeCalendarParts parts;
    return parts;
}

}  // namespace

// Returns a copy, so the functions run without the lock and a later Set does not alter what a
// caller holds.
ComposeCalendarParts ComposeCalendarParts::Get() {
    std::lock_guard<std::mutex> lock(composeCalendarPartsMutex());
    return composeCalendarPartsStore();
}

void ComposeCalendarParts::Set(ComposeCalendarParts parts) {
    std::lock_guard<std::mutex> lock(composeCalendarPartsMutex());
    composeCalendarPartsStore() = std::move(parts);
}

}  // namespace wan
