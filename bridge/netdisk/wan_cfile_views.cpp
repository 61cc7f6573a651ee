// The folder views, the search screen and the user's drive through the
// bridge, with the core-side objects through which the presenters reach
// the screens.
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "bridge/account/login_values.h"
#include "bridge/foundation/guard.h"
#include "bridge/foundation/proxy_cache.h"
#include "bridge/netdisk/wan_cfile.h"
#include "bridge/netdisk/wan_cfile_answer.h"
#include "bridge/netdisk/wan_cfile_service_support.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/service/cfile_service_imp.h"
#include "netdisk/task/partition_tasks.h"
#include "netdisk/zorvel_gen/photo_preview.h"
#include "open_file.h"

using bridge::guarded;
using bridge::guardedVoid;
using bridge::drive::answer;
using bridge::drive::Once;

namespace {

// Runs on the GUI thread: at once there, queued from elsewhere. The screens
// are held by their core-side objects, so nothing is dropped on the way.
template <class Work>
void onGui(Work&& work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    if (QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::forward<Work>(work), Qt::QueuedConnection);
}

class ListScreen final : public zorvel_gen::CFileListInterface {
public:
    explicit ListScreen(std::shared_ptr<WANCFileListInterface> screen) : screen_(std::move(screen)) {}
    void onListUpdate() override {
        onGui([s = screen_] { s->onListUpdate(); });
    }
    void onListItemUpdate(int32_t index, int32_t group) override {
        onGui([s = screen_, index, group] { s->onListItemUpdate(index, group); });
    }
    void onPartitionInfoUpdate() override {
        onGui([s = screen_] { s->onPartitionInfoUpdate(); });
    }
    void onSelectionUpdate(int32_t count, int32_t code) override {
        onGui([s = screen_, count, code] { s->onSelectionUpdate(count, code); });
    }
    void onLoadingFinished(bool loadMore, int64_t code, const std::string& message,
                           const std::string& domain) override {
        onGui([s = screen_, loadMore, code, m = QString::fromStdString(message), d = QString::fromStdString(domain)] {
            s->onLoadingFinished(loadMore, code, m, d);
        });
    }
    void onPermissionLoad() override {
        onGui([s = screen_] { s->onPermissionLoad(); });
    }
    void onActionFailure(const std::string& message, int64_t code, const std::string& domain) override {
        onGui([s = screen_, m = QString::fromStdString(message), code, d = QString::fromStdString(domain)] { s->onActionFailure(m, code, d); });
    }
    void onBatchActionFailure(const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) override {
        onGui([s = screen_, list = WANCFile::listOf(files)] { s->onBatchActionFailure(list); });
    }
    void onActionSuccess(const std::string& action, const std::vector<std::shared_ptr<zorvel_gen::CFile>>& files) override {
        onGui([s = screen_, a = QString::fromStdString(action), list = WANCFile::listOf(files)] { s->onActionSuccess(a, list); });
    }
    void onListDataExpired() override {
        onGui([s = screen_] { s->onListDataExpired(); });
    }

private:
    const std::shared_ptr<WANCFileListInterface> screen_;
};

class SearchScreen final : public zorvel_gen::CFileSearchResultInterface {
public:
    explicit SearchScreen(std::shared_ptr<WANCFileSearchResultInterface> screen) : screen_(std::move(screen)) {}
    void onResultsUpdate() override {
        onGui([s = screen_] { s->onResultsUpdate(); });
    }
    void onLoadHistory() override {
        onGui([s = screen_] { s->onLoadHistory(); });
    }
    void onResultItemUpdate(int32_t index) override {
        onGui([s = screen_, index] { s->onResultItemUpdate(index); });
    }
    void onSelectionUpdate(int32_t count, int32_t code) override {
        onGui([s = screen_, count, code] { s->onSelectionUpdate(count, code); });
    }

private:
    const std::shared_ptr<WANCFileSearchResultInterface> screen_;
};

// One core-side object per screen while the core holds it.
std::shared_ptr<ListScreen> listScreenOf(const std::shared_ptr<WANCFileListInterface>& screen) {
    static auto* const proxies = new bridge::ProxyCache<ListScreen, WANCFileListInterface>;
    return proxies->get(screen, [](const auto& s) { return std::make_shared<ListScreen>(s); });
}

std::shared_ptr<SearchScreen> searchScreenOf(const std::shared_ptr<WANCFileSearchResultInterface>& screen) {
    static auto* const proxies = new bridge::ProxyCache<SearchScreen, WANCFileSearchResultInterface>;
    return proxies->get(screen, [](const auto& s) { return std::make_shared<SearchScreen>(s); });
}

std::vector<std::string> toStdStrings(const QStringList& list) {
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(list.size()));
    for (const QString& item : list) out.push_back(item.toStdString());
    return out;
}

