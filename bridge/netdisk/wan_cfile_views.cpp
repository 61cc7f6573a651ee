// The folder views, the search screen and the user's drive through the
// bridge: their forwarders, and the core-side objects through which the
// presenters reach the screens, are generated (wan_cfile_views_ops.cpp, from
// wan_cfile_views.proxy.json); here are the drive's operations with
// something of their own.
#include "bridge/account/login_values.h"
#include "bridge/foundation/border.h"
#include "bridge/foundation/guard.h"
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

// ---- WANCFileService ----

using namespace bridge::drive::service_proxy;

// The handle of the work an operation queued (null when it queued none or
// threw, which the guard reports).
template <class Call>
std::shared_ptr<WANICancel> cancelOf(const char* operation, Call&& call) {
    // Only the core call runs inside the guard; whatever it yields, including the guard's empty
    // value after a throw, is then wrapped by fromCore.
    return WANICancel::fromCore(guarded(operation, [&] { return call(); }));
}

// Declares `drive` in the calling method's own scope, so it must stand as a statement at the top
// of a body, before anything uses the drive. The argument is the value returned when the core is
// another kind of service; void methods pass none, which leaves a bare return.
#define DRIVE_OR_RETURN(...)                                         \
    auto drive = std::dynamic_pointer_cast<ServiceImp>(core_);       \
    if (!drive) return __VA_ARGS__

std::shared_ptr<WANICancel> WANCFileService::GetPartitionInfo(const QString& partition, QObject* receiver,
                                                             PartitionBlock done) {
    DRIVE_OR_RETURN(nullptr);
    bridge::Receiver guard(receiver);
    // The lambda holds a copy, yet copies share one flag, so the core may copy the callback freely
    // and still only the first answer passes.
    Once once;
    return cancelOf("WANCFileService.GetPartitionInfo", [&] {
        return drive->GetPartitionInfo(bridge::toStd(partition),
                                [guard, done, once](const std::shared_ptr<wan::CPartition>& info, const wan::ErrorPtr&) {
                                    // The flag is taken before `done` is tested, so an answer
                                    // counts as given even with an empty block. The core's error
                                    // is not passed on; the receiver sees only the partition.
                                    if (!once.first() || !done) return;
                                    // The wrapper is built here, on the answering thread, and
                                    // captured by value, because a queued answer may run after the
                                    // reference `info` has ended.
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
        return drive->GetPartitionPermission(bridge::toStd(partition), [guard, done, once](int64_t mask) {
            if (!once.first() || !done) return;
            // The mask is a plain integer copied into the closure, so a queued delivery depends on
            // nothing the core owns.
            answer(guard, [done, mask] { done(mask); });
        });
    });
}

void WANCFileService::QueryFiles(const QString& condition, QObject* receiver, ResultsBlock done) {
    DRIVE_OR_RETURN();
    // The empty lambda leaves the core's query as it is, so the condition alone selects the files.
    // An empty `done` becomes a null callback.
    guardedVoid("WANCFileService.QueryFiles",
                [&] { drive->QueryFiles(bridge::toStd(condition), [](gem::SQLQuery&) {}, filesOnce(receiver, std::move(done))); });
}

std::shared_ptr<WANICancel> WANCFileService::SyncFiles(const WANCFileList& files, QObject* receiver,
                                                      UpdateBlock update) {
    DRIVE_OR_RETURN(nullptr);
    guardedVoid("WANCFileService.SyncFiles", [&] {
        drive->SyncFiles(WANCFile::coresOf(files), bridge::drive::updateProxy(receiver, std::move(update)));
    });
    // No handle exists for this operation, so null is also the result of a successful start;
    // progress reaches the caller through `update` alone.
    return nullptr;
}

bool WANCFileService::DownloadBigAttachment(const QString& attachId, const QString& name, qint64 size,
                                            const QString& dstPath, QObject* receiver, UpdateBlock update) {
    DRIVE_OR_RETURN(false);
    // True says only that the core handed back an object; a null result or a throw gives false.
    // The transfer itself reports through `update`.
    return guarded("WANCFileService.DownloadBigAttachment", [&] {
        return drive->DownloadBigAttachment(bridge::toStd(attachId), bridge::toStd(name), size, bridge::toStd(dstPath),
                                            drive->ReportTo(bridge::drive::updateProxy(receiver, std::move(update)))) !=
               nullptr;
    });
}

std::shared_ptr<WANICancel> WANCFileService::MoveFiles(const WANCFileList& files, const QString& destPath,
                                                      const QString& destPartition, QObject* receiver,
                                                      ResultsBlock done) {
    DRIVE_OR_RETURN(nullptr);
    // rowsOf skips null files and those without a mutable row, so the core may get fewer rows than
    // `files` holds: three files with one null give at most two. If the drive is gone when the
    // answer comes, `done` still gets the code and message, with an empty list.
    return cancelOf("WANCFileService.MoveFiles", [&] {
        return drive->MoveFiles(rowsOf(files), bridge::toStd(destPath), bridge::toStd(destPartition), false,
                                rowsOnce(drive, receiver, std::move(done)));
    });
}

std::shared_ptr<WANICancel> WANCFileService::CopyFiles(const WANCFileList& files, const QString& destPath,
                                                      const QString& destPartition, QObject* receiver,
                                                      ResultsBlock done) {
    DRIVE_OR_RETURN(nullptr);
    return cancelOf("WANCFileService.CopyFiles", [&] {
        // Copying shares the core's MoveFiles; the flag `true` is all that sets it apart from a
        // move.
        return drive->MoveFiles(rowsOf(files), bridge::toStd(destPath), bridge::toStd(destPartition), true,
                         rowsOnce(drive, receiver, std::move(done)));
    });
}

#undef DRIVE_OR_RETURN
