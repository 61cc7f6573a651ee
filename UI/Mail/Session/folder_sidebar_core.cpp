/*
 * Carries the sidebar's requests to the mail and folder modules, and answers its questions about
 * settings, user defaults and the time. Actions ask for their module and the first account afresh
 * on each call, so a change of account takes effect with the next request. When either is absent
 * the call returns at once: counts are zero, lists are empty, and no callback runs, neither the
 * success nor the failure one. Reads that are given an account go through `reads()` instead and do
 * not ask for the first account.
 */
#include "UI/Mail/Session/folder_sidebar_core.h"

#include <QDateTime>
#include <QtGlobal>

#include "Infrastructure/Shell/notification_bus.h"
#include "Infrastructure/Shell/ui_setting_center.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "Infrastructure/Category/nsobject_kvm_view_date.h"
#include "bridge/mail/wan_mail_module.h"
#include "bridge/mail_common/wan_folder_module.h"

namespace mailsession {

std::optional<WANAccount> FolderSidebarCore::account() { return kvm::sdkContext().firstAccount(); }

std::shared_ptr<WANMailModule> FolderSidebarCore::mailModule() { return WANMailModule::GetInstance(); }

std::shared_ptr<WANFolderModule> FolderSidebarCore::folderModule() { return WANFolderModule::GetInstance(); }

// Without a mail module the answer is false, so `setSelectedFolder` goes on to `refreshFolder`,
// which then stops at its own check.
bool FolderSidebarCore::isCrawlerRunning() {
    auto mail = mailModule();
    return mail && mail->isCrawlerRunning();
}

void FolderSidebarCore::refreshFolder(const WANFolder& folder) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    // No receiver and empty callbacks: a failed refresh is not reported to the sidebar through
    // this call.
    mail->refreshMailForFolders({folder}, *current, nullptr, [] {}, [](const WANError&) {});
}

// `favorite` is the state wanted, not a toggle; the caller inverts it. `type` says what `objectId`
// holds: 0 a folder id, 1 a tag value. Pressing the star of a starred folder arrives as type 0
// with false and ends in `removeFavoriteObject`.
void FolderSidebarCore::setFavorite(const QString& objectId, qint64 type, bool favorite) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    if (favorite) {
        mail->setFavoriteObject(*current, objectId, type, nullptr, [] {}, [](const WANError&) {});
    } else {
        mail->removeFavoriteObject(*current, objectId, type, nullptr, [] {}, [](const WANError&) {});
    }
}

// The count comes back as the return value, while `decorate` is filling in an outbox entry (type
// 7), so its cost is paid each time such an entry is decorated.
qint64 FolderSidebarCore::mailCountInFolder(const WANFolder& folder) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return 0;
    return mail->readMailCountsInFolder(folder, *current);
}

void FolderSidebarCore::createFolder(const QString& name, const WANFolder& parent, QObject* receiver, Done done,
                                     Failed failed) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    // An empty handler cannot be called, so a missing one becomes one that does nothing.
    if (!failed) failed = [](const WANError&) {};
    folders->createFolder(*current, name, 0, parent, receiver, std::move(done), std::move(failed));
}

// `ended` means finished, not succeeded: it serves as both the success and the failure callback.
void FolderSidebarCore::refreshAllFolders(QObject* receiver, Done ended) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    // With no handler there is nothing to deliver to the receiver, so it is dropped too.
    if (!ended) {
        receiver = nullptr;
        ended = [] {};
    }
    // `ended` is copied rather than moved, since both callbacks need it.
    folders->refreshAllFolders(*current, receiver, ended, [ended](const WANError&) { ended(); });
}

void FolderSidebarCore::createTag(const QString& name, QObject* receiver, Done done, Failed failed) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    if (!done && !failed) receiver = nullptr;
    mail->createTag(name, *current, receiver, done ? std::move(done) : Done([] {}),
                    failed ? std::move(failed) : Failed([](const WANError&) {}));
}

// Only a failure is handed back; success runs an empty callback, so the caller cannot wait for the
// new name here.
void FolderSidebarCore::renameFolder(const WANFolder& folder, const QString& name, QObject* receiver, Failed failed) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    folders->renameFolder(*current, folder, name, receiver, [] {}, std::move(failed));
}

void FolderSidebarCore::deleteFolder(const WANFolder& folder, QObject* receiver, Failed failed) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    folders->deleteFolder(*current, folder, receiver, [] {}, std::move(failed));
}

void FolderSidebarCore::removeTag(const QString& tagValue) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->removeTag(tagValue, *current, nullptr, [] {}, [](const WANError&) {});
}

// An empty list may also mean that there is no account or folder module.
QList<WANFolder> FolderSidebarCore::mailFolders() {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return {};
    return folders->mailFolders(*current);
}

