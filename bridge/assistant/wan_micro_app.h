// The Qt face of the micro apps: one proxy per core micro app and per
// user's service. Answers reach their callback on the GUI thread, once,
// and nothing reaches a receiver that is gone; a throw of the core is
// answered as WANError(-1, what, "exception") through the failure block.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "assistant/microapp/zorvel_gen/micro_app.h"
#include "bridge/foundation/error_closure.h"
#include "bridge/user/wan_user.h"

class WANMicroApp {
public:
    // The operations of the interface, in slot order.
    static const QStringList& operationNames();
    // The one proxy of the core object while it lives; null for null.
    static std::shared_ptr<WANMicroApp> fromCore(const std::shared_ptr<zorvel_gen::MicroApp>& core);
    explicit WANMicroApp(std::shared_ptr<zorvel_gen::MicroApp> core) : core_(std::move(core)) {}

    QString appId() const;
    QString appOuterId() const;
    QString iconUrl() const;
    QString appName() const;
    QString appUrl() const;
    QString appUrlName() const;
    QString appStatus() const;
    QString productsRange() const;
    QString order() const;
    bool hasWebEntry() const;
    QString webUrl() const;
    QString webIconUrl() const;
    QString javascriptUrl() const;
    bool hasAppEntry() const;
    QString mobileTerminalUrl() const;
    QString iconUrlFirst() const;
    QString iconUrlSecond() const;
    QString durvixResourceId() const;
    bool isDeleted() const;
    qint32 badge() const;

private:
    const std::shared_ptr<zorvel_gen::MicroApp> core_;
};

using WANMicroAppList = QList<std::shared_ptr<WANMicroApp>>;

class WANMicroAppsCallback {
public:
    virtual ~WANMicroAppsCallback() = default;
    // The apps in the app centre's order.
    virtual void call(const WANMicroAppList& apps) = 0;
};

class WANMicroAppsCallbackImp final : public WANMicroAppsCallback {
public:
    using Block = std::function<void(const WANMicroAppList&)>;
    static std::shared_ptr<WANMicroAppsCallbackImp> create(Block block);
    explicit WANMicroAppsCallbackImp(Block block) : block_(std::move(block)) {}
    // Runs the block; nothing without one.
    void call(const WANMicroAppList& apps) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANMicroAppService {
public:
    using TextBlock = std::function<void(const QString& text)>;

    static const QStringList& operationNames();
    static void Install();
    // The user's service proxy; null for a null user.
    static std::shared_ptr<WANMicroAppService> GetInstance(const WANUser& user);
    static std::shared_ptr<WANMicroAppService> fromCore(const std::shared_ptr<zorvel_gen::MicroAppService>& core);
    explicit WANMicroAppService(std::shared_ptr<zorvel_gen::MicroAppService> core) : core_(std::move(core)) {}

    // Null blocks and callbacks are skipped; the request still goes out.
    void GetAppToken(QObject* receiver, TextBlock success, bridge::StatusBlock failure);
    void GetAppList(QObject* receiver, std::shared_ptr<WANMicroAppsCallback> callback, bridge::StatusBlock failure);

private:
    const std::shared_ptr<zorvel_gen::MicroAppService> core_;
};
