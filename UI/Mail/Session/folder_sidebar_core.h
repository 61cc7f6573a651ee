// What the folder sidebar and its menus ask of the rest of the program: the
// current account (the first of the account module's, looked up at each
// call), the mail and folder modules, two settings of the settings centre,
// the user defaults, the shell's notification bus and the URL router. Each
// call is a virtual of its own so that a test records it and passes it on.
// GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include "bridge/mail_common/wan_mail_root.h"
#include "bridge/records/wan_account.h"
#include "bridge/foundation/wan_error.h"
#include "bridge/records/wan_folder.h"
#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

class WANMailModule;
class WANFolderModule;

namespace biz {
class UISettingCenter;
}

namespace mailsession {

// The database reads a pool thread makes for the sidebar: it holds the
// modules it reads through, never the core, which a sign-out frees while
// such a read may still run. Made on the GUI thread (`FolderSidebarCore::
// reads`); any thread reads.
struct FolderSidebarReads {
    std::shared_ptr<WANMailModule> mail;
    std::shared_ptr<WANFolderModule> folders;

    QList<WANMail> allMailsInFolder(const WANFolder& folder, const WANAccount& account) const;
    WANFolder readFolder(const WANAccount& account, const QString& folderId) const;
    WANSession readSession(const WANAccount& account, const QString& sessionId) const;
    WANMail readMail(const WANAccount& account, const QString& itemId) const;
};

class FolderSidebarCore {
public:
    // `settings` (may be null: modes 0) is the settings centre.
    explicit FolderSidebarCore(biz::UISettingCenter* settings = nullptr) : settings_(settings) {}
    virtual ~FolderSidebarCore() = default;

    virtual std::optional<WANAccount> account();
    virtual std::shared_ptr<WANMailModule> mailModule();
    virtual std::shared_ptr<WANFolderModule> folderModule();
    // What a pool thread may read with, the modules held (GUI thread).
    FolderSidebarReads reads() { return {mailModule(), folderModule()}; }

    virtual bool isCrawlerRunning();
    // Fetches new mail of one folder; the answer is not awaited.
    virtual void refreshFolder(const WANFolder& folder);
    // Sets or removes a favourite (type 0 folder by folder id, 1 tag by
    // value); the answer is not awaited.
    virtual void setFavorite(const QString& objectId, qint64 type, bool favorite);
    virtual qint64 mailCountInFolder(const WANFolder& folder);

    // The folder and tag commands. Answers reach `receiver` on the GUI
    // thread while it lives; an answer not asked for is dropped.
    using Done = std::function<void()>;
    using Failed = std::function<void(const WANError& error)>;
    // A mail folder (type 0) under `parent` (null: top level); `failed`
    // runs when the service refuses it (null: not asked for).
    virtual void createFolder(const QString& name, const WANFolder& parent, QObject* receiver, Done done,
                              Failed failed = {});
    // `ended` runs once the refresh has ended, stored or failed (null: not
    // asked for).
    virtual void refreshAllFolders(QObject* receiver = nullptr, Done ended = {});
    // `done` runs once the service has made the tag, `failed` when it
    // refuses it (null: not asked for).
    virtual void createTag(const QString& name, QObject* receiver = nullptr, Done done = {}, Failed failed = {});
    // `failed` runs when the service refuses the new name.
    virtual void renameFolder(const WANFolder& folder, const QString& name, QObject* receiver, Failed failed);
    virtual void deleteFolder(const WANFolder& folder, QObject* receiver, Failed failed);
    virtual void removeTag(const QString& tagValue);
    virtual QList<WANFolder> mailFolders();
    virtual void markAllReadInFolder(const WANFolder& folder);
    virtual void markAllReadWithTag(const QString& tagValue);
    // Reads the database; any thread (the account is looked up by the
    // caller, on the GUI thread).
    virtual QList<WANMail> allMailsInFolder(const WANFolder& folder, const WANAccount& account);
    virtual void deleteMails(const QList<WANMail>& mails, QObject* receiver, Done done, Failed failed);

    // Drag and drop. The reads take the account from the caller and may
    // run on any thread.
    virtual WANFolder readFolder(const WANAccount& account, const QString& folderId);
    virtual WANSession readSession(const WANAccount& account, const QString& sessionId);
    virtual WANMail readMail(const WANAccount& account, const QString& itemId);
    virtual void moveSessions(const QList<WANSession>& sessions, const WANFolder& folder, QObject* receiver, Done done);
    virtual void moveMails(const QList<WANMail>& mails, const WANFolder& folder);
    virtual void changeFolderOrder(const WANFolder& folder, const QString& nextFolderId, const QString& newParentId);

    // Records a visit of the folder (seconds since 1970).
    virtual void updateLastVisitDate(const WANFolder& folder, qint64 seconds);
    virtual qint64 nowSeconds();

    // Switches a folder's push flag; `done` once the core stored it.
    virtual void setFolderPush(const WANFolder& folder, bool enable, QObject* receiver, Done done);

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
inline const QString kForceFullSync = WANNotificationConstants::ForceFullSyncOccured;
}  // namespace notification_name

}  // namespace mailsession
