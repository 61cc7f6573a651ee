// The Qt face of the drive: a drive or local file (`WANCFile`), its image
// preview (`WANPhotoPreview`), a partition's figures (`WANCPartition`), the
// filter that opens a folder view, a folder view (`WANCFileListUI`), the
// search screen (`WANCFileSearchResultUI`), the user's drive
// (`WANCFileService`), the screens' interfaces the core reports to and the
// drive's constants. One proxy per core object while someone holds it.
//
// Operations call the core on the caller's thread (the GUI thread, where
// the drive's "main" runs). Answers reach their receiver on the GUI thread
// only and never after the receiver is gone: an answer the core gives on
// the GUI thread is given at once, inside the call (so the permission of
// the personal partition is known when `GetPartitionPermission` returns);
// one given elsewhere is queued to the GUI thread. A throw of the core
// gives a synchronous operation's empty value and is logged.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

#include "bridge/foundation/wan_error.h"
#include "bridge/user/wan_user.h"
#include "netdisk/zorvel_gen/cfile_list.h"
#include "netdisk/zorvel_gen/cfile_search.h"

class WANICancel;

namespace zorvel_gen {
class PhotoPreview;
}  // namespace zorvel_gen

namespace wan {
class CPartition;
}  // namespace wan

class WANCFile;
using WANCFileList = QList<std::shared_ptr<WANCFile>>;

// The drive's process-wide texts. Holders of constants, not objects: there
// is nothing to make of one, so they have no maker; `description` gives the
// text such a holder shows ("<WANCFileConstDefine 0x…>").
struct WANCFileConstDefine {
    // The folder of the items others share with the user.
    static constexpr const char* kFromShareFolder = "/#user/fromshare";
    static constexpr const char* kTen = "10";
    static QString description(const void* self);
};

// The drive's error codes: 0 and 1000 to 1043, ascending.
struct WANCFileErrorCode {
    static constexpr qint32 kNone = 0;
    static constexpr qint32 kFirst = 1000;
    static constexpr qint32 kLast = 1043;
    static constexpr std::array<qint32, 45> kAll = [] {
        std::array<qint32, 45> codes{};
        for (qint32 i = 1; i < 45; ++i) codes[static_cast<size_t>(i)] = kFirst + i - 1;
        return codes;
    }();
    static QString description(const void* self);
};

class WANCPartition {
public:
    static std::shared_ptr<WANCPartition> of(const std::shared_ptr<wan::CPartition>& core);
    explicit WANCPartition(std::shared_ptr<wan::CPartition> core) : core_(std::move(core)) {}
    const std::shared_ptr<wan::CPartition>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString partition() const;
    qint64 capacity() const;
    qint64 usage() const;

private:
    std::shared_ptr<wan::CPartition> core_;
};

class WANPhotoPreview {
public:
    using DataBlock = std::function<void(const QByteArray& bytes, const QString& mime)>;
    static std::shared_ptr<WANPhotoPreview> of(const std::shared_ptr<zorvel_gen::PhotoPreview>& core);
    explicit WANPhotoPreview(std::shared_ptr<zorvel_gen::PhotoPreview> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::PhotoPreview>& toCore() const { return core_; }
    static const QStringList& operationNames();

    QString thumbnailUrl(qint32 width, qint32 height) const;
    QString downloadUrl() const;
    // Fetches nothing: `done` is never called, and the handle is the core's,
    // null.
    std::shared_ptr<WANICancel> Download(QObject* receiver, DataBlock done) const;
    // Null once the file is gone.
    std::shared_ptr<WANCFile> sourceFile() const;

private:
    std::shared_ptr<zorvel_gen::PhotoPreview> core_;
};

class WANCFile {
public:
    using StatusBlock = std::function<void(qint64 code, const QString& message, const QString& domain)>;
    // The file as it is now; `finished` once its transfer has ended.
    using UpdateBlock = std::function<void(const std::shared_ptr<WANCFile>& file, bool finished)>;
    using DataBlock = std::function<void(const QByteArray& bytes, const QString& mime)>;
    using StringBlock = std::function<void(const QString& text)>;

