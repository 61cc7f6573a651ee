/*
 * Carries a database job to the write queue and its outcome back to the main thread, and keeps a
 * renamed row's files on disk in step with its name. A task hands its row changes to
 * RunDriveWrite; inside that job SaveDriveRow can use the same connection, so its statements share
 * the job's transaction. MoveLocalCopyAfterRename works on the disk alone and writes no row: it
 * expects a row that already has its new name, with the old name and path taken beforehand.
 */
#include "netdisk/task/drive_task_support.h"

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/cache_center.h"
#include "netdisk/path/cfile_paths.h"
#include "open_file.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {

void RunDriveWrite(const std::shared_ptr<gem::Context>& context,
                   std::function<void(const std::shared_ptr<gem::ReadWriteConnection>&)> job,
                   std::function<void(bool committed)> after, gem::WriteDurability durability) {
    if (!context) {
        postToMain([after = std::move(after)] {
            if (after) after(false);
        });
        return;
    }
    context->executeWrite(
        [job = std::move(job)](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                               gem::TransactionCompletion&) {
            // A statement of the job that failed fails it whole: the rows
            // are left as they were, and the task is not told they changed.
            const uint64_t failures = connection->statementFailures();
            if (job) job(connection);
            // The job returns nothing, so its failures are read from the connection's counter: 4
            // before and 5 after rolls everything back, even when the statements after the failed
            // one succeeded.
            if (connection->statementFailures() != failures) rollback = true;
        },
        [after = std::move(after)](const gem::TransactionResult& result) {
            const bool committed = result.committed();
            postToMain([after, committed] {
                if (after) after(committed);
            });
        },
        durability);
}

bool SaveDriveRow(const std::shared_ptr<gem::Context>& context, const std::shared_ptr<gem::ReadWriteConnection>& c,
                  const std::shared_ptr<MutableOpenFile>& row) {
    if (!row) return false;
    // Rid 0 marks a row that was never stored.
    if (row->rid() == 0) {
        row->addToContext(context);
        return row->insertObject(c);
    }
    if (!OpenFile::objectWithRID(row->rid(), c)) return false;
    // A stored row without changes runs no statement and still gives true.
    return row->changeBits() == 0 || row->updateObject(c);
}

namespace {

void moveWithFolder(zorvel_gen::PlatformFileManager& files, const std::string& from, const std::string& to) {
    const std::string dir = zorvel::FileUtils::fileDirFromFilePath(to);
    if (!dir.empty() && !files.IsFileExist(dir)) files.MakeDir(dir);
    files.MoveTheFile(from, to);
}

}  // namespace

void MoveLocalCopyAfterRename(const std::shared_ptr<MutableOpenFile>& row, const std::string& oldName,
                              const std::string& oldPath, const std::shared_ptr<zorvel_gen::LocalCache>& cache,
                              bool preserveDir, const std::string& accountKey) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (!files || !row) return;
    if (!oldPath.empty() && files->IsFileExist(oldPath)) {
        std::string chosen;
        const std::string newPath = TargetLocalPathOfOpenFile(row, cache, preserveDir, chosen);
        // A place outside the cache moves nothing.
        if (!newPath.empty() && newPath != oldPath) {
            moveWithFolder(*files, oldPath, newPath);
            const std::string oldDir = zorvel::FileUtils::fileDirFromFilePath(oldPath);
            // The old folder goes only after the file has left it, and not when the new path is in
            // that same folder, since that would delete the file just moved.
            if (!preserveDir && oldDir != zorvel::FileUtils::fileDirFromFilePath(newPath)) files->DeleteTheFile(oldDir);
        }
    }
    auto thumbnails = CacheCenter::sharedInstance()->GetCache("thumbnail", accountKey, "");
    if (!thumbnails) return;
    // The thumbnail's key is made from name and size, so a new name gives another key and the
    // thumbnail has to move with it. This runs even when there was no local copy to move.
    const std::string oldThumb =
        thumbnails->GetCachePath(thumbnails->GenerateUUID(oldName, row->size()), "thumbnail-" + oldName);
    if (oldThumb.empty() || !files->IsFileExist(oldThumb)) return;
    const std::string newThumb =
        thumbnails->GetCachePath(thumbnails->GenerateUUID(row->name(), row->size()), "thumbnail-" + row->name());
    if (!newThumb.empty()) moveWithFolder(*files, oldThumb, newThumb);
}

}  // namespace wan
