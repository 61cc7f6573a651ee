// The transfer side of one user's drive: decides for each row asked to be
// synchronised whether it is uploaded, downloaded or created on the server,
// queues the task, and keeps the table of running transfers so that a row
// is never transferred twice at once. Every task reports to the caller's
// report function (the row as it is, and whether the transfer has ended).
//
// A transfer's key leaves the table on every path that ends it: its stop or
// finish handler, and the task's own end (a cancel while queued, a failure
// the engine gives up on), whichever comes first.
//
// Threads: "main" only (checked in debug builds).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "driver/task/am_base_task.h"
#include "driver/zorvel_gen/local_cache.h"

namespace wan {

class Account;
class OpenFile;
class MutableOpenFile;
class SDKContext;

// The row as it is now and whether its transfer or rename has ended.
using TransferReport = std::function<void(const std::shared_ptr<OpenFile>& row, bool finished)>;

// The address of a content download with the access token added, only
// when its scheme, host and port are the content service's; never with an
// unknown (empty) base, never twice. Compared by origin, not by the base's
// text appearing somewhere in the address: a token handed to any other
// host would let that host act as the user.
std::string AuthorizedContentURL(const std::string& address, const std::string& contentBase, const std::string& token);

class CFileTransfers {
public:
    static constexpr int32_t kRenameDuringTransfer = 1042;
    static constexpr int32_t kPaused = 1008;

    CFileTransfers(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string email);

    // The dispatch of "file_sync".
    void Sync(const std::shared_ptr<MutableOpenFile>& row, const TransferReport& report);
    // "file_update": a row with a running transfer is not renamed (1042);
    // `rename` is run otherwise.
    void Rename(const std::shared_ptr<MutableOpenFile>& row,
                const std::function<void(const std::shared_ptr<MutableOpenFile>&)>& rename,
                const TransferReport& report);
    // "file_pause": cancels the row's transfer, or marks a waiting row as
    // paused (status 2, 1008).
    void Pause(const std::shared_ptr<MutableOpenFile>& row);

    int32_t UploadingFilesCount() const;
    // Cancels the row's running transfer; false when there is none.
    bool Cancel(const OpenFile& row);
    static std::string TransferKey(const OpenFile& row);

    std::shared_ptr<AMBaseTask> RunUploadFileTask(const std::shared_ptr<MutableOpenFile>& row, const std::string& mt,
                                                  const std::string& appOuterId, bool temporary,
                                                  const TransferReport& report);
    std::shared_ptr<AMBaseTask> RunDownloadFileTask(const std::shared_ptr<MutableOpenFile>& row, const std::string& mt,
                                                    const std::string& appOuterId, bool temporary,
                                                    const TransferReport& report);
    void RunCreateFileEntryTask(const std::shared_ptr<MutableOpenFile>& row, const TransferReport& report);

    // Settings taken by tasks started afterwards.
    std::shared_ptr<zorvel_gen::LocalCache> fileCache;
    bool preserveDir = false;

private:
    // One transfer's end, reported once, whichever path comes first.
    struct Ending {
        std::string key;
        const AMBaseTask* task = nullptr;
        TransferReport report;
        bool ended = false;
    };
    // Enters the task unless the key is taken; the task's own end (its
    // success or failure) ends the transfer too.
    void enter(const std::shared_ptr<Ending>& ending, const std::shared_ptr<AMBaseTask>& task,
               std::shared_ptr<MutableOpenFile> row);
    // Frees the row's key and reports the end once; with `reportFirst` the
    // report comes while the key is still taken (a stopped upload: a sync
    // asked for inside its report is not started over it).
    void end(const std::shared_ptr<Ending>& ending, const std::shared_ptr<OpenFile>& row, bool reportFirst = false);
    void release(const std::string& key, const AMBaseTask* task);
    // The entry of the row's transfer, by its key or the row it was entered
    // with.
    std::unordered_map<std::string, std::shared_ptr<AMBaseTask>>::iterator find(const OpenFile& row);
    void queue(const std::shared_ptr<AMBaseTask>& task, const std::string& queueId);

    const std::shared_ptr<SDKContext> context_;
    const std::shared_ptr<Account> account_;
    const std::string email_;
    std::unordered_map<std::string, std::shared_ptr<AMBaseTask>> tasks_;
    // The row each entry was entered with, compared only, never read.
    std::unordered_map<std::string, const OpenFile*> rows_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace wan
