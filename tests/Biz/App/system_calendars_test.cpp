// The shell's system calendars: the source of imported .ics files that the
// start installs for every account's calendar service, in the application's
// data folder, its access granted until the user's setting refuses it.
#include <QSettings>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Biz/App/kits.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "calendar/service/calendar_service.h"
#include "calendar/system/ics_calendar_source.h"

namespace biz_system_calendars_test {

TEST(SystemCalendars, TheStartInstallsTheImportedCalendarsWithTheAccessTheSettingGives) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    biz::UISettingCenter settings(store, QStringLiteral("60"));
    settings.loadAllSetting();

    struct Case {
        const char* name;
        QVariant stored;  // invalid: never set
        bool granted;
    };
    const Case cases[] = {
        {"never set", QVariant(), true},
        {"refused", QVariant(false), false},
        {"granted again", QVariant(true), true},
    };
    for (const auto& c : cases) {
        if (c.stored.isValid()) settings.setSetting(c.stored, QString::fromLatin1(biz::kSystemCalendarAccessKey));
        wan::CalendarService::AddSystemCalendarSource(nullptr);
        biz::installSystemCalendars(settings);
        auto source = std::dynamic_pointer_cast<wan::IcsCalendarSource>(wan::CalendarService::SystemCalendarSource());
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(source->AccessGranted(), c.granted) << c.name;
        const std::string folder = source->folder();
        const std::string tail = std::string("/") + wan::IcsCalendarSource::kFolderName;
        ASSERT_GE(folder.size(), tail.size()) << c.name;
        EXPECT_EQ(folder.substr(folder.size() - tail.size()), tail) << folder;
    }
    wan::CalendarService::AddSystemCalendarSource(nullptr);
}

}  // namespace biz_system_calendars_test
