// The user's interface settings, in memory and in the settings file
// (`QSettings`, INI: $XDG_CONFIG_HOME/<bundle id>/settings.ini, 0600): icon
// and badge modes, desktop notifications, the mail and session list modes,
// the incoming-mail sound, the calendar helper, the default compose font,
// launch at login and the default mail client, and a generic store of
// values for other screens under "UISetting.values.<key>".
//
// `loadAllSetting` runs once at launch: a fresh store gets the defaults, an
// older one the migrations of the builds since, then the values are read
// (reading triggers no change effect). Each setter keeps the value, writes
// it, then does its effect (a notification on the bus, or the calendar
// helper hook) once.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "Infrastructure/Shell/desktop_roles.h"
#include "Infrastructure/Shell/display_font_setting.h"

namespace biz {

// Posted on the bus when the mail list's mode (conversations or single
// mails) changes; the mail list listens for it.
inline constexpr char kMailNotificationMailShowModeChanged[] = "kMailNotificationMailShowModeChanged";

class UISettingCenter {
public:
    // `settings` is the store; `buildNumber` the build writing it.
    UISettingCenter(std::shared_ptr<QSettings> settings, QString buildNumber);
    // The settings file of the bundle id, made 0600 in a 0700 folder.
    static std::shared_ptr<QSettings> openStore(const QString& bundleId);

    void loadAllSetting();
    void resetAllSetting();

    qint64 appIconMode() const { return appIconMode_; }
    void setAppIconMode(qint64 mode);
    qint64 badgeShowMode() const { return badgeShowMode_; }
    void setBadgeShowMode(qint64 mode);
    qint64 badgeCountMode() const { return badgeCountMode_; }
    void setBadgeCountMode(qint64 mode);
    // 0: the inbox and the push folders notify; 1: every folder; 2: none.
    qint64 desktopNotificationMode() const { return desktopNotificationMode_; }
    void setDesktopNotificationMode(qint64 mode);
    qint64 mailShowMode() const { return mailShowMode_; }
    void setMailShowMode(qint64 mode);
    quint64 sessionListShowMode() const { return sessionListShowMode_; }
    void setSessionListShowMode(quint64 mode);
    bool playIncomingSound() const { return playIncomingSound_; }
    void setPlayIncomingSound(bool on);
    bool calendarHelperEnable() const { return calendarHelperEnable_; }
    void setCalendarHelperEnable(bool on);
    DisplayFontSetting defaultComposeFont() const { return defaultComposeFont_; }
    void setDefaultComposeFont(const DisplayFontSetting& font);

    // Launch at login and being the desktop's mail client are the
    // desktop's own entries, read from and written to `desktop` (nothing is
    // kept here). Without one both read false and nothing is written; the
    // setters answer whether the entry now says what was asked.
    void setDesktop(std::shared_ptr<DesktopRoles> desktop) { desktop_ = std::move(desktop); }
    bool launchAtLogin() const;
    // The same, answered later on this thread, never after `context` is gone.
    void queryLaunchAtLogin(QObject* context, std::function<void(bool)> done) const;
    bool setLaunchAtLogin(bool on);
    bool isDefaultMailClient() const;
    // Without waiting for the desktop: `done` hears the answer later on
    // this thread, never after `context` is gone.
    void queryDefaultMailClient(QObject* context, std::function<void(bool)> done) const;
    bool setDefaultMailClient(bool on);

    // The generic store; an empty key reads nothing and writes nothing.
    QVariant settingWithKey(const QString& key) const;
    void setSetting(const QVariant& value, const QString& key);

    // Told when the calendar helper is switched (the core's configuration
    // follows it).
    void setCalendarHelperHook(std::function<void(bool)> hook) { calendarHelperHook_ = std::move(hook); }

private:
    void write(const char* key, const QVariant& value);
    void post(const char* name);

    std::shared_ptr<QSettings> settings_;
    QString buildNumber_;
    std::function<void(bool)> calendarHelperHook_;
    qint64 appIconMode_ = 0;
    qint64 badgeShowMode_ = 0;
    qint64 badgeCountMode_ = 0;
    qint64 desktopNotificationMode_ = 0;
    qint64 mailShowMode_ = 0;
    quint64 sessionListShowMode_ = 0;
    bool playIncomingSound_ = false;
    bool calendarHelperEnable_ = false;
    DisplayFontSetting defaultComposeFont_;
    std::shared_ptr<DesktopRoles> desktop_;
};

}  // namespace biz
