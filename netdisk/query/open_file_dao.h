// Fixed queries of the drive's table the service needs outside its tasks:
// the offline search by name, the downloaded files, marking uploads
// complete, and putting a paused waiting transfer back to the user.
//
// Threads: callable from any thread; the reads answer on a read queue (the
// caller moves the rows to its own thread), the writes report nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gem/context.h"

namespace wan {

class OpenFile;
class MutableOpenFile;

// Stops a read that has not started yet. Its own small type, not a
// `wan::Cancelable`: only the read asks it, and the service answers its
// callers handles of its own.
class OpenFileQueryHandle {
public:
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_{false};
};

// No `IOpenFileDAO` interface: this is its one implementation. It holds its
// database only, so the service makes one for the database it finds at each
// call (`database()`, by the account's address) rather than keeping one
// made at set-up.
class OpenFileDAOImp {
public:
    using RowsCallback = std::function<void(const std::vector<std::shared_ptr<OpenFile>>&)>;

    explicit OpenFileDAOImp(std::shared_ptr<gem::Context> context) : context_(std::move(context)) {}

    // Rows whose name ends with the keyword (ASCII case folded), every
    // partition and type.
    std::shared_ptr<OpenFileQueryHandle> QueryFilesByKeyword(const std::string& keyword, RowsCallback callback);
    // Files that are complete here (status 0).
    std::shared_ptr<OpenFileQueryHandle> QuerySyncedFiles(RowsCallback callback);
    void ClearUploadFlag(std::vector<std::shared_ptr<MutableOpenFile>> rows);
    // Status 2 and 1008; the upload id and position stay for the next upload.
    void MakeFileReuploadable(std::shared_ptr<MutableOpenFile> row);
    // The rows meeting `condition`, its `?` values bound by `bind`.
    std::shared_ptr<OpenFileQueryHandle> read(const std::string& condition, std::function<void(gem::SQLQuery&)> bind,
                                              RowsCallback callback);

private:
    const std::shared_ptr<gem::Context> context_;
};

}  // namespace wan
