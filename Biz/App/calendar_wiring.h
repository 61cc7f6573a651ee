// The calendar page's seams as the program fills them: the first account's
// lists through the shared model cache, the calendar and folder modules'
// operations, the folder colours, forwarding in a compose window, and the
// event windows (a new event, at a time or not, and an occurrence's).
#pragma once

#include <functional>

#include "UI/Calendar/Page/calendar_page.h"
#include "bridge/records/wan_account.h"

namespace kvm {
class EventEditorWindows;
}

namespace biz {

class SDKContext;
class UISettingCenter;

// `signedIn` answers the account signed in at each call (none: the null
// account), so that seams kept across a sign-out follow the next account.
calendarui::CalendarPageSeams makeCalendarSeams(std::function<WANAccount()> signedIn, SDKContext* context,
                                                UISettingCenter* settings, kvm::EventEditorWindows& windows);

}  // namespace biz
