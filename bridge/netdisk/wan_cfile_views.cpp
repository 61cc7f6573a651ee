// The folder views, the search screen and the user's drive through the
// bridge: their forwarders that follow the rules are generated
// (wan_cfile_views_ops.cpp, from wan_cfile_views.proxy.json); here are the
// core-side objects through which the presenters reach the screens, and the
// drive's operations with something of their own.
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



}  // namespace

// ---- WANCFileListUI ----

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

// ---- WANCFileSearchResultUI ----

void WANCFileSearchResultUI::AddInterface(const std::shared_ptr<WANCFileSearchResultInterface>& screen) {
    guardedVoid("WANCFileSearchResultUI.AddInterface", [&] { core_->AddInterface(searchScreenOf(screen)); });
}

// ---- WANCFileService ----

using namespace bridge::drive::service_proxy;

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