void FolderSidebarCore::markAllReadInFolder(const WANFolder& folder) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->markAllMailInFolderAsRead(*current, folder, nullptr, [] {}, [](const WANError&) {});
}

void FolderSidebarCore::markAllReadWithTag(const QString& tagValue) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->markAllMailWithTagAsRead(*current, tagValue, nullptr, [] {}, [](const WANError&) {});
}

// These reads use only the module pointers held here and their arguments, so they work without the
// core. A null pointer gives an empty list or a default-constructed row.
QList<WANMail> FolderSidebarReads::allMailsInFolder(const WANFolder& folder, const WANAccount& account) const {
    return mail ? mail->allMailsInFolder(folder, account) : QList<WANMail>();
}

WANFolder FolderSidebarReads::readFolder(const WANAccount& account, const QString& folderId) const {
    return folders ? folders->readFolder(account, folderId) : WANFolder();
}

WANSession FolderSidebarReads::readSession(const WANAccount& account, const QString& sessionId) const {
    return mail ? mail->readSession(account, sessionId) : WANSession();
}

WANMail FolderSidebarReads::readMail(const WANAccount& account, const QString& itemId) const {
    return mail ? mail->readMailWithItemID(account, itemId) : WANMail();
}

QList<WANMail> FolderSidebarCore::allMailsInFolder(const WANFolder& folder, const WANAccount& account) {
    return reads().allMailsInFolder(folder, account);
}

// Deletes under the first account of this moment, whereas `allMailsInFolder` reads under the
// account it is given; the two match only if the caller passed that same account.
void FolderSidebarCore::deleteMails(const QList<WANMail>& mails, QObject* receiver, Done done, Failed failed) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->deleteMails(mails, *current, receiver, std::move(done), std::move(failed));
}

WANFolder FolderSidebarCore::readFolder(const WANAccount& account, const QString& folderId) {
    return reads().readFolder(account, folderId);
}

WANSession FolderSidebarCore::readSession(const WANAccount& account, const QString& sessionId) {
    return reads().readSession(account, sessionId);
}

WANMail FolderSidebarCore::readMail(const WANAccount& account, const QString& itemId) {
    return reads().readMail(account, itemId);
}

// A failed move is dropped, so `done` not arriving is the only sign of it.
void FolderSidebarCore::moveSessions(const QList<WANSession>& sessions, const WANFolder& folder, QObject* receiver,
                                     Done done) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->moveSessions(sessions, folder, *current, receiver, std::move(done), [](const WANError&) {});
}

void FolderSidebarCore::moveMails(const QList<WANMail>& mails, const WANFolder& folder) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->moveMails(mails, folder, *current, nullptr, [] {}, [](const WANError&) {});
}

void FolderSidebarCore::changeFolderOrder(const WANFolder& folder, const QString& nextFolderId,
                                          const QString& newParentId) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    folders->changeFolderOrder(*current, folder, nextFolderId, newParentId);
}

void FolderSidebarCore::updateLastVisitDate(const WANFolder& folder, qint64 seconds) {
    auto folders = folderModule();
    const auto current = account();
    if (!folders || !current) return;
    folders->updateLastVisitDate(*current, folder, seconds);
}

// Whole seconds since 1970 in UTC, the unit `updateLastVisitDate` names; a millisecond value would
// be a thousand times too large.
qint64 FolderSidebarCore::nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

void FolderSidebarCore::setFolderPush(const WANFolder& folder, bool enable, QObject* receiver, Done done) {
    auto mail = mailModule();
    const auto current = account();
    if (!mail || !current) return;
    mail->asyncSetFolderPushEnable(*current, folder, enable, receiver, std::move(done));
}

qint64 FolderSidebarCore::badgeCountMode() { return settings_ ? settings_->badgeCountMode() : 0; }

// Without settings the mode is 0, which is `kChosenFolders`, not `kNoFolder` (2).
qint64 FolderSidebarCore::desktopNotificationMode() { return settings_ ? settings_->desktopNotificationMode() : 0; }

// The collapsed state of sections is kept here: `updateGroup` writes it and `isGroupCollapsed`
// reads it back, a missing key counting as expanded.
QSettings& FolderSidebarCore::defaults() { return kvm::defaults::standardUserDefaults(); }

// Listeners learn what was chosen from `info` alone: the controller puts the folder under "folder"
// or the tag under "tag".
void FolderSidebarCore::post(const QString& name, const QVariantMap& info) { biz::NotificationBus::shared().post(name, info); }

void FolderSidebarCore::openURL(const QString& url) {
    // The program installs its router by overriding this; until then the
    // request is only logged.
    qInfo("<FolderSidebar> open %s", qUtf8Printable(url));
}

}  // namespace mailsession