QStringList qStringsOf(const std::vector<std::string>& strings) {
    QStringList out;
    out.reserve(static_cast<qsizetype>(strings.size()));
    for (const auto& item : strings) out << QString::fromStdString(item);
    return out;
}

}  // namespace

// ---- WANCFileListUI ----

std::shared_ptr<WANCFileListUI> WANCFileListUI::of(const std::shared_ptr<zorvel_gen::CFileListUI>& core) {
    static auto* const proxies = new bridge::ProxyCache<WANCFileListUI, zorvel_gen::CFileListUI>;
    return proxies->get(core, [](const auto& view) { return std::make_shared<WANCFileListUI>(view); });
}

std::shared_ptr<WANCFileListUI> WANCFileListUI::CreateFileList(const WANUser& user, const WANCFileListFilter& filter) {
    return guarded("WANCFileListUI.CreateFileList",
                   [&] { return of(zorvel_gen::CFileListUI::CreateFileList(user.toCore(), filter.toCore())); });
}

std::shared_ptr<WANCFileListUI> WANCFileListUI::CreateLocalFileList(const QString& folder) {
    return guarded("WANCFileListUI.CreateLocalFileList",
                   [&] { return of(zorvel_gen::CFileListUI::CreateLocalFileList(folder.toStdString())); });
}

