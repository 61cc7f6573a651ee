// The calendar page's seams as the program fills them: the first account's
// lists through the shared model cache, the calendar and folder modules'
// operations, the folder colours, the create route and forwarding in a
// compose window. The event windows are left unset until their screens
// exist (their commands are then not offered); so is the create command
// without a router.
#pragma once

#include "UI/Calendar/Page/calendar_page.h"
#include "bridge/records/wan_account.h"

namespace biz {

class PageRouter;
class SDKContext;
class UISettingCenter;

calendarui::CalendarPageSeams makeCalendarSeams(const WANAccount& signedIn, SDKContext* context,
                                                UISettingCenter* settings, std::function<PageRouter*()> router);

}  // namespace biz
