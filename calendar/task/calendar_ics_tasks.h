// The ICS work of the calendar module: downloading one calendar item as
// ICS text into a local file, and uploading ICS text into a calendar folder
// (the service's id of the stored item becomes the task's result text).
//
// The download writes a temporary file beside the target and renames it
// over the target once complete, so that a failed or partial write never
// leaves a damaged file in its place; a target that cannot be written fails
// with -3 "Can not create file". Failed requests report the answer's code
// and message.
//
// Threads: `process` runs on the task queue's thread; the answers and the
// file write on the thread that delivers them.
#pragma once

#include <memory>
#include <string>

#include "calendar/module/calendar_tasks.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

// One class with two makers (`Load`, `Upload`) where each could be a task
// class of its own: both send one ICS request and share its answer's
// handling; the kind decides only the request and the result.
class CalendarIcsTask final : public BizBaseTask, public CalendarTask, public std::enable_shared_from_this<CalendarIcsTask> {
public:
    static constexpr int32_t kCannotCreateFile = -3;

    // A download of `itemId` into `localPath`.
    static std::shared_ptr<CalendarIcsTask> Load(std::string itemId, std::string localPath, std::string folderId,
                                                 std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);
    // An upload of `ics` into the folder.
    static std::shared_ptr<CalendarIcsTask> Upload(std::string ics, std::string folderId,
                                                   std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    CalendarIcsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account);

    // Adds the task to the task centre with its continuations.
    void Queue(const std::string& queueId);
    void process() override;
    void cancel() override;
    bool isCancel() override { return BizBaseTask::isCancel(); }

    // Writes `content` to `path` through a temporary file in the same folder
    // and a rename; false when that failed (nothing is left behind).
    static bool WriteFileReplacing(const std::string& path, const std::string& content);

    bool upload = false;
    std::string itemId;
    std::string localPath;
    std::string folderId;
    std::string ics;
};

}  // namespace wan