WANUser WANCFileListUI::user() const {
    return guarded("WANCFileListUI.user", [&] { return WANUser(core_->user()); });
}
std::shared_ptr<WANCPartition> WANCFileListUI::partitionInfo() const {
    return guarded("WANCFileListUI.partitionInfo", [&] { return WANCPartition::of(core_->partitionInfo()); });
}
qint32 WANCFileListUI::filesCount() const {
    return guarded("WANCFileListUI.filesCount", [&] { return qint32(core_->filesCount()); });
}
qint32 WANCFileListUI::groupCount() const {
    return guarded("WANCFileListUI.groupCount", [&] { return qint32(core_->groupCount()); });
}
qint32 WANCFileListUI::groupRowCount(qint32 group) const {
    return guarded("WANCFileListUI.groupRowCount", [&] { return qint32(core_->groupRowCount(group)); });
}
qint64 WANCFileListUI::permission() const {
    return guarded("WANCFileListUI.permission", [&] { return qint64(core_->permission()); });
}
bool WANCFileListUI::isLoadingMore() const {
    return guarded("WANCFileListUI.isLoadingMore", [&] { return core_->isLoadingMore(); });
}
bool WANCFileListUI::isRefreshing() const {
    return guarded("WANCFileListUI.isRefreshing", [&] { return core_->isRefreshing(); });
}
bool WANCFileListUI::hasMore() const { return guarded("WANCFileListUI.hasMore", [&] { return core_->hasMore(); }); }
QString WANCFileListUI::sortOrder() const {
    return guarded("WANCFileListUI.sortOrder", [&] { return QString::fromStdString(core_->sortOrder()); });
}
std::shared_ptr<WANCFile> WANCFileListUI::folder() const {
    return guarded("WANCFileListUI.folder", [&] { return WANCFile::of(core_->folder()); });
}
std::shared_ptr<WANCFile> WANCFileListUI::fileAtIndex(qint32 index, qint32 group) const {
    return guarded("WANCFileListUI.fileAtIndex", [&] { return WANCFile::of(core_->fileAtIndex(index, group)); });
}
bool WANCFileListUI::fileSelectedAtIndex(qint32 index, qint32 group) const {
    return guarded("WANCFileListUI.fileSelectedAtIndex", [&] { return core_->fileSelectedAtIndex(index, group); });
}
WANCFileList WANCFileListUI::fileList() const {
    return guarded("WANCFileListUI.fileList", [&] { return WANCFile::listOf(core_->fileList()); });
}
WANCFileList WANCFileListUI::selectedFileList() const {
    return guarded("WANCFileListUI.selectedFileList", [&] { return WANCFile::listOf(core_->selectedFileList()); });
}
qint32 WANCFileListUI::selectedFileCount() const {
    return guarded("WANCFileListUI.selectedFileCount", [&] { return qint32(core_->selectedFileCount()); });
}
QList<std::shared_ptr<WANPhotoPreview>> WANCFileListUI::previewItems() const {
    return guarded("WANCFileListUI.previewItems", [&] {
        QList<std::shared_ptr<WANPhotoPreview>> out;
        for (const auto& preview : core_->previewItems()) out.push_back(WANPhotoPreview::of(preview));
        return out;
    });
}
void WANCFileListUI::AddInterface(const std::shared_ptr<WANCFileListInterface>& screen) {
    guardedVoid("WANCFileListUI.AddInterface", [&] { core_->AddInterface(listScreenOf(screen)); });
}
void WANCFileListUI::Refresh() { guardedVoid("WANCFileListUI.Refresh", [&] { core_->Refresh(); }); }
void WANCFileListUI::LoadMore() { guardedVoid("WANCFileListUI.LoadMore", [&] { core_->LoadMore(); }); }
void WANCFileListUI::Leave() { guardedVoid("WANCFileListUI.Leave", [&] { core_->Leave(); }); }
void WANCFileListUI::ChangeSortOrder(const QString& order) {
    guardedVoid("WANCFileListUI.ChangeSortOrder", [&] { core_->ChangeSortOrder(order.toStdString()); });
}
void WANCFileListUI::AddFiles(const WANCFileList& files) {
    guardedVoid("WANCFileListUI.AddFiles", [&] { core_->AddFiles(WANCFile::coresOf(files)); });
}
void WANCFileListUI::AddFilesFromAsset(const QList<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    guardedVoid("WANCFileListUI.AddFilesFromAsset",
                [&] { core_->AddFilesFromAsset(std::vector<std::shared_ptr<zorvel_gen::Asset>>(assets.begin(), assets.end())); });
}
void WANCFileListUI::MakeDir(const QString& name) {
    guardedVoid("WANCFileListUI.MakeDir", [&] { core_->MakeDir(name.toStdString()); });
}
bool WANCFileListUI::isEditing() const {
    return guarded("WANCFileListUI.isEditing", [&] { return core_->isEditing(); });
}
void WANCFileListUI::BeginEdit() { guardedVoid("WANCFileListUI.BeginEdit", [&] { core_->BeginEdit(); }); }
void WANCFileListUI::EndEdit() { guardedVoid("WANCFileListUI.EndEdit", [&] { core_->EndEdit(); }); }
void WANCFileListUI::SetSelectConfig(qint32 maxCount, qint64 maxSize, qint64 fileSize) {
    guardedVoid("WANCFileListUI.SetSelectConfig", [&] { core_->SetSelectConfig(maxCount, maxSize, fileSize); });
}
void WANCFileListUI::ToggleAllSelect() {
    guardedVoid("WANCFileListUI.ToggleAllSelect", [&] { core_->ToggleAllSelect(); });
}
void WANCFileListUI::ToggleSelectIndex(qint32 index, qint32 group) {
    guardedVoid("WANCFileListUI.ToggleSelectIndex", [&] { core_->ToggleSelectIndex(index, group); });
}
void WANCFileListUI::ClearSelects() { guardedVoid("WANCFileListUI.ClearSelects", [&] { core_->ClearSelects(); }); }
void WANCFileListUI::MoveSelected(const QString& destPath, const QString& destPartition) {
    guardedVoid("WANCFileListUI.MoveSelected",
                [&] { core_->MoveSelected(destPath.toStdString(), destPartition.toStdString()); });
}
void WANCFileListUI::CopySelected(const QString& destPath, const QString& destPartition) {
    guardedVoid("WANCFileListUI.CopySelected",
                [&] { core_->CopySelected(destPath.toStdString(), destPartition.toStdString()); });
}
void WANCFileListUI::DeleteSelected() {
    guardedVoid("WANCFileListUI.DeleteSelected", [&] { core_->DeleteSelected(); });
}

