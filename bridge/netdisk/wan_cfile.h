// The Qt face of the drive: a drive or local file (`WANCFile`, one proxy per
// core file while someone holds it), the filter that opens a folder view,
// a folder view (`WANCFileListUI`) and the user's drive (`WANCFileService`).
//
// Operations call the core on the caller's thread; answers reach their
// receiver on the GUI thread only, and nothing reaches a receiver that is
// gone.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "bridge/user/wan_user.h"
#include "netdisk/zorvel_gen/cfile_list.h"

class WANCFile {
public:
    // The proxy of a core file; the same one while it lives. Null for null.
    static std::shared_ptr<WANCFile> of(const std::shared_ptr<zorvel_gen::CFile>& core);
    explicit WANCFile(std::shared_ptr<zorvel_gen::CFile> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFile>& toCore() const { return core_; }

    qint64 dataId() const { return core_->dataId(); }
    qint32 mtType() const { return core_->mtType(); }
    QString partition() const { return QString::fromStdString(core_->partition()); }
    QString fileId() const { return QString::fromStdString(core_->fileId()); }
    QString path() const { return QString::fromStdString(core_->path()); }
    QString name() const { return QString::fromStdString(core_->name()); }
    QString extension() const { return QString::fromStdString(core_->extension()); }
    qint64 size() const { return core_->size(); }
    qint32 syncStatus() const { return core_->syncStatus(); }
    qint32 syncProgress() const { return core_->syncProgress(); }
    QString localPath() const { return QString::fromStdString(core_->localPath()); }
    // 0 without an error.
    qint64 lastErrorCode() const;

private:
    std::shared_ptr<zorvel_gen::CFile> core_;
};

struct WANCFileListFilter {
    QString partition;
    QString path;
    qint32 mimeType = 0;
    QString tag;
    QString orderby;
    bool isOnlyDir = false;
    bool excludeLocal = false;
    zorvel_gen::CFileListFilter toCore() const;
};

class WANCFileListUI {
public:
    // Null without a user.
    static std::shared_ptr<WANCFileListUI> CreateFileList(const WANUser& user, const WANCFileListFilter& filter);
    static std::shared_ptr<WANCFileListUI> CreateLocalFileList(const QString& folder);
    explicit WANCFileListUI(std::shared_ptr<zorvel_gen::CFileListUI> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFileListUI>& toCore() const { return core_; }

    qint32 filesCount() const { return core_->filesCount(); }
    QList<std::shared_ptr<WANCFile>> fileList() const;
    std::shared_ptr<WANCFile> fileAtIndex(qint32 index, qint32 group) const;
    QString sortOrder() const { return QString::fromStdString(core_->sortOrder()); }
    void ChangeSortOrder(const QString& order) { core_->ChangeSortOrder(order.toStdString()); }
    void Leave() { core_->Leave(); }

private:
    std::shared_ptr<zorvel_gen::CFileListUI> core_;
};

class WANCFileService {
public:
    using PermissionBlock = std::function<void(qint64 permission)>;
    // The user's drive; null when the user has none.
    static std::shared_ptr<WANCFileService> GetInstance(const WANUser& user);
    explicit WANCFileService(std::shared_ptr<zorvel_gen::CFileService> core) : core_(std::move(core)) {}

    std::shared_ptr<WANCFile> CreateFile(const QString& partition, const QString& path, const QString& name,
                                         qint32 type);
    // The partition's permission mask to `done` on the GUI thread.
    void GetPartitionPermission(const QString& partition, QObject* receiver, PermissionBlock done);

private:
    std::shared_ptr<zorvel_gen::CFileService> core_;
};
