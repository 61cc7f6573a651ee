// Installs the kits the program is built with into the core before the SDK
// is loaded, so that a signed-in user's modules exist from the first load.
#pragma once

namespace biz {

class UISettingCenter;

void installKits();

// The generic setting (`UISettingCenter::settingWithKey`) that grants the
// calendar services access to the system calendars; granted while unset.
inline constexpr const char* kSystemCalendarAccessKey = "systemCalendarAccess";

// Installs the system calendars that every account's calendar service shows
// read-only beside its own: on this desktop the .ics files the user imports,
// kept in the application's data folder, with access as the user's setting.
void installSystemCalendars(const UISettingCenter& settings);

}  // namespace biz
