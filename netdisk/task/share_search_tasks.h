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

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/serializer/i_serializer.h"
#include "src/skeleton/biz/biz_base_task.h"

namespace wan {

class MutableOpenFile;

// {"itemId"}. Read back from that form (a missing or non-text "itemId"
// reads as ""), and given as a JSON object value with the same key.
class NetDiskShareObject final : public ISerializable {
public:
    explicit NetDiskShareObject(std::string itemId) : itemId(std::move(itemId)) {}
    static std::shared_ptr<NetDiskShareObject> FromJson(const json11::Json& json);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    json11::Json ToJson() const;
    const std::string itemId;
};

// {"netDiskShareObject": {...}} when set; nothing otherwise. Read back from
// that form (an object under "netDiskShareObject" sets it), and given as a
// JSON object value with the same key.
class ShareObjectUnion final : public ISerializable {
public:
    explicit ShareObjectUnion(std::shared_ptr<NetDiskShareObject> object) : netDiskShareObject(std::move(object)) {}
    static std::shared_ptr<ShareObjectUnion> FromJson(const json11::Json& json);
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    json11::Json ToJson() const;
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
    // Sends "append_share" or "cancel_share" itself: the two differ in one
    // request and one flag, so there is no `AppendShared`/`CancelShared`.
    void process() override;

private:
    void UpdateTagForFile(bool shared);

    const std::string itemId_;
    const std::string accessTarget_;
    // The row's mimeType as it is stored, not a `CFileType`: `MtTypeName`
    // reads any other value as the personal drive.
    const int32_t mtType_;
    const std::vector<std::string> users_;
    const bool cancel_;
};

class SearchFilesTask final : public BizBaseTask, public std::enable_shared_from_this<SearchFilesTask> {
public:
    SearchFilesTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account, std::string accessTarget,
                    std::string keyword, int32_t offset, int32_t count);
    const char* className() override { return "SearchFilesTask"; }
    // Handles its answer in the request's continuation: no separate
    // `HandleReponse` step, as nothing else calls it.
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
