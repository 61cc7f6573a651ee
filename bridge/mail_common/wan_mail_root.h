// The Qt faces of a user's mail root and the process's platform entry, with
// what they hand out: address entries, recipient lists, the push service and
// a user's push settings. Values over the core objects; operations call the
// core on the caller's thread; every answer (address searches answered on
// the search's own thread included) reaches the receiver on the GUI thread,
// a completion once, and nothing reaches a receiver that is gone.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "bridge/account/login_values.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/mail_common/wan_folder_item.h"
#include "bridge/mail_common/wan_signatures.h"
#include "bridge/user/wan_user.h"

namespace zorvel_gen {
class MailRoot;
class Platform;
class AddressEntry;
class Recipient;
class Recipients;
class PushService;
class PushConfiguration;
class SystemInstruction;
}  // namespace zorvel_gen

// The names of the core's mailbox notifications, as the notification relay
// passes them on (equal to the core's own names). A holder of constants:
// an instance carries nothing but its description. Class members
// (`WANNotificationConstants::PushMailReceiverd`) are the C++ form of
// prefixed global names.
class WANNotificationConstants {
public:
    static inline const QString UserInitComplete = QStringLiteral("USER_INIT_COMPLETE");
    static inline const QString UserInitFailure = QStringLiteral("USER_INIT_FAILURE");
    static inline const QString PushMailReceiverd = QStringLiteral("PushMailReceiverd");
    static inline const QString ForceFullSyncOccured = QStringLiteral("ForceFullSyncOccured");
    static inline const QString FodlerFullSync = QStringLiteral("FODLER_FULL_SYNC");
    static inline const QString FolderUnreadCountChanged = QStringLiteral("FolderUnreadCountChanged");
    static inline const QString MailboxUnreadCountChanged = QStringLiteral("MAILBOX_UNREAD_COUNT_CHANGED");
    static inline const QString BindAccountsChanged = QStringLiteral("BIND_ACCOUNTS_CHANGED");

    static WANNotificationConstants NotificationConstants() { return {}; }
    // "<WANNotificationConstants 0x…>".
    QString description() const;
};

// What `WANRecipient::type()` answers (the core's values); a holder of
// constants like `WANNotificationConstants`.
class WANRecipientType {
public:
    static constexpr qint32 None = 0;
    // A mailing list: its delivery state is refreshed through the list's
    // address.
    static constexpr qint32 MailList = 1;
    // An address outside the friend domains of the user's profile.
    static constexpr qint32 ForeignDomain = 2;
    static constexpr qint32 Normal = 3;

    static WANRecipientType RecipientType() { return {}; }
    QString description() const;
};

class WANAddressEntry {
public:
    WANAddressEntry() = default;
    explicit WANAddressEntry(std::shared_ptr<zorvel_gen::AddressEntry> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::AddressEntry>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();
    QString email() const;
    QString name() const;
    WANUser fromUser() const;

private:
    std::shared_ptr<zorvel_gen::AddressEntry> core_;
};

class WANRecipient {
public:
    WANRecipient() = default;
    explicit WANRecipient(std::shared_ptr<zorvel_gen::Recipient> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::Recipient>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    static const QStringList& operationNames();
    QString name() const;
    QString email() const;
    // The core's 32-bit values, widened with their sign.
    qint64 position() const;
    qint32 type() const;
    qint64 status() const;
    bool isValid() const;
    void Delete();

private:
    std::shared_ptr<zorvel_gen::Recipient> core_;
};

class WANRecipients {
public:
    explicit WANRecipients(std::shared_ptr<zorvel_gen::Recipients> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    qint32 count();
    WANRecipient item(qint32 index);
    // Null when the address is already on the list.
    WANRecipient Add(const QString& email, const QString& name);
    void Clear();

private:
    const std::shared_ptr<zorvel_gen::Recipients> core_;
};

class WANPushConfiguration {
public:
    explicit WANPushConfiguration(std::shared_ptr<zorvel_gen::PushConfiguration> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    bool enablePush();
    void setEnablePush(bool value);
    bool enablePushDnd();
    void setEnablePushDnd(bool value);
    qint64 dndStart();
    void setDndStart(qint64 value);
    qint64 dndDuration();
    void setDndDuration(qint64 value);
    qint32 timeZone();
    void setTimeZone(qint32 value);
    bool showBadge();
    void setShowBadge(bool value);
    void setPushFoldersChanged(bool changed);
    void Sync(QObject* receiver, bridge::StatusBlock done);

private:
    const std::shared_ptr<zorvel_gen::PushConfiguration> core_;
};

// An instruction of the service the application carries out; called on the
// GUI thread.
class WANSystemInstruction {
public:
    virtual ~WANSystemInstruction() = default;
    virtual qint32 type() = 0;
    virtual void ExecuteInstruction(const QString& address, const QString& params) = 0;
};

// An instruction of the core (the feedback service's) in the bridge's type:
// the push service registers the core object itself, so that it runs on
// "main" as the core calls it.
class WANCoreSystemInstruction final : public WANSystemInstruction {
public:
    explicit WANCoreSystemInstruction(std::shared_ptr<zorvel_gen::SystemInstruction> core) : core_(std::move(core)) {}
    qint32 type() override;
    void ExecuteInstruction(const QString& address, const QString& params) override;
    const std::shared_ptr<zorvel_gen::SystemInstruction>& core() const { return core_; }

private:
    const std::shared_ptr<zorvel_gen::SystemInstruction> core_;
};

class WANPushService {
public:
    explicit WANPushService(std::shared_ptr<zorvel_gen::PushService> core) : core_(std::move(core)) {}
    static const QStringList& operationNames();
    // The action reaches the core as its low 32 bits.
    qint32 ReceivePayload(const QString& payload, qint64 action);
    void StartPushService(const QString& address);
    void StopPushService(const QString& address);
    // Held strongly by the account's push subscription: the instruction
    // still runs when the caller has let its reference go.
    void AddSystemInstruction(const std::shared_ptr<WANSystemInstruction>& instruction);
    void BindAPNSDeviceToken(const WANUser& user, const QString& token, const QString& pelgrid,
                             const QString& rqDeviceId, QObject* receiver, bridge::StatusBlock done);
    void UnBindAPNSDeviceToken(const WANUser& user, const QString& token, const QString& pelgrid,
                               const QString& rqDeviceId, QObject* receiver, bridge::StatusBlock done);

private:
    const std::shared_ptr<zorvel_gen::PushService> core_;
};

class WANMailRoot {
public:
    // The core's address-entry callback as a closure: a class that only
    // holds and calls it adds nothing in C++.
    using EntriesBlock = std::function<void(const QString& key, const QList<WANAddressEntry>& entries)>;

