#include "netdisk/task/partition_tasks.h"

#include <utility>

#include "driver/util/log_line.h"
#include "netdisk/error/cfile_error.h"
#include "netdisk/requests/cfile_requests.h"

namespace wan {

namespace {

template <class Task>
void failPartitionTask(const std::weak_ptr<Task>& weak, const std::shared_ptr<ApiBaseResponse>& response) {
    auto self = weak.lock();
    if (!self) return;
    self->complete(
        MakeCFileAnswerError(response ? response->resultCode : -999, response ? response->resultMsg : "", false));
}

}  // namespace

int64_t PermissionMaskOf(const std::string& text) {
    int64_t mask = 0;
    for (size_t i = 0; i < text.size() && i < 63; ++i) {
        if (text[i] == '1') mask |= int64_t{1} << i;
    }
    return mask;
}

GetPartitionInfoTask::GetPartitionInfoTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                           std::string partition)
    : BizBaseTask(std::move(context), std::move(account)), partition_(std::move(partition)) {}

void GetPartitionInfoTask::process() {
    auto request = std::make_shared<ApiGetPartitionInfoRequest>(partition_);
    std::weak_ptr<GetPartitionInfoTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiGetPartitionInfoResponse>(response);
        const int64_t display = answer ? answer->displayCapacity : 0;
        const int64_t used = answer ? answer->usedSize : 0;
        LogInfo("CFile", "GetPartitionInfo", self->identifier(), "display capacity = %lld, usage_size = %lld",
                static_cast<long long>(display), static_cast<long long>(used));
        self->result = std::make_shared<CPartition>(self->partition_,
                                                    display > 0 ? display : (answer ? answer->capacity : 0), used);
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        failPartitionTask(weak, response);
    };
    sendRequest(request);
}

GetPartitionPermissionTask::GetPartitionPermissionTask(std::shared_ptr<SDKContext> context,
                                                       std::shared_ptr<Account> account, std::string partition)
    : BizBaseTask(std::move(context), std::move(account)), partition_(std::move(partition)) {}

void GetPartitionPermissionTask::process() {
    auto request = std::make_shared<ApiGetPartitionPermissionRequest>(partition_);
    std::weak_ptr<GetPartitionPermissionTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiGetPartitionPermissionResponse>(response);
        const std::string text = answer ? answer->permission : "";
        LogInfo("CFile", "GetPartitionPermission", self->identifier(), "permission = %s", text.c_str());
        self->permission |= PermissionMaskOf(text);
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        failPartitionTask(weak, response);
    };
    sendRequest(request);
}

}  // namespace wan
