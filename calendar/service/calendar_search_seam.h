// The calendar's part of the combined search: events whose subject holds
// the keyword, through the calendar module, installed with the kit.
#pragma once

namespace wan {

void InstallCalendarSearchPart();

}  // namespace wan