    WANMailRoot() = default;
    explicit WANMailRoot(std::shared_ptr<zorvel_gen::MailRoot> core) : core_(std::move(core)) {}
    bool isNull() const { return !core_; }
    const std::shared_ptr<zorvel_gen::MailRoot>& toCore() const { return core_; }
    static const QStringList& operationNames();

    void Setup(QObject* receiver, bridge::StatusBlock done);
    void ResetData(QObject* receiver, bridge::StatusBlock done);
    void Sync(QObject* receiver, bridge::StatusBlock done);
    std::shared_ptr<WANSignatures> allSignatures();
    std::shared_ptr<WANPushConfiguration> pushSetting();
    void setMailboxName(const QString& name);
    QString mailboxName();
    qint32 unreadCount();
    qint32 unreadCountSinceLastVisited();
    void SetLocalStorePath(const QString& path);
    WANFolderItem GetFolderByEntryId(const QString& entryId);
    WANFolderItem GetFolderByIdAndType(const QString& folderId, qint32 type);
    WANFolderItem GetAnyFolderByType(qint32 type);
    QList<WANFolderItem> FoldersWithPushAbility();
    QList<WANFolderItem> FoldersWithPush(bool includeInbox);
    void Weekup();
    // Every answer of the search (one per key the search settles on).
    std::shared_ptr<WANICancel> SearchAddressEntries(const QString& keyword, const QSet<QString>& exclude,
                                                     QObject* receiver, EntriesBlock entries);
    // The quality reaches the core as its low 32 bits.
    QString GetAvatarURL(const QString& email, qint32 avatarSpec, qint64 quality);
    std::shared_ptr<WANICancel> DownloadAvatar(const QString& email, qint32 avatarSpec, qint64 quality,
                                               QObject* receiver, WANDataBlock data, bridge::StatusBlock failure);

private:
    std::shared_ptr<zorvel_gen::MailRoot> core_;
};

class WANPlatform {
public:
    explicit WANPlatform(std::shared_ptr<zorvel_gen::Platform> core) : core_(std::move(core)) {}
    // The process's platform entry; null before the mail-common kit is set up.
    static std::shared_ptr<WANPlatform> GetPlatform();
    static const QStringList& operationNames();
    WANMailRoot GetRoot(const WANUser& user);
    // The root `GetRoot` gives the cached user of that address: the shell,
    // which holds the signed-in account rather than its user, asks this way.
    WANMailRoot GetRootByEmail(const QString& email);
    QList<WANAddressEntry> AddressEntriesForSend();
    std::shared_ptr<WANPushService> pushService();

private:
    const std::shared_ptr<zorvel_gen::Platform> core_;
};

Q_DECLARE_METATYPE(WANRecipient)
