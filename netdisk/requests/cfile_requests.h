// The cloud drive's fifteen server requests, the answers they read and the
// "user" object they carry. A request is built by its task with every value
// it sends, handed to the RPC client once and dropped; nothing here keeps
// state between calls or touches the database. The "user" object is the
// skeleton's `MtUser`, which the mail and calendar requests send too.
//
// Every request writes "fp" first except the upload chunk, and
// "accessTarget" last and only when it is not empty (the personal drive is
// addressed by leaving it out). Answers never fail to parse: a missing or
// mistyped value leaves its field at "", 0 or empty.
//
// Threads: a request is built on its task's thread ("main") and then only
// read by the RPC client; answers are read by the task's continuation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/rpc/api_base_request.h"
#include "driver/rpc/api_base_response.h"
#include "driver/rpc/api_definition.h"
#include "src/skeleton/biz/mt_user.h"

namespace wan {

inline constexpr int64_t kCFileChunkSize = 524288;
inline constexpr const char* kMtNetDisk = "quenrak_mt_netdisk";

// The base of the drive's requests: its own "user" object (empty address,
// the personal drive's module type) and the partition it addresses.
class CFileBaseRequest : public ApiBaseRequest {
public:
    explicit CFileBaseRequest(std::string accessTarget);

protected:
    // "accessTarget", when set.
    void writeAccessTarget(const std::shared_ptr<ISerializer>& serializer) const;

    const std::string accessTarget_;
    const std::shared_ptr<MtUser> ownUser_;
};

// ---------------------------------------------------------------- answers

class ApiCopyMoveFilesResponse final : public ApiBaseResponse {
public:
    explicit ApiCopyMoveFilesResponse(const json11::Json& answer);

    // The older answer form.
    std::vector<std::string> failedItemIdList;
    // The newer form: failed item -> code, changed item -> new id, and the
    // number of items done. The first entry of a repeated key stays.
    std::map<std::string, int64_t> failedItemId2ErrorCode;
    std::map<std::string, std::string> succButChangedItemId;
    uint32_t succItemCnt = 0;
};

class ApiCreateFileResponse final : public ApiBaseResponse {
public:
    explicit ApiCreateFileResponse(const json11::Json& answer);
    std::string itemId;
    std::string fileName;
};

class ApiGetPartitionInfoResponse final : public ApiBaseResponse {
public:
    explicit ApiGetPartitionInfoResponse(const json11::Json& answer);
    int64_t capacity = 0;
    int64_t usedSize = 0;
    int64_t displayCapacity = 0;
};

class ApiGetPartitionPermissionResponse final : public ApiBaseResponse {
public:
    explicit ApiGetPartitionPermissionResponse(const json11::Json& answer);
    std::string permission;
};

class ApiListFilesResponse final : public ApiBaseResponse {
public:
    explicit ApiListFilesResponse(const json11::Json& answer);
    int32_t totalItemCnt = 0;
    std::string changedKey;
    // The raw items, in server order.
    std::vector<json11::Json> itemInfos;
};

class ApiPreuploadResponse final : public ApiBaseResponse {
public:
    explicit ApiPreuploadResponse(const json11::Json& answer);
    std::string uploadid;
};

class ApiSearchFileResponse final : public ApiBaseResponse {
public:
    explicit ApiSearchFileResponse(const json11::Json& answer);
    int32_t total = 0;
    std::vector<json11::Json> itemInfos;
};

class ApiUploadFileResponse final : public ApiBaseResponse {
public:
    explicit ApiUploadFileResponse(const json11::Json& answer);
    std::string itemId;
    std::string fileInfo;
};

// ---------------------------------------------------------------- requests

class ApiAppendShareToRequest final : public CFileBaseRequest {
public:
    ApiAppendShareToRequest(std::string accessTarget, std::shared_ptr<ISerializable> shareObject,
                            std::vector<std::shared_ptr<ISerializable>> shareTo, std::shared_ptr<MtUser> user);
    std::string name() override { return "append_share"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::shared_ptr<ISerializable> shareObject_;
    const std::vector<std::shared_ptr<ISerializable>> shareTo_;
    const std::shared_ptr<MtUser> user_;
};

class ApiCancelShareToRequest final : public CFileBaseRequest {
public:
    ApiCancelShareToRequest(std::string accessTarget, std::shared_ptr<ISerializable> shareObject,
                            std::vector<std::string> userList, std::shared_ptr<MtUser> user);
    std::string name() override { return "cancel_share"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::shared_ptr<ISerializable> shareObject_;
    const std::vector<std::string> userList_;
    const std::shared_ptr<MtUser> user_;
};

class ApiCopyMoveFilesRequest final : public CFileBaseRequest {
public:
    ApiCopyMoveFilesRequest(std::string accessTarget, std::vector<std::string> itemIds, std::string destDirId,
                            std::string destUserEmail, bool autoRename, bool isCopy);
    std::string name() override { return "mc_file"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::vector<std::string> itemIds_;
    const std::string destDirId_;
    const std::string destUserEmail_;
    const bool autoRename_;
    const bool isCopy_;
};

class ApiCreateDirRequest final : public CFileBaseRequest {
public:
    ApiCreateDirRequest(std::string accessTarget, std::string dirName, std::string parentDirId);
    std::string name() override { return "create_dir"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string dirName_;
    const std::string parentDirId_;
};

class ApiCreateFileRequest final : public CFileBaseRequest {
public:
    ApiCreateFileRequest(std::string accessTarget, std::string fileInfo, std::string fileName, std::string parentDirId,
                         bool autoRename, std::shared_ptr<MtUser> user);
    std::string name() override { return "create_file"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string fileInfo_;
    const std::string fileName_;
    const std::string parentDirId_;
    const bool autoRename_;
    const std::shared_ptr<MtUser> user_;
};

// One block of a file: with a length above 0 the bytes offset to
// offset + length - 1, else everything from the offset.
class ApiDownloadFileRequest final : public ApiBaseRequest {
public:
    ApiDownloadFileRequest(std::string outputPath, std::string itemId, std::string owner, int64_t offset,
                           int64_t length, std::string appouterid, std::string mt);
    std::string name() override { return "download_openfile"; }
    const char* outputPath() override { return outputPath_.c_str(); }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

