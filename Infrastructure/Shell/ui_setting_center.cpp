/*
 * Keeps the user's interface settings in an INI file, with a copy of each in a field. openStore
 * prepares the file and loadAllSetting must run before the fields are read: it fills a new store
 * with defaults, upgrades an older one step by step, then reads every field back. Setters update
 * the field, write through to disk and, for most settings, announce the change on the notification
 * bus. Launch at login and the default mail client are not stored here; those calls go to the
 * desktop object when there is one.
 */
#include "Infrastructure/Shell/ui_setting_center.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/version_compare.h"

namespace biz {

namespace {

// These names are the stored format. Changing one makes its saved value read as absent; for this
// one, the next load would treat the store as new and reset the settings.
constexpr char kVersion[] = "UISetting.Version";
constexpr char kAppIconMode[] = "UISetting.AppIconMode";
constexpr char kBadgeShowMode[] = "UISetting.BadgeShowMode";
constexpr char kBadgeCountMode[] = "UISetting.BadgeCountMode";
constexpr char kDesktopNotificationMode[] = "UISettingDesktopNotificationMode";
constexpr char kMailShowMode[] = "UISettingMailShowModeSession";
constexpr char kSessionListShowMode[] = "kKVMUISettingSessionShowMode";
constexpr char kPlayIncomingSound[] = "kKVMUISettingPlayIncomingSound";
constexpr char kCalendarHelper[] = "kKVMUISettingEnableCalendarHelper";
constexpr char kComposeFont[] = "kKVMDefaultComposeFont";

// INI files group keys at their first "/"; the keys here have none, and
// QSettings keeps dots as they are.
QString iniKey(const char* key) { return QString::fromLatin1(key); }

// A desktop role's answer through `query`; without a desktop, false on the
// next turn, as a desktop would answer.
void askDesktopRole(const DesktopRoles* desktop,
                    void (DesktopRoles::*query)(QObject*, std::function<void(bool)>) const, QObject* context,
                    std::function<void(bool)> done) {
    // Without a callback the desktop is not asked at all.
    if (!done) return;
    if (!desktop) {
        // Queued on `context`, so the answer is dropped if that object is destroyed before its
        // turn comes.
        QMetaObject::invokeMethod(context, [done] { done(false); }, Qt::QueuedConnection);
        return;
    }
    (desktop->*query)(context, std::move(done));
}

}  // namespace

UISettingCenter::UISettingCenter(std::shared_ptr<QSettings> settings, QString buildNumber)
    : settings_(std::move(settings)), buildNumber_(std::move(buildNumber)) {}

std::shared_ptr<QSettings> UISettingCenter::openStore(const QString& bundleId) {
    const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(bundleId);
    QDir().mkpath(folder);
    // Set at every start, so a folder that already existed with wider permissions is narrowed to
    // its owner.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString path = QDir(folder).filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    // Creates an empty file so that its permissions can be narrowed before QSettings writes any
    // value into it. An existing file is not opened, since WriteOnly would truncate it.
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return std::make_shared<QSettings>(path, QSettings::IniFormat);
}

// The setters called here write to the store, post their notifications and run the calendar hook,
// so listeners connected by then hear of a reset or an upgrade during the load.
void UISettingCenter::loadAllSetting() {
    const QVariant stored = settings_->value(iniKey(kVersion));
    if (!stored.isValid()) {
        resetAllSetting();
        write(kVersion, buildNumber_);
    } else {
        // Read once and kept, although each step below writes the new build number: the later
        // steps must still compare against the old version. A stored "50" skips the first step,
        // gets the calendar helper and the compose font from the second and the list mode from the
        // third; "59" runs none.
        const QString version = stored.toString();
        if (compareVersions(version, QStringLiteral("42")) < 0) {
            setPlayIncomingSound(true);
            write(kVersion, buildNumber_);
        }
        if (compareVersions(version, QStringLiteral("55")) < 0) {
            setCalendarHelperEnable(true);
            setDefaultComposeFont(DisplayFontSetting::defaultComposeFont());
            write(kVersion, buildNumber_);
        }
        if (compareVersions(version, QStringLiteral("59")) < 0) {
            setSessionListShowMode(0);
            write(kVersion, buildNumber_);
        }
    }
    appIconMode_ = settings_->value(iniKey(kAppIconMode), 0).toLongLong();
    // The 0 here serves a store that has a version but lacks this key. A new store was just given
    // 2 by the reset, so it reads 2.
    badgeShowMode_ = settings_->value(iniKey(kBadgeShowMode), 0).toLongLong();
    badgeCountMode_ = settings_->value(iniKey(kBadgeCountMode), 0).toLongLong();
    desktopNotificationMode_ = settings_->value(iniKey(kDesktopNotificationMode), 0).toLongLong();
    mailShowMode_ = settings_->value(iniKey(kMailShowMode), 0).toLongLong();
    sessionListShowMode_ = settings_->value(iniKey(kSessionListShowMode), 0).toULongLong();
    playIncomingSound_ = settings_->value(iniKey(kPlayIncomingSound), false).toBool();
    calendarHelperEnable_ = settings_->value(iniKey(kCalendarHelper), false).toBool();
    // Covers both a missing font, which a reset leaves unset, and a stored value that cannot be
    // decoded.
    if (!DisplayFontSetting::unarchive(settings_->value(iniKey(kComposeFont)), defaultComposeFont_)) {
        defaultComposeFont_ = DisplayFontSetting::defaultComposeFont();
    }
}

bool UISettingCenter::launchAtLogin() const { return desktop_ && desktop_->launchAtLogin(); }

void UISettingCenter::queryLaunchAtLogin(QObject* context, std::function<void(bool)> done) const {
    askDesktopRole(desktop_.get(), &DesktopRoles::queryLaunchAtLogin, context, std::move(done));
}

bool UISettingCenter::setLaunchAtLogin(bool on) {
    if (!desktop_) return false;
    desktop_->setLaunchAtLogin(on);
    // Reads the state back instead of assuming success, so true means the desktop now reports what
    // was asked for, whether on or off.
    return desktop_->launchAtLogin() == on;
}

bool UISettingCenter::isDefaultMailClient() const { return desktop_ && desktop_->isDefaultMailClient(); }

void UISettingCenter::queryDefaultMailClient(QObject* context, std::function<void(bool)> done) const {
    askDesktopRole(desktop_.get(), &DesktopRoles::queryDefaultMailClient, context, std::move(done));
}

bool UISettingCenter::setDefaultMailClient(bool on) {
    if (!desktop_) return false;
    desktop_->setDefaultMailClient(on);
    return desktop_->isDefaultMailClient() == on;
}

// Leaves the compose font, the free values of setSetting and the stored version alone;
// loadAllSetting writes the version after this call. Without a desktop the first line has no
// effect and the rest still applies.
void UISettingCenter::resetAllSetting() {
    setLaunchAtLogin(true);
    setAppIconMode(0);
    setBadgeShowMode(2);
    setBadgeCountMode(0);
    setDesktopNotificationMode(0);
    setMailShowMode(0);
    setPlayIncomingSound(true);
    setCalendarHelperEnable(true);
    setSessionListShowMode(0);
}

void UISettingCenter::write(const char* key, const QVariant& value) {
    settings_->setValue(iniKey(key), value);
    // Flushed at each change, so a setting is not lost if the program ends abruptly soon
    // afterwards.
    settings_->sync();
}

void UISettingCenter::post(const char* name) { NotificationBus::shared().post(QString::fromLatin1(name)); }

// The order matters here and in the setters below: the field and the store change before the post,
// so a listener that reads the setting at once sees the new value.
void UISettingCenter::setAppIconMode(qint64 mode) {
    appIconMode_ = mode;
    write(kAppIconMode, mode);
    post("appIconModeChanged");
}

void UISettingCenter::setBadgeShowMode(qint64 mode) {
    badgeShowMode_ = mode;
    write(kBadgeShowMode, mode);
    post("badgeShowModeChanged");
}

void UISettingCenter::setBadgeCountMode(qint64 mode) {
    badgeCountMode_ = mode;
    write(kBadgeCountMode, mode);
    post("badgeCountModeChanged");
}

void UISettingCenter::setDesktopNotificationMode(qint64 mode) {
    desktopNotificationMode_ = mode;
    write(kDesktopNotificationMode, mode);
    post("desktopNotificationModeChanged");
}

void UISettingCenter::setMailShowMode(qint64 mode) {
    mailShowMode_ = mode;
    write(kMailShowMode, mode);
    post(kMailNotificationMailShowModeChanged);
}

void UISettingCenter::setSessionListShowMode(quint64 mode) {
    sessionListShowMode_ = mode;
    write(kSessionListShowMode, mode);
    post("kMailNotificationSessionShowModeChanged");
}

// Posts nothing, so a listener on the bus does not hear of this change; the compose font setter is
// silent as well.
void UISettingCenter::setPlayIncomingSound(bool on) {
    playIncomingSound_ = on;
    write(kPlayIncomingSound, on);
}

void UISettingCenter::setCalendarHelperEnable(bool on) {
    calendarHelperEnable_ = on;
    write(kCalendarHelper, on);
    // The hook is optional and runs before the post, so its work is under way when listeners are
    // told. It is called even when the value did not change.
    if (calendarHelperHook_) calendarHelperHook_(on);
    post("kMailNotificationCalendarHelperEnableChanged");
}

void UISettingCenter::setDefaultComposeFont(const DisplayFontSetting& font) {
    defaultComposeFont_ = font;
    write(kComposeFont, font.archive());
}

QVariant UISettingCenter::settingWithKey(const QString& key) const {
    if (key.isEmpty()) return {};
    // The prefix keeps callers' keys apart from the center's own: "Version" becomes
    // "UISetting.values.Version" and cannot overwrite "UISetting.Version".
    return settings_->value(QStringLiteral("UISetting.values.") + key);
}

void UISettingCenter::setSetting(const QVariant& value, const QString& key) {
    // An empty key is ignored; otherwise the bare prefix would become an entry that settingWithKey
    // never reads.
    if (key.isEmpty()) return;
    settings_->setValue(QStringLiteral("UISetting.values.") + key, value);
    settings_->sync();
}

}  // namespace biz
