// What the folder sidebar and its menus ask of the rest of the program: the
// current account (the first of the account module's, looked up at each
// call), the mail and folder modules, two settings of the settings centre,
// the user defaults, the shell's notification bus and the URL router. Each
// call is a virtual of its own so that a test records it and passes it on.
// GUI thread.
#pragma once

#include <QSettings>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "bridge/records/wan_account.h"
#include "bridge/records/wan_folder.h"

class WANMailModule;
class WANFolderModule;

namespace biz {
class UISettingCenter;
}

namespace mailsession {

class FolderSidebarCore {
public:
    // `settings` (may be null: modes 0) is the settings centre.
    explicit FolderSidebarCore(biz::UISettingCenter* settings = nullptr) : settings_(settings) {}
    virtual ~FolderSidebarCore() = default;

    virtual std::optional<WANAccount> account();
    virtual std::shared_ptr<WANMailModule> mailModule();
    virtual std::shared_ptr<WANFolderModule> folderModule();

    virtual bool isCrawlerRunning();
    // Fetches new mail of one folder; the answer is not awaited.
    virtual void refreshFolder(const WANFolder& folder);
    // Sets or removes a favourite (type 0 folder by folder id, 1 tag by
    // value); the answer is not awaited.
    virtual void setFavorite(const QString& objectId, qint64 type, bool favorite);
    virtual qint64 mailCountInFolder(const WANFolder& folder);

    virtual qint64 badgeCountMode();
    virtual qint64 desktopNotificationMode();
    virtual QSettings& defaults();
    // Posts a named notification on the shell's bus.
    virtual void post(const QString& name, const QVariantMap& info = {});
    // Asks the URL router to open an application address.
    virtual void openURL(const QString& url);

private:
    biz::UISettingCenter* settings_;
};

// The names the mail screens post and observe.
namespace notification_name {
inline const QString kFolderSelected = QStringLiteral("kFolderSelected");
inline const QString kTagSelected = QStringLiteral("kMailNotificationTagSelected");
inline const QString kSessionListEmpty = QStringLiteral("kMailNotificationSessionListEmpty");
inline const QString kSessionMoved = QStringLiteral("kMailNotificationSessionMoved");
inline const QString kForceFullSync = QStringLiteral("ForceFullSyncOccured");
}  // namespace notification_name

}  // namespace mailsession
