#include "bridge/assistant/wan_system_module.h"

#include "bridge/foundation/border.h"
#include "bridge/foundation/deliver.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "src/skeleton/sdk/cb_wrapper.h"

namespace {

template <class Proxy, class Core>
bridge::ProxyCache<Proxy, Core>& systemProxies() {
    static auto* const instance = new bridge::ProxyCache<Proxy, Core>;
    return *instance;
}

using CoreVersionAnswer =
    wan::_cbwrapper<zorvel_gen::CheckAppVersionCallback, void, const zorvel_gen::AppVersionInfo&>;
using CoreAdvertAnswer =
    wan::_cbwrapper<zorvel_gen::ADDataCallback, void, const std::shared_ptr<zorvel_gen::ADData>&>;

}  // namespace

WANAppVersionInfo WANAppVersionInfo::fromCore(const zorvel_gen::AppVersionInfo& core) {
    WANAppVersionInfo info;
    info.appName = bridge::toQString(core.appName);
    info.appVersion = bridge::toQString(core.appVersion);
    info.filePath = bridge::toQString(core.filePath);
    info.fileSize = core.fileSize;
    info.info = bridge::toQString(core.info);
    info.updateStatus = core.updateStatus;
    info.originalName = bridge::toQString(core.originalName);
    info.isFullVersionForDesktop = core.isFullVersionForDesktop;
    return info;
}

std::shared_ptr<WANCheckAppVersionCallbackImp> WANCheckAppVersionCallbackImp::create(Block block) {
    return std::make_shared<WANCheckAppVersionCallbackImp>(std::move(block));
}

void WANCheckAppVersionCallbackImp::call(const WANAppVersionInfo& info) {
    if (block_) block_(info);
}

std::shared_ptr<WANADImage> WANADImage::fromCore(const std::shared_ptr<zorvel_gen::ADImage>& core) {
    if (!core) return nullptr;
    return systemProxies<WANADImage, zorvel_gen::ADImage>().get(
        core, [](const std::shared_ptr<zorvel_gen::ADImage>& c) { return std::make_shared<WANADImage>(c); });
}

QString WANADImage::imageUrl() const {
    return bridge::toQString(bridge::guarded("imageUrl", [&] { return core_->imageUrl(); }));
}
QString WANADImage::redirectParams() const {
    return bridge::toQString(bridge::guarded("redirectParams", [&] { return core_->redirectParams(); }));
}
QString WANADImage::redirectType() const {
    return bridge::toQString(bridge::guarded("redirectType", [&] { return core_->redirectType(); }));
}
bool WANADImage::canSkip() const {
    return bridge::guarded("canSkip", [&] { return core_->canSkip(); });
}

std::shared_ptr<WANADData> WANADData::fromCore(const std::shared_ptr<zorvel_gen::ADData>& core) {
    if (!core) return nullptr;
    return systemProxies<WANADData, zorvel_gen::ADData>().get(
        core, [](const std::shared_ptr<zorvel_gen::ADData>& c) { return std::make_shared<WANADData>(c); });
}

QString WANADData::anchorName() const {
    return bridge::toQString(bridge::guarded("anchorName", [&] { return core_->anchorName(); }));
}
QString WANADData::version() const {
    return bridge::toQString(bridge::guarded("version", [&] { return core_->version(); }));
}
qint64 WANADData::stayTime() const {
    return bridge::guarded("stayTime", [&] { return core_->stayTime(); });
}
QList<std::shared_ptr<WANADImage>> WANADData::images() const {
    QList<std::shared_ptr<WANADImage>> out;
    for (const auto& image : bridge::guarded("images", [&] { return core_->images(); })) {
        out.push_back(WANADImage::fromCore(image));
    }
    return out;
}

std::shared_ptr<WANSystemModule> WANSystemModule::GetInstance() {
    return fromCore(bridge::guarded("GetInstance", [] { return zorvel_gen::SystemModule::GetInstance(); }));
}

std::shared_ptr<WANSystemModule> WANSystemModule::fromCore(const std::shared_ptr<zorvel_gen::SystemModule>& core) {
    if (!core) return nullptr;
    return systemProxies<WANSystemModule, zorvel_gen::SystemModule>().get(
        core, [](const std::shared_ptr<zorvel_gen::SystemModule>& c) { return std::make_shared<WANSystemModule>(c); });
}

void WANSystemModule::CheckAppVersion(const QString& masterAccount, QObject* receiver,
                                      std::shared_ptr<WANCheckAppVersionCallback> completion, FailureBlock failure) {
    bridge::Receiver guard(receiver);
    std::shared_ptr<zorvel_gen::CheckAppVersionCallback> coreCallback;
    if (completion) {
        coreCallback = std::make_shared<CoreVersionAnswer>([guard, completion](const zorvel_gen::AppVersionInfo& info) {
            bridge::deliver(guard, [completion, info = WANAppVersionInfo::fromCore(info)] { completion->call(info); });
        });
    }
    zorvel_gen::SystemModule::ErrorFunction coreFailure = [guard, failure](const std::shared_ptr<zorvel_gen::Error>& e) {
        if (!failure) return;
        bridge::deliver(guard, [failure, error = WANError::fromCore(e)] { failure(error); });
    };
    bridge::guardedVoid("CheckAppVersion", [&] {
        core_->CheckAppVersion(bridge::toStd(masterAccount), coreCallback, coreFailure);
    });
}

void WANSystemModule::GetAdvertisementWithAnchors(qint64 position, qint32 width, qint32 height,
                                                  const QString& accountEmail, QObject* receiver,
                                                  std::shared_ptr<WANADDataCallback> callback) {
    bridge::Receiver guard(receiver);
    std::shared_ptr<zorvel_gen::ADDataCallback> coreCallback;
    if (callback) {
        coreCallback = std::make_shared<CoreAdvertAnswer>([guard, callback](const std::shared_ptr<zorvel_gen::ADData>& d) {
            bridge::deliver(guard, [callback, data = WANADData::fromCore(d)] { callback->call(data); });
        });
    }
    bridge::guardedVoid("GetAdvertisementWithAnchors", [&] {
        core_->GetAdvertisementWithAnchors(static_cast<zorvel_gen::ADPosition>(position), width, height,
                                           bridge::toStd(accountEmail), coreCallback);
    });
}