    // The proxy of a core file; the same one while it lives. Null for null.
    static std::shared_ptr<WANCFile> of(const std::shared_ptr<zorvel_gen::CFile>& core);
    static WANCFileList listOf(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files);
    static std::vector<std::shared_ptr<zorvel_gen::CFile>> coresOf(const WANCFileList& files);
    explicit WANCFile(std::shared_ptr<zorvel_gen::CFile> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFile>& toCore() const { return core_; }
    static const QStringList& operationNames();

    qint64 dataId() const;
    // The core's 32-bit kinds (file type, access, transfer state) read
    // widened with their sign, as every kind crosses.
    qint64 mtType() const;
    QString partition() const;
    QString fileId() const;
    QString fileInfo() const;
    QString path() const;
    QString name() const;
    QString extension() const;
    qint64 size() const;
    bool isDir() const;
    qint32 fileCount() const;
    qint64 createTime() const;
    qint64 modidyTime() const;
    // 1 for a drive file, 2 for a local one.
    qint64 accessType() const;
    qint64 syncStatus() const;
    QString author() const;
    QString authorAlias() const;
    qint32 syncProgress() const;
    QString localPath() const;
    // Invalid without an error.
    WANError lastError() const;
    // 0 without an error.
    qint64 lastErrorCode() const;
    QStringList shareList() const;
    std::shared_ptr<WANPhotoPreview> previewItem() const;
    // The operations answering a WANICancel give the handle of the work the
    // file queued: a cancel before it ran ends it with 213, answered once.
    // A transfer and a rename are the drive service's work, started inside
    // the call, and have none (null); a transfer stops with `Pause`.
    // Each step of the transfer reaches `update` while `receiver` lives.
    std::shared_ptr<WANICancel> Sync(QObject* receiver, UpdateBlock update);
    void Pause();
    // `done` answers once.
    std::shared_ptr<WANICancel> Rename(const QString& name, QObject* receiver, StatusBlock done);
    qint32 Write(const QByteArray& bytes);
    qint32 Read(QObject* receiver, DataBlock done);
    qint32 AssignLocalFile(const QString& path);
    void AssignAsset(const std::shared_ptr<zorvel_gen::Asset>& asset);
    // Null when answered at once (a file not on the service, a local file).
    std::shared_ptr<WANICancel> AppendSharedTo(const QStringList& users, QObject* receiver, StatusBlock done);
    std::shared_ptr<WANICancel> CancelSharedTo(const QStringList& users, QObject* receiver, StatusBlock done);
    bool isSupportDocPreview() const;
    // Either `done` or `failed`, once.
    std::shared_ptr<WANICancel> GetDocPreviewURL(QObject* receiver, StringBlock done, StatusBlock failed);

private:
    std::shared_ptr<zorvel_gen::CFile> core_;
};

struct WANCFileListFilter {
    QString partition;
    QString path;
    // The core's 32-bit file type, widened with its sign; its low 32 bits
    // reach the core.
    qint64 mimeType = 0;
    QString tag;
    QString orderby;
    bool isOnlyDir = false;
    bool excludeLocal = false;

