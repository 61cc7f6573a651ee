// `WANUser`: the Qt face of a signed-in user (the core's view of one
// account with its profile), a value over the core user: copies share it,
// two values of the same core user compare equal, and a default-made one is
// null. Rows of the live user list reach the screens as `WANUser` (class
// name "User"). `WANUserProfile` is the user's profile, `WANSessionObserver`
// the user in its role of session observer, `WANSystemParam` the machine's
// figures the application reports. Operations call the core on the
// caller's thread; a throw gives the empty value (logged). The core's
// one-text callback crosses as a closure wherever a bridge takes one: a
// class that only holds and calls that closure adds nothing in C++.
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

#include "bridge/runtime/wan_local_cache.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace zorvel_gen {
class User;
class UserProfile;
class SessionObserver;
}  // namespace zorvel_gen

class WANUserProfile;
class WANSessionObserver;

class WANUser {
public:
    WANUser() = default;
    explicit WANUser(std::shared_ptr<zorvel_gen::User> core) : core_(std::move(core)) {}
    static WANUser fromCoreOpt(const std::shared_ptr<zorvel_gen::User>& core) { return WANUser(core); }
    const std::shared_ptr<zorvel_gen::User>& toCore() const { return core_; }
    bool isNull() const { return !core_; }
    bool operator==(const WANUser& other) const { return core_ == other.core_; }

    // The operations of the interface, in slot order.
    static const QStringList& operationNames();

    QString userId() const;
    QString email() const;
    QString name() const;
    bool isRetrieval() const;
    bool isMirror() const;
    qint32 type() const;
    qint32 protocolType() const;
    qint32 status() const;
    std::shared_ptr<WANSessionObserver> observer() const;
    // The file cache of that name under the account (made when missing);
    // null for a null user.
    std::shared_ptr<WANLocalCache> localCache(const QString& name) const;
    QList<std::shared_ptr<WANLocalCache>> allLocalCaches() const;
    std::shared_ptr<WANUserProfile> profile() const;

    static QList<WANUser> fromCore(const std::vector<std::shared_ptr<zorvel_gen::User>>& users);
    // Registers the class name "User" of the list models.
    static void registerListClass();

private:
    std::shared_ptr<zorvel_gen::User> core_;
};

class WANUserProfile {
public:
    explicit WANUserProfile(std::shared_ptr<zorvel_gen::UserProfile> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANUserProfile> fromCoreOpt(const std::shared_ptr<zorvel_gen::UserProfile>& core);
    static const QStringList& operationNames();

    QStringList aliases();
    QString avatarId();
    QString defaultName();
    QString nickName();
    void setNickName(const QString& name);
    bool faceCertifyEnabled();
    QStringList popAccounts();
    QStringList smtpAccounts();
    qint64 attachmentLimitSize();
    qint32 recipientLimitCount();
    bool loadFaceCertify();
    QSet<QString> friendDomains();
    bool CheckEmailInFriendDomain(const QString& email);
    bool IncludeEmail(const QString& email);
    // Answers once on the GUI thread: code 0 and empty texts on success.
    void UploadAvatar(const QByteArray& image, float size, QObject* receiver,
                      std::function<void(qint64 code, const QString& message, const QString& domain)> done);
    QString departmentID();

private:
    const std::shared_ptr<zorvel_gen::UserProfile> core_;
};

class WANSessionObserver {
public:
    explicit WANSessionObserver(std::shared_ptr<zorvel_gen::SessionObserver> core) : core_(std::move(core)) {}
    static std::shared_ptr<WANSessionObserver> fromCoreOpt(const std::shared_ptr<zorvel_gen::SessionObserver>& core);
    void OnRrefresh(const QString& accessToken, const QString& refreshToken);

private:
    const std::shared_ptr<zorvel_gen::SessionObserver> core_;
};

struct WANSystemParam {
    qint64 freeDiskSize = 0;
    qint64 memorySize = 0;
    qint32 cpuCores = 0;

    static WANSystemParam SystemParamWithFreeDiskSize(qint64 freeDiskSize, qint64 memorySize, qint32 cpuCores);
    zorvel_gen::SystemParam toCore() const { return {freeDiskSize, memorySize, cpuCores}; }
    static WANSystemParam fromCore(const zorvel_gen::SystemParam& p) { return {p.freeDiskSize, p.memorySize, p.cpuCores}; }
    // "<WANSystemParam 0x… freeDiskSize:… memorySize:… cpuCores:…>".
    QString description() const;
    bool operator==(const WANSystemParam&) const = default;
};

// Field-less holders: the values of a user's `status` and `type` are the
// account row's retrieval status and account type. `description()` names
// the class and the object's address.
class WANUserStatus {
public:
    static WANUserStatus UserStatus() { return {}; }
    QString description() const;
};

class WANUserType {
public:
    static WANUserType UserType() { return {}; }
    QString description() const;
};

Q_DECLARE_METATYPE(WANUser)
