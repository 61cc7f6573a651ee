// The settings centre over a settings file of its own: a fresh store, stores
// of builds 41 and 56, effects that happen once per change, the empty key of
// the generic store, the compose font's CSS text and stored size.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <memory>

#include "Biz/Preferences/desktop_integration.h"
#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "tests/Biz/biz_test_app.h"
#include "tests/support/temp_dir.h"

namespace biz_settings_test {

using biz::DisplayFontSetting;
using biz::UISettingCenter;

QCoreApplication& app() { return quenrak::test::bizApp(); }

class UISettings : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        store = std::make_shared<QSettings>(QString::fromStdString(dir.file("settings.ini")), QSettings::IniFormat);
        QObject::connect(&biz::NotificationBus::shared(), &biz::NotificationBus::posted, &listener,
                         [this](const QString& name) { posted.push_back(name); });
    }
    std::unique_ptr<UISettingCenter> centre() {
        auto made = std::make_unique<UISettingCenter>(store, QStringLiteral("60"));
        made->setCalendarHelperHook([this](bool on) { helper.push_back(on); });
        return made;
    }

    quenrak::test::TempDir dir;
    std::shared_ptr<QSettings> store;
    QObject listener;
    QStringList posted;
    std::vector<bool> helper;
};

TEST_F(UISettings, AFreshStoreGetsTheDefaultsAndTheBuildNumber) {
    auto c = centre();
    c->loadAllSetting();
    EXPECT_EQ(store->value("UISetting.Version").toString(), "60");
    EXPECT_EQ(c->badgeShowMode(), 2);
    EXPECT_EQ(c->appIconMode(), 0);
    EXPECT_TRUE(c->playIncomingSound());
    EXPECT_TRUE(c->calendarHelperEnable());
    EXPECT_FALSE(c->launchAtLogin()) << "no desktop to hold the entry";
    EXPECT_EQ(c->defaultComposeFont(), DisplayFontSetting::defaultComposeFont());
    // Each reset setter's effect once, in the reset's order.
    EXPECT_EQ(posted, (QStringList{"appIconModeChanged", "badgeShowModeChanged", "badgeCountModeChanged",
                                   "desktopNotificationModeChanged", "kMailNotificationMailShowModeChanged",
                                   "kMailNotificationCalendarHelperEnableChanged",
                                   "kMailNotificationSessionShowModeChanged"}));
    EXPECT_EQ(helper, std::vector<bool>{true});

    // A second launch over the same store migrates nothing and has no effects.
    posted.clear();
    helper.clear();
    auto again = centre();
    again->loadAllSetting();
    EXPECT_TRUE(posted.isEmpty());
    EXPECT_TRUE(helper.empty());
    EXPECT_EQ(again->badgeShowMode(), 2);
}

TEST_F(UISettings, OlderStoresGetTheMigrationsOfTheBuildsSince) {
    struct Case {
        const char* version;
        bool sound;
        bool calendar;
        QStringList effects;
    };
    const std::vector<Case> cases{
        {"41", true, true, {"kMailNotificationCalendarHelperEnableChanged", "kMailNotificationSessionShowModeChanged"}},
        {"56", false, false, {"kMailNotificationSessionShowModeChanged"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.version);
        store->clear();
        store->setValue("UISetting.Version", k.version);
        store->setValue("kKVMUISettingSessionShowMode", 3);
        store->setValue("UISetting.BadgeShowMode", 1);
        posted.clear();
        auto c = centre();
        c->loadAllSetting();
        EXPECT_EQ(store->value("UISetting.Version").toString(), "60");
        EXPECT_EQ(c->sessionListShowMode(), 0u);
        EXPECT_EQ(c->playIncomingSound(), k.sound);
        EXPECT_EQ(c->calendarHelperEnable(), k.calendar);
        EXPECT_EQ(c->badgeShowMode(), 1);  // kept
        EXPECT_EQ(store->contains("kKVMDefaultComposeFont"), k.calendar);
        EXPECT_EQ(posted, k.effects);
    }
}

TEST_F(UISettings, TheGenericStoreIgnoresAnEmptyKey) {
    auto c = centre();
    c->setSetting(5, "");
    EXPECT_TRUE(store->allKeys().isEmpty());
    EXPECT_FALSE(c->settingWithKey("").isValid());
    c->setSetting(QStringLiteral("v"), "pane");
    EXPECT_EQ(c->settingWithKey("pane").toString(), "v");
    EXPECT_EQ(store->value("UISetting.values.pane").toString(), "v");
}

TEST_F(UISettings, TheComposeFontGivesItsCssAndKeepsItsSizeAsAFloat) {
    EXPECT_EQ(DisplayFontSetting::defaultComposeFont().cssStyleRepresent(),
              "color:#494F50;font-size:14.000000px;font-family:'Helvetica Neue'");
    DisplayFontSetting none{"Sans", 10, std::nullopt};
    EXPECT_EQ(none.cssStyleRepresent(), "color:black;font-size:10.000000px;font-family:'Sans'");

    auto c = centre();
    DisplayFontSetting font = DisplayFontSetting::defaultComposeFont();
    font.fontSize = 12.3;
    c->setDefaultComposeFont(font);
    store->setValue("UISetting.Version", "60");
    store->sync();
    auto reread = centre();
    reread->loadAllSetting();
    EXPECT_EQ(reread->defaultComposeFont().fontSize, static_cast<double>(12.3f));
    EXPECT_EQ(reread->defaultComposeFont().color, font.color);

    // A stored font that is not one reads as the default.
    store->setValue("kKVMDefaultComposeFont", "garbage");
    auto third = centre();
    third->loadAllSetting();
    EXPECT_EQ(third->defaultComposeFont(), DisplayFontSetting::defaultComposeFont());
}

// Launch at login and the default mail client are what the desktop's
// entries say: a centre keeps no copy, so another centre (the next start)
// reads the same, the reset writes the autostart entry, and a change the
// desktop refuses reads back as it is.
TEST_F(UISettings, LaunchAtLoginAndTheMailClientAreTheDesktopsEntries) {
    const QString root = QString::fromStdString(dir.path());
    const biz::DesktopIntegration::Folders folders{root + "/config", root + "/data", {root + "/none"}};
    auto desktop = std::make_shared<biz::DesktopIntegration>(folders, QStringList{"/usr/bin/quenrak"});
    auto c = centre();
    c->loadAllSetting();
    c->setDesktop(desktop);
    EXPECT_FALSE(c->launchAtLogin());
    EXPECT_TRUE(c->setLaunchAtLogin(true));
    EXPECT_TRUE(QFileInfo::exists(desktop->autostartPath()));
    auto next = centre();
    next->setDesktop(std::make_shared<biz::DesktopIntegration>(folders, QStringList{"/usr/bin/quenrak"}));
    EXPECT_TRUE(next->launchAtLogin());
    EXPECT_TRUE(next->setLaunchAtLogin(false));
    EXPECT_FALSE(c->launchAtLogin()) << "the first centre reads the desktop, not a copy";
    c->resetAllSetting();
    EXPECT_TRUE(next->launchAtLogin());
    // Without the desktop's entry for mail links nothing can be claimed.
    EXPECT_FALSE(c->isDefaultMailClient());
    auto none = centre();
    EXPECT_FALSE(none->setLaunchAtLogin(true));
    EXPECT_FALSE(none->launchAtLogin());
}

}  // namespace biz_settings_test