// ---- WANCFileSearchResultUI ----

std::shared_ptr<WANCFileSearchResultUI> WANCFileSearchResultUI::of(
    const std::shared_ptr<zorvel_gen::CFileSearchResultUI>& core) {
    static auto* const proxies = new bridge::ProxyCache<WANCFileSearchResultUI, zorvel_gen::CFileSearchResultUI>;
    return proxies->get(core, [](const auto& view) { return std::make_shared<WANCFileSearchResultUI>(view); });
}

std::shared_ptr<WANCFileSearchResultUI> WANCFileSearchResultUI::CreateInstance(const WANUser& user) {
    return guarded("WANCFileSearchResultUI.CreateInstance",
                   [&] { return of(zorvel_gen::CFileSearchResultUI::CreateInstance(user.toCore())); });
}

qint32 WANCFileSearchResultUI::filesCount() const {
    return guarded("WANCFileSearchResultUI.filesCount", [&] { return qint32(core_->filesCount()); });
}
WANCFileList WANCFileSearchResultUI::fileList() const {
    return guarded("WANCFileSearchResultUI.fileList", [&] { return WANCFile::listOf(core_->fileList()); });
}
bool WANCFileSearchResultUI::isSelected(qint32 index) const {
    return guarded("WANCFileSearchResultUI.isSelected", [&] { return core_->isSelected(index); });
}
QStringList WANCFileSearchResultUI::searchHistory() const {
    return guarded("WANCFileSearchResultUI.searchHistory", [&] { return qStringsOf(core_->searchHistory()); });
}
bool WANCFileSearchResultUI::isLoading() const {
    return guarded("WANCFileSearchResultUI.isLoading", [&] { return core_->isLoading(); });
}
bool WANCFileSearchResultUI::hasMore() const {
    return guarded("WANCFileSearchResultUI.hasMore", [&] { return core_->hasMore(); });
}
void WANCFileSearchResultUI::SearchByKeyword(const QString& keyword, const QStringList& partitions) {
    guardedVoid("WANCFileSearchResultUI.SearchByKeyword",
                [&] { core_->SearchByKeyword(keyword.toStdString(), toStdStrings(partitions)); });
}
void WANCFileSearchResultUI::CancelSearch() {
    guardedVoid("WANCFileSearchResultUI.CancelSearch", [&] { core_->CancelSearch(); });
}
void WANCFileSearchResultUI::LoadMore() { guardedVoid("WANCFileSearchResultUI.LoadMore", [&] { core_->LoadMore(); }); }
void WANCFileSearchResultUI::ClearHistory() {
    guardedVoid("WANCFileSearchResultUI.ClearHistory", [&] { core_->ClearHistory(); });
}
void WANCFileSearchResultUI::ToggleSelect(qint32 index) {
    guardedVoid("WANCFileSearchResultUI.ToggleSelect", [&] { core_->ToggleSelect(index); });
}
void WANCFileSearchResultUI::AddInterface(const std::shared_ptr<WANCFileSearchResultInterface>& screen) {
    guardedVoid("WANCFileSearchResultUI.AddInterface", [&] { core_->AddInterface(searchScreenOf(screen)); });
}
void WANCFileSearchResultUI::Leave() { guardedVoid("WANCFileSearchResultUI.Leave", [&] { core_->Leave(); }); }

// ---- WANCFileService ----

using namespace bridge::drive::service_proxy;

void WANCFileService::Install() {
    guardedVoid("WANCFileService.Install", [] { zorvel_gen::CFileService::Install(); });
}

std::shared_ptr<WANCFileService> WANCFileService::of(const std::shared_ptr<zorvel_gen::CFileService>& core) {
    static auto* const proxies = new bridge::ProxyCache<WANCFileService, zorvel_gen::CFileService>;
    return proxies->get(core, [](const auto& drive) { return std::make_shared<WANCFileService>(drive); });
}

std::shared_ptr<WANCFileService> WANCFileService::GetInstance(const WANUser& user) {
    return guarded("WANCFileService.GetInstance",
                   [&] { return of(zorvel_gen::CFileService::GetInstance(user.toCore())); });
}

