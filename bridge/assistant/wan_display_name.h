// The Qt face of the display-name kit: `WANDisplayNameModule` (per
// account) and `WANDisplayNameService` (per user), one proxy per core
// object; `GetInstance` answers null until the SDK has set up its
// process-wide services.
//
// A lookup's answers (the one from memory, then the final one) reach the
// callback on the GUI thread, each queued, and nothing reaches a callback
// whose receiver is gone. The memory-cache answer returns at once. A throw
// of the core is logged and answered as the operation's empty value.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "assistant/displayname/zorvel_gen/display_name.h"
#include "bridge/account/login_values.h"
#include "bridge/records/wan_account.h"
#include "bridge/user/wan_user.h"

using WANDisplayNameMaps = QList<QMap<QString, QString>>;

class WANMatchDisplayNameCallback {
public:
    virtual ~WANMatchDisplayNameCallback() = default;
    virtual void call(const QString& address, const QString& displayName) = 0;
};

class WANMatchDisplayNameCallbackImp final : public WANMatchDisplayNameCallback {
public:
    using Block = std::function<void(const QString& address, const QString& displayName)>;
    static std::shared_ptr<WANMatchDisplayNameCallbackImp> create(Block block);
    explicit WANMatchDisplayNameCallbackImp(Block block) : block_(std::move(block)) {}
    // A null block ignores the call.
    void call(const QString& address, const QString& displayName) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANMatchDisplayNamesCallback {
public:
    virtual ~WANMatchDisplayNamesCallback() = default;
    virtual void call(const WANDisplayNameMaps& names) = 0;
};

class WANMatchDisplayNamesCallbackImp final : public WANMatchDisplayNamesCallback {
public:
    using Block = std::function<void(const WANDisplayNameMaps& names)>;
    static std::shared_ptr<WANMatchDisplayNamesCallbackImp> create(Block block);
    explicit WANMatchDisplayNamesCallbackImp(Block block) : block_(std::move(block)) {}
    void call(const WANDisplayNameMaps& names) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANDisplayNameModule {
public:
    static const QStringList& operationNames();
    // Where the screens take the module from: the one proxy of the one
    // core module, so the application's SDK context keeps no accessor of
    // its own for it.
    static std::shared_ptr<WANDisplayNameModule> GetInstance();
    static std::shared_ptr<WANDisplayNameModule> fromCore(const std::shared_ptr<zorvel_gen::DisplayNameModule>& core);

    explicit WANDisplayNameModule(std::shared_ptr<zorvel_gen::DisplayNameModule> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::DisplayNameModule>& toCore() const { return core_; }

    QString displayNameFromMemoryCache(const QString& address, const QString& placeholderName, qint32 matchDomain,
                                       const WANAccount& account);
    std::shared_ptr<WANICancel> matchDisplayName(const QString& address, const QString& placeholderName,
                                                 qint32 matchDomain, const WANAccount& account, QObject* receiver,
                                                 std::shared_ptr<WANMatchDisplayNameCallback> callback);
    std::shared_ptr<WANICancel> matchDisplayNames(const WANDisplayNameMaps& addresses, qint32 matchDomain,
                                                  const WANAccount& account, QObject* receiver,
                                                  std::shared_ptr<WANMatchDisplayNamesCallback> callback);
    void cancelMatchOperation(const WANAccount& account);
    void cancelAllMatchOperation();
    void setRefreshDataDuration(qint32 kind, qint64 duration, const WANAccount& account);
    void setExpired(qint32 kind, const WANAccount& account);
    void clearCache(const QStringList& addresses, qint32 matchDomain, const WANAccount& account);

private:
    const std::shared_ptr<zorvel_gen::DisplayNameModule> core_;
};

class WANDisplayNameService {
public:
    static const QStringList& operationNames();
    static void Install();
    static std::shared_ptr<WANDisplayNameService> GetInstance();
    static std::shared_ptr<WANDisplayNameService> fromCore(
        const std::shared_ptr<zorvel_gen::DisplayNameService>& core);

    explicit WANDisplayNameService(std::shared_ptr<zorvel_gen::DisplayNameService> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::DisplayNameService>& toCore() const { return core_; }

    QString displayNameFromMemoryCache(const QString& address, const QString& placeholderName, qint32 matchDomain,
                                       const WANUser& user);
    std::shared_ptr<WANICancel> matchDisplayName(const QString& address, const QString& placeholderName,
                                                 qint32 matchDomain, const WANUser& user, QObject* receiver,
                                                 std::shared_ptr<WANMatchDisplayNameCallback> callback);
    void cancelMatchOperation(const WANUser& user);
    void cancelAllMatchOperation();
    void setRefreshDataDuration(qint32 kind, qint64 duration, const WANUser& user);
    void setExpired(qint32 kind, const WANUser& user);
    void clearCache(const QStringList& addresses, qint32 matchDomain, const WANUser& user);

private:
    const std::shared_ptr<zorvel_gen::DisplayNameService> core_;
};
