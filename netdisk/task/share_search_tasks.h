// Sharing a drive item with people ("append_share", then the row carries
// the tag "10" and the list) or ending it ("cancel_share", then neither),
// and the server search of the drive ("search_file", a page of items into
// rows: new ones inserted, known ones reused). Each ends once, in success
// or failure (drive codes as CFileError without the folder flag).
//
// Threads: "main"; the row writes on the write queue.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "driver/serializer/i_serializer.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;

// {"itemId"}
class NetDiskShareObject final : public ISerializable {
public:
    explicit NetDiskShareObject(std::string itemId) : itemId(std::move(itemId)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    const std::string itemId;
};

// {"netDiskShareObject": {...}} when set; nothing otherwise.
class ShareObjectUnion final : public ISerializable {
public:
    explicit ShareObjectUnion(std::shared_ptr<NetDiskShareObject> object) : netDiskShareObject(std::move(object)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    const std::shared_ptr<NetDiskShareObject> netDiskShareObject;
};

// {"emailAddr", "aclInfo" when set}
class ShareToInfo final : public ISerializable {
public:
    ShareToInfo(std::string emailAddr, std::string aclInfo)
        : emailAddr(std::move(emailAddr)), aclInfo(std::move(aclInfo)) {}
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    const std::string emailAddr;
    const std::string aclInfo;
};

class ShareUpdateTask final : public BizBaseTask, public std::enable_shared_from_this<ShareUpdateTask> {
public:
    static constexpr const char* kSharedTag = "10";

    ShareUpdateTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                    std::vector<std::string> users, std::string itemId, std::string accessTarget, int32_t mtType,
                    bool cancel);
    const char* className() override { return "ShareUpdateTask"; }
    void process() override;

private:
    void UpdateTagForFile(bool shared);

    const std::string itemId_;
    const std::string accessTarget_;
    const int32_t mtType_;
    const std::vector<std::string> users_;
    const bool cancel_;
};

class SearchFilesTask final : public BizBaseTask, public std::enable_shared_from_this<SearchFilesTask> {
public:
    SearchFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string accessTarget,
                    std::string keyword, int32_t offset, int32_t count);
    const char* className() override { return "SearchFilesTask"; }
    void process() override;

    // Read after success, on "main".
    std::vector<std::shared_ptr<MutableOpenFile>> results;

private:
    const std::string accessTarget_;
    const std::string keyword_;
    const int32_t offset_;
    const int32_t count_;
};

}  // namespace wan
