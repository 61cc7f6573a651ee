#include "bridge/netdisk/wan_cfile.h"

#include "bridge/foundation/deliver.h"
#include "bridge/foundation/proxy_cache.h"
#include "netdisk/service/cfile_service_imp.h"

namespace {

bridge::ProxyCache<WANCFile, zorvel_gen::CFile>& cfileProxies() {
    static auto* const instance = new bridge::ProxyCache<WANCFile, zorvel_gen::CFile>;
    return *instance;
}

QList<std::shared_ptr<WANCFile>> cfilesOf(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) {
    QList<std::shared_ptr<WANCFile>> out;
    out.reserve(static_cast<qsizetype>(files.size()));
    for (const auto& file : files) out.push_back(WANCFile::of(file));
    return out;
}

}  // namespace

std::shared_ptr<WANCFile> WANCFile::of(const std::shared_ptr<zorvel_gen::CFile>& core) {
    return cfileProxies().get(core, [](const auto& file) { return std::make_shared<WANCFile>(file); });
}

qint64 WANCFile::lastErrorCode() const {
    auto error = core_->lastError();
    return error ? error->error_code() : 0;
}

zorvel_gen::CFileListFilter WANCFileListFilter::toCore() const {
    return {partition.toStdString(), path.toStdString(), mimeType, tag.toStdString(), orderby.toStdString(),
            isOnlyDir, excludeLocal};
}

std::shared_ptr<WANCFileListUI> WANCFileListUI::CreateFileList(const WANUser& user, const WANCFileListFilter& filter) {
    auto core = zorvel_gen::CFileListUI::CreateFileList(user.toCore(), filter.toCore());
    return core ? std::make_shared<WANCFileListUI>(std::move(core)) : nullptr;
}

std::shared_ptr<WANCFileListUI> WANCFileListUI::CreateLocalFileList(const QString& folder) {
    return std::make_shared<WANCFileListUI>(zorvel_gen::CFileListUI::CreateLocalFileList(folder.toStdString()));
}

QList<std::shared_ptr<WANCFile>> WANCFileListUI::fileList() const { return cfilesOf(core_->fileList()); }

std::shared_ptr<WANCFile> WANCFileListUI::fileAtIndex(qint32 index, qint32 group) const {
    return WANCFile::of(core_->fileAtIndex(index, group));
}

std::shared_ptr<WANCFileService> WANCFileService::GetInstance(const WANUser& user) {
    auto core = zorvel_gen::CFileService::GetInstance(user.toCore());
    return core ? std::make_shared<WANCFileService>(std::move(core)) : nullptr;
}

std::shared_ptr<WANCFile> WANCFileService::CreateFile(const QString& partition, const QString& path,
                                                      const QString& name, qint32 type) {
    return WANCFile::of(core_->CreateFile(partition.toStdString(), path.toStdString(), name.toStdString(), type));
}

void WANCFileService::GetPartitionPermission(const QString& partition, QObject* receiver, PermissionBlock done) {
    auto drive = std::dynamic_pointer_cast<wan::CFileServiceImp>(core_);
    if (!drive) return;
    bridge::Receiver guard(receiver);
    drive->GetPartitionPermission(partition.toStdString(), [guard, done](int64_t mask) {
        bridge::deliver(guard, [done, mask] {
            if (done) done(mask);
        });
    });
}
