// Two questions about one drive partition: its capacity and usage
// ("space_info", the displayed capacity when the service gives one above 0)
// and what the user may do there ("partition_permission": character i of
// the answer being "1" sets bit i of the mask). Each run ends once, in the
// success function (the result then readable) or the failure function
// (drive codes as CFileError without the folder flag).
//
// Threads: "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

// A value of three fields, not a `zorvel_gen::CPartition` interface: this
// is its one form, which the service, the folder view and the bridge read
// as it is.
class CPartition {
public:
    CPartition(std::string partition, int64_t capacity, int64_t usage)
        : partition_(std::move(partition)), capacity_(capacity), usage_(usage) {}
    const std::string& partition() const { return partition_; }
    int64_t capacity() const { return capacity_; }
    int64_t usage() const { return usage_; }

private:
    const std::string partition_;
    const int64_t capacity_;
    const int64_t usage_;
};

// The mask of a permission text.
int64_t PermissionMaskOf(const std::string& text);

class GetPartitionInfoTask final : public BizBaseTask, public std::enable_shared_from_this<GetPartitionInfoTask> {
public:
    GetPartitionInfoTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string partition);
    const char* className() override { return "GetPartitionInfoTask"; }
    void process() override;

    std::shared_ptr<CPartition> result;

private:
    const std::string partition_;
};

class GetPartitionPermissionTask final : public BizBaseTask,
                                         public std::enable_shared_from_this<GetPartitionPermissionTask> {
public:
    GetPartitionPermissionTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                               std::string partition);
    const char* className() override { return "GetPartitionPermissionTask"; }
    void process() override;

    int64_t permission = 0;

private:
    const std::string partition_;
};

}  // namespace wan