// The handle of the work an operation queued (null when it queued none or
// threw, which the guard reports).
template <class Call>
std::shared_ptr<WANICancel> cancelOf(const char* operation, Call&& call) {
    return WANICancel::fromCore(guarded(operation, [&] { return call(); }));
}

#define DRIVE_OR_RETURN(...)                                         \
    auto drive = std::dynamic_pointer_cast<ServiceImp>(core_);       \
    if (!drive) return __VA_ARGS__

std::shared_ptr<WANICancel> WANCFileService::GetPartitionInfo(const QString& partition, QObject* receiver,
                                                             PartitionBlock done) {
    DRIVE_OR_RETURN(nullptr);
    bridge::Receiver guard(receiver);
    Once once;
    return cancelOf("WANCFileService.GetPartitionInfo", [&] {
        return drive->GetPartitionInfo(partition.toStdString(),
                                [guard, done, once](const std::shared_ptr<wan::CPartition>& info, const wan::ErrorPtr&) {
                                    if (!once.first() || !done) return;
                                    answer(guard, [done, proxy = WANCPartition::of(info)] { done(proxy); });
                                });
    });
}

std::shared_ptr<WANICancel> WANCFileService::GetPartitionPermission(const QString& partition, QObject* receiver,
                                                                   PermissionBlock done) {
    DRIVE_OR_RETURN(nullptr);
    bridge::Receiver guard(receiver);
    Once once;
    return cancelOf("WANCFileService.GetPartitionPermission", [&] {
        return drive->GetPartitionPermission(partition.toStdString(), [guard, done, once](int64_t mask) {
            if (!once.first() || !done) return;
            answer(guard, [done, mask] { done(mask); });
        });
    });
}

void WANCFileService::QueryFiles(const QString& condition, QObject* receiver, ResultsBlock done) {
    DRIVE_OR_RETURN();
    guardedVoid("WANCFileService.QueryFiles",
                [&] { drive->QueryFiles(condition.toStdString(), [](gem::SQLQuery&) {}, filesOnce(receiver, std::move(done))); });
}

std::shared_ptr<WANICancel> WANCFileService::SyncFiles(const WANCFileList& files, QObject* receiver,
                                                      UpdateBlock update) {
    DRIVE_OR_RETURN(nullptr);
    guardedVoid("WANCFileService.SyncFiles", [&] {
        drive->SyncFiles(WANCFile::coresOf(files), bridge::drive::updateProxy(receiver, std::move(update)));
    });
    return nullptr;
}

bool WANCFileService::DownloadBigAttachment(const QString& attachId, const QString& name, qint64 size,
                                            const QString& dstPath, QObject* receiver, UpdateBlock update) {
    DRIVE_OR_RETURN(false);
    return guarded("WANCFileService.DownloadBigAttachment", [&] {
        return drive->DownloadBigAttachment(attachId.toStdString(), name.toStdString(), size, dstPath.toStdString(),
                                            drive->ReportTo(bridge::drive::updateProxy(receiver, std::move(update)))) !=
               nullptr;
    });
}

std::shared_ptr<WANICancel> WANCFileService::MoveFiles(const WANCFileList& files, const QString& destPath,
                                                      const QString& destPartition, QObject* receiver,
                                                      ResultsBlock done) {
    DRIVE_OR_RETURN(nullptr);
    return cancelOf("WANCFileService.MoveFiles", [&] {
        return drive->MoveFiles(rowsOf(files), destPath.toStdString(), destPartition.toStdString(), false,
                                rowsOnce(drive, receiver, std::move(done)));
    });
}

std::shared_ptr<WANICancel> WANCFileService::CopyFiles(const WANCFileList& files, const QString& destPath,
                                                      const QString& destPartition, QObject* receiver,
                                                      ResultsBlock done) {
    DRIVE_OR_RETURN(nullptr);
    return cancelOf("WANCFileService.CopyFiles", [&] {
        return drive->MoveFiles(rowsOf(files), destPath.toStdString(), destPartition.toStdString(), true,
                         rowsOnce(drive, receiver, std::move(done)));
    });
}

#undef DRIVE_OR_RETURN
