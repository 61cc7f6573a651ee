/*
 * Downloads one calendar item as ICS text into a file, or uploads ICS text, with one request per
 * task. Load or Upload fills in the task, Queue wires its callbacks and hands it to the task
 * centre, and process sends the request that the upload flag picks. The answer ends the task
 * through complete, with an error or with null for success; before that a download puts its text
 * in place with WriteFileReplacing, and an upload keeps the returned uid in resultText.
 */
#include "calendar/task/calendar_ics_tasks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "calendar/requests/calendar_ics_requests.h"
#include "driver/task/am_task_center.h"
#include "src/calendar_min/invitation/response_calendar_task.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

std::shared_ptr<CalendarIcsTask> CalendarIcsTask::Load(std::string itemId, std::string localPath, std::string folderId,
                                                       std::shared_ptr<SDKContext> context,
                                                       std::shared_ptr<Account> account) {
    auto task = std::make_shared<CalendarIcsTask>(std::move(context), std::move(account));
    task->itemId = std::move(itemId);
    task->localPath = std::move(localPath);
    task->folderId = std::move(folderId);
    return task;
}

std::shared_ptr<CalendarIcsTask> CalendarIcsTask::Upload(std::string ics, std::string folderId,
                                                         std::shared_ptr<SDKContext> context,
                                                         std::shared_ptr<Account> account) {
    auto task = std::make_shared<CalendarIcsTask>(std::move(context), std::move(account));
    task->upload = true;
    task->ics = std::move(ics);
    task->folderId = std::move(folderId);
    return task;
}

CalendarIcsTask::CalendarIcsTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account)
    : BizBaseTask(std::move(context), std::move(account)) {}

void CalendarIcsTask::cancel() {
    BizBaseTask::cancel();
    CalendarTask::cancel();
}

void CalendarIcsTask::Queue(const std::string& queueId) {
    // The task keeps these callbacks itself, so they hold it weakly; a shared pointer in them
    // would be a cycle that keeps the task alive.
    std::weak_ptr<CalendarIcsTask> weak = weak_from_this();
    successCallback = [weak] {
        if (auto self = weak.lock()) self->Succeed();
    };
    failureCallback = [weak](const ErrorPtr& error) {
        if (auto self = weak.lock()) self->Fail(error);
    };
    if (auto center = SDKRoot::GetTaskCenter()) {
        center->addTask(shared_from_this(), queueId);
    } else {
        complete(std::make_shared<Error>(-999, "no task centre", false));
    }
}

bool CalendarIcsTask::WriteFileReplacing(const std::string& path, const std::string& content) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    // The temporary file sits in the target's folder because rename cannot cross file systems.
    // mkstemp replaces the six X in the string's own buffer, so temp holds the real name for the
    // rename and the unlink below. A path without a slash, such as a.ics, uses the current folder.
    std::string temp = folder + "/.ics-XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    size_t written = 0;
    while (ok && written < content.size()) {
        // write may take fewer bytes than asked: if it takes 4096 of 10000, the next round starts
        // at offset 4096 with 5904 left.
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        if (n <= 0) ok = false;
        else written += static_cast<size_t>(n);
    }
    // The system call stands before the && so that it runs after a failed write too; with ok
    // first, close would be skipped and the descriptor leaked. The sync comes before the rename so
    // that the target's name does not come to point at data not yet on disk.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void CalendarIcsTask::process() {
    std::weak_ptr<CalendarIcsTask> weak = weak_from_this();
    const auto failed = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(response ? ResponseCalendarTask::ReplyError(response->resultCode, response->resultMsg)
                                : std::make_shared<Error>(-999, "no answer", false));
    };
    if (upload) {
        auto request = std::make_shared<UpdateCalendarICSRequest>(ics, folderId);
        request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
            auto self = weak.lock();
            if (!self) return;
            auto answer = std::dynamic_pointer_cast<UpdateCalendarICSResponse>(response);
            self->resultText = answer ? answer->uid : std::string();
            self->complete(nullptr);
        };
        request->onFailure = failed;
        sendRequest(request);
        return;
    }
    auto request = std::make_shared<LoadCalendarICSRequest>(itemId, folderId);
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<LoadCalendarICSResponse>(response);
        if (!WriteFileReplacing(self->localPath, answer ? answer->content : std::string())) {
            self->complete(std::make_shared<Error>(kCannotCreateFile, "Can not create file", false));
            return;
        }
        self->complete(nullptr);
    };
    request->onFailure = failed;
    sendRequest(request);
}

}  // namespace wan
