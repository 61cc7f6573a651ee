// The Qt face of the system module: the version check and the adverts,
// one proxy per core object (the module, an advert, a picture); the
// version record is a value. Answers reach their callback on the GUI
// thread, queued, and nothing reaches a receiver that is gone. A throw of
// the core is logged and the operation answers nothing more.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "assistant/system/zorvel_gen/system_module.h"
#include "bridge/foundation/wan_error.h"

class WANAppVersionInfo {
public:
    WANAppVersionInfo() = default;
    static WANAppVersionInfo AppVersionInfoWithAppName(const QString& appName, const QString& appVersion,
                                                       const QString& filePath, qint32 fileSize, const QString& info,
                                                       qint64 updateStatus, const QString& originalName,
                                                       bool isFullVersionForDesktop);
    static WANAppVersionInfo fromCore(const zorvel_gen::AppVersionInfo& info);
    // "<WANAppVersionInfo 0x… appName:… appVersion:… … isFullVersionForDesktop:0|1>".
    QString description() const;

    QString appName;
    QString appVersion;
    QString filePath;
    qint32 fileSize = 0;
    QString info;
    qint64 updateStatus = 0;
    QString originalName;
    bool isFullVersionForDesktop = false;
};

class WANCheckAppVersionCallback {
public:
    virtual ~WANCheckAppVersionCallback() = default;
    virtual void call(const WANAppVersionInfo& info) = 0;
};

class WANCheckAppVersionCallbackImp final : public WANCheckAppVersionCallback {
public:
    using Block = std::function<void(const WANAppVersionInfo&)>;
    static std::shared_ptr<WANCheckAppVersionCallbackImp> create(Block block);
    explicit WANCheckAppVersionCallbackImp(Block block) : block_(std::move(block)) {}
    void call(const WANAppVersionInfo& info) override;
    const Block& block() const { return block_; }
    void setBlock(Block block) { block_ = std::move(block); }

private:
    Block block_;
};

class WANADImage {
public:
    static std::shared_ptr<WANADImage> fromCore(const std::shared_ptr<zorvel_gen::ADImage>& core);
    explicit WANADImage(std::shared_ptr<zorvel_gen::ADImage> core) : core_(std::move(core)) {}
    QString imageUrl() const;
    QString redirectParams() const;
    QString redirectType() const;
    bool canSkip() const;

private:
    const std::shared_ptr<zorvel_gen::ADImage> core_;
};

class WANADData {
public:
    static std::shared_ptr<WANADData> fromCore(const std::shared_ptr<zorvel_gen::ADData>& core);
    explicit WANADData(std::shared_ptr<zorvel_gen::ADData> core) : core_(std::move(core)) {}
    QString anchorName() const;
    QString version() const;
    qint64 stayTime() const;
    // Empty, never null, for an advert without pictures.
    QList<std::shared_ptr<WANADImage>> images() const;

private:
    const std::shared_ptr<zorvel_gen::ADData> core_;
};

class WANADDataCallback {
public:
    virtual ~WANADDataCallback() = default;
    // Null after a failure or when there is no advert.
    virtual void call(const std::shared_ptr<WANADData>& data) = 0;
};

class WANSystemModule {
public:
    using FailureBlock = std::function<void(const WANError&)>;

    static const QStringList& operationNames();
    static std::shared_ptr<WANSystemModule> GetInstance();
    static std::shared_ptr<WANSystemModule> fromCore(const std::shared_ptr<zorvel_gen::SystemModule>& core);

    explicit WANSystemModule(std::shared_ptr<zorvel_gen::SystemModule> core) : core_(std::move(core)) {}

    void CheckAppVersion(const QString& masterAccount, QObject* receiver,
                         std::shared_ptr<WANCheckAppVersionCallback> completion, FailureBlock failure);
    void GetAdvertisementWithAnchors(qint64 position, qint32 width, qint32 height, const QString& accountEmail,
                                     QObject* receiver, std::shared_ptr<WANADDataCallback> callback);

private:
    const std::shared_ptr<zorvel_gen::SystemModule> core_;
};
