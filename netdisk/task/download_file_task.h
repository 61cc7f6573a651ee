// Downloads one drive file in ranged blocks of 512 KiB into "<target>.part"
// beside its local copy; the partial file is the progress record, so a later
// task resumes where it ends. Only when the partial holds exactly the row's
// size is it renamed over the target, so an earlier copy stays whole until
// then. Each block must continue the partial where it ended: a reply that
// lands elsewhere (a whole body, a range starting elsewhere) fails with 300,
// and three blocks in a row that add nothing fail with -2. A failure deletes
// only the partial (kept after a lost connection or a time-out, -1 and -5,
// and after blocks that added nothing) and records its code in lastErrCode.
//
// A target that would lie outside the cache fails with 300 before any
// request. Every path that ends the task for good calls the stop or the
// finish handler exactly once; the task may run for any length of time.
//
// A partial is continued only while the row's size and modification time
// are those of the server file it was begun from (kept beside it); a row
// without a size never continues one. A temporary download whose file
// cannot be moved to the caller's destination (a file there is never
// replaced) fails with 300. A row without a size takes the file's size from
// the first partial reply that names it, and the blocks go on until the
// partial holds all of it: a reply shorter than the open range asked is
// not the whole file. A partial reply whose bytes do not end where its
// range says fails with 300.
//
// Threads: "main"; the row writes run on the write queue, and the next block
// is asked for once the status write has committed.
#pragma once

#include <memory>
#include <string>

#include "driver/zorvel_gen/local_cache.h"
#include "netdisk/task/transfer_handlers.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;

class DownloadFileTask final : public BizBaseTask, public std::enable_shared_from_this<DownloadFileTask> {
public:
    static constexpr int32_t kCancelled = 1009;
    static constexpr int32_t kNoItem = 1013;
    static constexpr int32_t kMisplacedBlock = 300;
    static constexpr int32_t kNoProgress = -2;
    static constexpr int kUnproductiveLimit = 3;

    DownloadFileTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                     std::shared_ptr<MutableOpenFile> row, std::shared_ptr<zorvel_gen::LocalCache> fileCache,
                     bool preserveDir, std::string mt, std::string appouterid, bool persist);

    const char* className() override { return "DownloadFileTask"; }
    void process() override;
    // A task cancelled before it started ends here, with 1009.
    void cancel() override;

    const std::shared_ptr<MutableOpenFile>& row() const { return row_; }
    // The local copy and its partial file; set by process.
    const std::string& targetPath() const { return target_; }
    std::string partPath() const { return target_ + ".part"; }
    // Beside the partial: the size and modification time of the server file
    // it is a part of.
    std::string partRecordPath() const { return partPath() + ".from"; }
    TransferHandlers handlers;

private:
    // The steps take the values they use, not the answer or the row: the
    // partial's size, measured once by the caller; a failure's code and
    // message, with whether the partial stays valid (this also stores the
    // code on the row, so there is no separate `UpdateErrorCode`).
    // `have`: the partial's size, -1 without one.
    void DoBlockDownload(int64_t have);
    void SendBlock(int64_t offset, int64_t length);
    void OnBlockDone(int64_t offset, int64_t length);
    void HandleDownloadSuccess();
    // `code` of a failed block (or a local one); `keepPartial` for failures
    // that leave the partial valid.
    void HandleDownloadFailure(int32_t code, const std::string& message, bool keepPartial);
    int64_t partSize() const;
    // The row's size and modification time, as the partial's record holds them.
    std::string serverFile() const;
    // Deletes the partial and its record.
    void dropPartial(const char* why);
    void stopWith(const ErrorPtr& error);

    const std::shared_ptr<MutableOpenFile> row_;
    const std::shared_ptr<zorvel_gen::LocalCache> fileCache_;
    const bool preserveDir_;
    const std::string mt_;
    const std::string appouterid_;
    const bool persist_;
    std::string target_;
    std::string chosenName_;
    int unproductive_ = 0;
    bool ended_ = false;
    // The last block's "Content-Range": its last byte and the file's size,
    // -1 when the reply named none.
    int64_t answeredLast_ = -1;
    int64_t answeredTotal_ = -1;
    // Whether the caller knew the file's size (a big attachment's): only
    // then is a file of another size at the destination renamed aside.
    bool sizeGiven_ = false;
};

}  // namespace wan
