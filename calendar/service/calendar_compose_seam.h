// The calendar's part of the compose window's calendar mode: the account's
// calendar folders from its calendar service, and the invitation's send
// through the calendar module. Installed with the kit.
#pragma once

namespace wan {

void InstallCalendarComposePart();

}  // namespace wan