    const std::string& range() const { return range_; }

private:
    const std::string outputPath_;
    const std::string itemId_;
    const std::string owner_;
    const std::string appouterid_;
    const std::string mt_;
    std::string range_;
};

class ApiGetPartitionInfoRequest final : public CFileBaseRequest {
public:
    explicit ApiGetPartitionInfoRequest(std::string accessTarget);
    std::string name() override { return "space_info"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiGetPartitionPermissionRequest final : public CFileBaseRequest {
public:
    explicit ApiGetPartitionPermissionRequest(std::string accessTarget);
    std::string name() override { return "partition_permission"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;
};

class ApiListFilesRequest final : public CFileBaseRequest {
public:
    ApiListFilesRequest(std::string accessTarget, std::string changedKey, std::string parentDirId, int32_t offset,
                        int32_t count, std::shared_ptr<MtUser> user);
    std::string name() override { return "list_files"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string changedKey_;
    const std::string parentDirId_;
    const int32_t offset_;
    const int32_t count_;
    const std::shared_ptr<MtUser> user_;
};

class ApiNetDiskListByTagIdRequest final : public CFileBaseRequest {
public:
    ApiNetDiskListByTagIdRequest(std::string accessTarget, std::string tagId, std::shared_ptr<MtUser> user,
                                 int32_t offset, int32_t count);
    std::string name() override { return "list_files_by_tag"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string tagId_;
    const std::shared_ptr<MtUser> user_;
    const int32_t offset_;
    const int32_t count_;
};

class ApiPreUploadFileRequest final : public ApiBaseRequest {
public:
    ApiPreUploadFileRequest(int64_t size, std::string mt, std::string appouterid);
    std::string name() override { return "pre_upload"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const int64_t size_;
    const std::string mt_;
    const std::string appouterid_;
};

class ApiRemoveFileRequest final : public CFileBaseRequest {
public:
    ApiRemoveFileRequest(std::string accessTarget, std::string itemId);
    std::string name() override { return "remove_file"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;

private:
    const std::string itemId_;
};

class ApiSearchFileRequest final : public CFileBaseRequest {
public:
    ApiSearchFileRequest(std::string accessTarget, std::string keyword, int32_t offset, int32_t count);
    std::string name() override { return "search_file"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string keyword_;
    const int32_t offset_;
    const int32_t count_;
};

class ApiUpdateFileRequest final : public CFileBaseRequest {
public:
    ApiUpdateFileRequest(std::string accessTarget, std::string itemId, std::string newName);
    std::string name() override { return "rename_file"; }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

private:
    const std::string itemId_;
    const std::string newName_;
};

// One chunk of an upload. The range is fixed here from the file's size: a
// chunk at offset 0 that covers the whole file is sent whole, without
// "NDPartition"; any other ends at offset + length - 1 or the file's last
// byte. The chunk carries no "fp".
class ApiUploadFileRequest final : public ApiBaseRequest {
public:
    ApiUploadFileRequest(std::string uploadId, std::string fileUrl, std::string fileName, int64_t offset,
                         int64_t length, std::string appouterid);
    std::string name() override { return "upload_openfile"; }
    const char* uploadFileUrl() override { return fileUrl_.c_str(); }
    void serialize(const std::shared_ptr<ISerializer>& serializer) override;
    std::shared_ptr<ApiBaseResponse> parseResponse(const json11::Json& answer) override;

    const std::string& uploadFileName() const { return fileName_; }

private:
    const std::string uploadId_;
    const std::string fileUrl_;
    std::string fileName_;
    const std::string appouterid_;
};

}  // namespace wan