    static WANCFileListFilter CFileListFilterWithPartition(const QString& partition, const QString& path,
                                                           qint64 mimeType, const QString& tag,
                                                           const QString& orderby, bool isOnlyDir, bool excludeLocal);
    static WANCFileListFilter fromCore(const zorvel_gen::CFileListFilter& filter);
    zorvel_gen::CFileListFilter toCore() const;
    // "<WANCFileListFilter 0x… partition:… path:… mimeType:N tag:… orderby:…
    // isOnlyDir:0|1 excludeLocal:0|1>".
    QString description() const;
};

// What a folder-view screen implements. Called on the GUI thread.
class WANCFileListInterface {
public:
    virtual ~WANCFileListInterface() = default;
    virtual void onListUpdate() = 0;
    virtual void onListItemUpdate(qint32 index, qint32 group) = 0;
    virtual void onPartitionInfoUpdate() = 0;
    virtual void onSelectionUpdate(qint32 selectedCount, qint32 errCode) = 0;
    virtual void onLoadingFinished(bool loadMore, qint64 errCode, const QString& errMsg, const QString& errDomain) = 0;
    virtual void onPermissionLoad() = 0;
    virtual void onActionFailure(const QString& message, qint64 errCode, const QString& errDomain) = 0;
    virtual void onBatchActionFailure(const WANCFileList& files) = 0;
    virtual void onActionSuccess(const QString& action, const WANCFileList& files) = 0;
    virtual void onListDataExpired() = 0;
};

// What a search screen implements. Called on the GUI thread.
class WANCFileSearchResultInterface {
public:
    virtual ~WANCFileSearchResultInterface() = default;
    virtual void onResultsUpdate() = 0;
    virtual void onLoadHistory() = 0;
    virtual void onResultItemUpdate(qint32 index) = 0;
    virtual void onSelectionUpdate(qint32 selectedCount, qint32 errCode) = 0;
};

class WANCFileListUI {
public:
    // Null without a user.
    static std::shared_ptr<WANCFileListUI> CreateFileList(const WANUser& user, const WANCFileListFilter& filter);
    static std::shared_ptr<WANCFileListUI> CreateLocalFileList(const QString& folder);
    static std::shared_ptr<WANCFileListUI> of(const std::shared_ptr<zorvel_gen::CFileListUI>& core);
    explicit WANCFileListUI(std::shared_ptr<zorvel_gen::CFileListUI> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFileListUI>& toCore() const { return core_; }
    static const QStringList& operationNames();

    WANUser user() const;
    std::shared_ptr<WANCPartition> partitionInfo() const;
    qint32 filesCount() const;
    qint32 groupCount() const;
    qint32 groupRowCount(qint32 group) const;
    qint64 permission() const;
    bool isLoadingMore() const;
    bool isRefreshing() const;
    bool hasMore() const;
    QString sortOrder() const;
    std::shared_ptr<WANCFile> folder() const;
    std::shared_ptr<WANCFile> fileAtIndex(qint32 index, qint32 group) const;
    bool fileSelectedAtIndex(qint32 index, qint32 group) const;
    WANCFileList fileList() const;
    WANCFileList selectedFileList() const;
    qint32 selectedFileCount() const;
    QList<std::shared_ptr<WANPhotoPreview>> previewItems() const;
    // The view holds the screen until `Leave` (null detaches it); the same
    // screen given to two views reaches the core as one object.
    void AddInterface(const std::shared_ptr<WANCFileListInterface>& screen);
    void Refresh();
    void LoadMore();
    void Leave();
    void ChangeSortOrder(const QString& order);
    void AddFiles(const WANCFileList& files);
    void AddFilesFromAsset(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets);
    void MakeDir(const QString& name);
    bool isEditing() const;
    void BeginEdit();
    void EndEdit();
    void SetSelectConfig(qint32 maxCount, qint64 maxSize, qint64 fileSize);
    void ToggleAllSelect();
    void ToggleSelectIndex(qint32 index, qint32 group);
    void ClearSelects();
    void MoveSelected(const QString& destPath, const QString& destPartition);
    void CopySelected(const QString& destPath, const QString& destPartition);
    void DeleteSelected();

private:
    std::shared_ptr<zorvel_gen::CFileListUI> core_;
};

class WANCFileSearchResultUI {
public:
    static std::shared_ptr<WANCFileSearchResultUI> CreateInstance(const WANUser& user);
    static std::shared_ptr<WANCFileSearchResultUI> of(const std::shared_ptr<zorvel_gen::CFileSearchResultUI>& core);
    explicit WANCFileSearchResultUI(std::shared_ptr<zorvel_gen::CFileSearchResultUI> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFileSearchResultUI>& toCore() const { return core_; }
    static const QStringList& operationNames();

    qint32 filesCount() const;
    WANCFileList fileList() const;
    bool isSelected(qint32 index) const;
    QStringList searchHistory() const;
    bool isLoading() const;
    bool hasMore() const;
    void SearchByKeyword(const QString& keyword, const QStringList& partitions);
    void CancelSearch();
    void LoadMore();
    void ClearHistory();
    void ToggleSelect(qint32 index);
    void AddInterface(const std::shared_ptr<WANCFileSearchResultInterface>& screen);
    void Leave();

private:
    std::shared_ptr<zorvel_gen::CFileSearchResultUI> core_;
};

class WANCFileService {
public:
    using PermissionBlock = std::function<void(qint64 permission)>;
    using PartitionBlock = std::function<void(const std::shared_ptr<WANCPartition>& partition)>;
    // Files, error code (0 on success), message, domain.
    using ResultsBlock =
        std::function<void(const WANCFileList& files, qint64 code, const QString& message, const QString& domain)>;
    using UpdateBlock = WANCFile::UpdateBlock;

    // Registers the drive's service factory; the first registration stays.
    static void Install();
    // The user's drive; null when the user has none.
    static std::shared_ptr<WANCFileService> GetInstance(const WANUser& user);
    static std::shared_ptr<WANCFileService> of(const std::shared_ptr<zorvel_gen::CFileService>& core);
    explicit WANCFileService(std::shared_ptr<zorvel_gen::CFileService> core) : core_(std::move(core)) {}
    const std::shared_ptr<zorvel_gen::CFileService>& toCore() const { return core_; }
    static const QStringList& operationNames();

    // The operations answering a WANICancel give the handle of the work
    // they queued (null when they answered at once): a cancel before it ran
    // ends it with 213, answered once.
    // `done` gets null when the figures could not be had: the operation is
    // answered once either way, so that a caller waiting for it is not left
    // waiting.
    std::shared_ptr<WANICancel> GetPartitionInfo(const QString& partition, QObject* receiver, PartitionBlock done);
    // The partition's permission mask; for the personal partition ("") at
    // once, inside the call.
    std::shared_ptr<WANICancel> GetPartitionPermission(const QString& partition, QObject* receiver,
                                                       PermissionBlock done);
    void SetPermissionCacheExpiredTime(qint64 seconds);
    QString localStorePath() const;
    bool preserveDir() const;
    void SetLocalStorePath(const QString& path, bool preserveDir);
    void EnableAutoRename(bool enabled);
    std::shared_ptr<WANICancel> QueryDownloadedFiles(QObject* receiver, ResultsBlock done);
    // `type` is the core's 32-bit file type, taken widened as every kind
    // crosses; its low 32 bits reach the core.
    std::shared_ptr<WANCFile> CreateFile(const QString& partition, const QString& path, const QString& name,
                                         qint64 type);
    std::shared_ptr<WANCFile> CreateDir(const QString& partition, const QString& path, const QString& name,
                                        qint64 type);
    std::shared_ptr<WANICancel> ListFilesInPath(const QString& path, const QString& partition, qint64 type,
                                                bool loadMore, QObject* receiver, ResultsBlock done);
    std::shared_ptr<WANICancel> QueryFilesInTag(const QString& tag, const QString& partition, qint64 type,
                                                qint32 offset, QObject* receiver, ResultsBlock done);
    // `condition` is a WHERE clause of the drive's table without parameters.
    void QueryFiles(const QString& condition, QObject* receiver, ResultsBlock done);
    // Each file starts its own transfer, so there is no one handle: null.
    std::shared_ptr<WANICancel> SyncFiles(const WANCFileList& files, QObject* receiver, UpdateBlock update);
    qint32 UploadingFilesCount() const;
    // The handle of the transfer: a cancel stops it, and `update` hears its end.
    std::shared_ptr<WANICancel> UploadTempFileWithAsset(const QString& appOuterId, const QString& mt,
                                                        const QString& filename,
                                                        const std::shared_ptr<zorvel_gen::Asset>& asset,
                                                        QObject* receiver, UpdateBlock update);
    std::shared_ptr<WANICancel> UploadTempFileWithPath(const QString& appOuterId, const QString& mt,
                                                       const QString& filename, const QString& path,
                                                       QObject* receiver, UpdateBlock update);
    std::shared_ptr<WANICancel> DownloadTempFile(const QString& itemId, const QString& mt, const QString& appOuterId,
                                                 const QString& dstPath, QObject* receiver, UpdateBlock update);
    QString DownloadUrlForTempFile(const QString& itemId, const QString& mt, const QString& appOuterId) const;
    QString AuthorizedDownloadURL(const QString& address) const;
    void PauseSyncFiles(const WANCFileList& files);
    void MarkFilesUploadComplete(const WANCFileList& files);
    // Files of the drive only: others are left out.
    std::shared_ptr<WANICancel> DeleteFiles(const WANCFileList& files, QObject* receiver, ResultsBlock done);
    std::shared_ptr<WANICancel> MoveFiles(const WANCFileList& files, const QString& destPath,
                                          const QString& destPartition, QObject* receiver, ResultsBlock done);
    std::shared_ptr<WANICancel> CopyFiles(const WANCFileList& files, const QString& destPath,
                                          const QString& destPartition, QObject* receiver, ResultsBlock done);
    std::shared_ptr<WANICancel> SearchFiles(const QString& partition, const QString& keyword, qint32 offset,
                                            qint32 pageSize, QObject* receiver, ResultsBlock done);

    // Beyond the drive's own operations, after them: the attachment list's
    // one way to save a received big attachment (its attachment id, name
    // and size) into `dstPath`, resumed from a partial a stopped program
    // left; `update` hears its progress and end. False when it could not
    // start.
    bool DownloadBigAttachment(const QString& attachId, const QString& name, qint64 size, const QString& dstPath,
                               QObject* receiver, UpdateBlock update);

private:
    std::shared_ptr<zorvel_gen::CFileService> core_;
};
