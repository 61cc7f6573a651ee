#include "netdisk/requests/cfile_requests.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/file_range_imp.h"

namespace wan {

namespace {

const ApiDefinition* apiRecord(const char* name, const char* path, const char* method = "POST") {
    return new ApiDefinition(name, path, method, "api", {}, {"data", "accessTarget"}, "data", "", false, false, "");
}

// The endpoint records, registered while static objects are made and
// touched again by each constructor (see api_definition.h).
const std::vector<const ApiDefinition*>& cfileDefinitions() {
    static const auto* records = new std::vector<const ApiDefinition*>{
        apiRecord("append_share", "v2/cj/MMS2/AppendShareTo"),
        apiRecord("cancel_share", "v2/cj/MMS2/CancelShareTo"),
        apiRecord("mc_file", "v2/cj/MMS2/NetDiskCopyMove"),
        apiRecord("create_dir", "v2/cj/MMS2/NetDiskCreateDir"),
        apiRecord("create_file", "v2/cj/MMS2/NetDiskCreateFile"),
        new ApiDefinition("download_openfile", "v1/openfile/download", "GET", "content", {"Range"},
                          {"mt", "itemid", "appouterid", "owner"}, "data", "", true, false, ""),
        apiRecord("space_info", "v2/cj/MMS2/GetAccountInfo"),
        apiRecord("partition_permission", "v1/netdisk/accesstargetoperationpermission", "GET"),
        apiRecord("list_files", "v1/netdisk/listChildrenByChangeKey"),
        apiRecord("list_files_by_tag", "v2/cj/MMS2/NetDiskListByTagId"),
        new ApiDefinition("pre_upload", "v1/openfile/precreate", "GET", "content", {}, {"mt", "size", "appouterid"}, "",
                          "", false, false, ""),
        apiRecord("remove_file", "v2/cj/MMS2/NetDiskRemoveItem"),
        apiRecord("search_file", "v2/cj/MMS2/NetDiskSearch"),
        apiRecord("rename_file", "v2/cj/MMS2/NetDiskUpdateItem"),
        new ApiDefinition("upload_openfile", "v1/openfile/uploadchunk", "POST", "content", {"NDPartition"},
                          {"uploadid", "filename", "appouterid"}, "data", "form_data_name", false, true, "attachment"),
    };
    return *records;
}

[[maybe_unused]] const bool kCFileDefinitionsRegistered = !cfileDefinitions().empty();

const json11::Json& dataOf(const json11::Json& answer) { return answer["data"]; }

std::vector<json11::Json> itemsOf(const json11::Json& value) {
    return value.is_array() ? value.array_items() : std::vector<json11::Json>();
}

}  // namespace

CFileBaseRequest::CFileBaseRequest(std::string accessTarget)
    : accessTarget_(std::move(accessTarget)), ownUser_(std::make_shared<MtUser>("", kMtNetDisk)) {
    cfileDefinitions();
}

void CFileBaseRequest::writeAccessTarget(const std::shared_ptr<ISerializer>& serializer) const {
    if (!accessTarget_.empty()) serializer->setString("accessTarget", accessTarget_);
}

// ---------------------------------------------------------------- answers

ApiCopyMoveFilesResponse::ApiCopyMoveFilesResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& data = dataOf(answer);
    if (data.is_null()) return;
    for (const auto& item : itemsOf(data["failedItemIdList"])) failedItemIdList.push_back(item.string_value());
    succItemCnt = static_cast<uint32_t>(data["succItemCnt"].longLong_value());
    for (const auto& item : itemsOf(data["failedItemId2ErrorCodeList"])) {
        const auto& val = item["val"];
        int64_t code = 0;
        if (val.is_string()) {
            // A text that is not a whole base-10 number within 64 bits is
            // dropped; the other entries stay.
            const std::string& text = val.string_value();
            char* end = nullptr;
            errno = 0;
            code = std::strtoll(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || errno == ERANGE) continue;
        } else if (val.is_number()) {
            code = val.int_value();
        } else {
            continue;
        }
        failedItemId2ErrorCode.emplace(item["key"].string_value(), code);
    }
    for (const auto& item : itemsOf(data["succButChangedItemIdList"])) {
        succButChangedItemId.emplace(item["key"].string_value(), item["val"].string_value());
    }
}

ApiCreateFileResponse::ApiCreateFileResponse(const json11::Json& answer) : ApiBaseResponse(answer) {
    const auto& data = dataOf(answer);
    if (!data["itemId"].is_null()) itemId = data["itemId"].string_value();
    if (!data["fileName"].is_null()) fileName = data["fileName"].string_value();
}

ApiGetPartitionInfoResponse::ApiGetPartitionInfoResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      capacity(dataOf(answer)["capacity"].longLong_value()),
      usedSize(dataOf(answer)["usedSize"].longLong_value()),
      displayCapacity(dataOf(answer)["displayCapacity"].longLong_value()) {}

ApiGetPartitionPermissionResponse::ApiGetPartitionPermissionResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), permission(dataOf(answer)["permission"].string_value()) {}

ApiListFilesResponse::ApiListFilesResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      totalItemCnt(dataOf(answer)["totalItemCnt"].int_value()),
      changedKey(dataOf(answer)["changedKey"].string_value()),
      itemInfos(itemsOf(dataOf(answer)["itemInfos"])) {}

ApiPreuploadResponse::ApiPreuploadResponse(const json11::Json& answer)
    : ApiBaseResponse(answer), uploadid(dataOf(answer)["uploadid"].string_value()) {}

ApiSearchFileResponse::ApiSearchFileResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      total(dataOf(answer)["total"].int_value()),
      itemInfos(itemsOf(dataOf(answer)["itemInfos"])) {}

ApiUploadFileResponse::ApiUploadFileResponse(const json11::Json& answer)
    : ApiBaseResponse(answer),
      itemId(dataOf(answer)["itemId"].string_value()),
      fileInfo(dataOf(answer)["fileInfo"].string_value()) {}

// ---------------------------------------------------------------- requests

ApiAppendShareToRequest::ApiAppendShareToRequest(std::string accessTarget, std::shared_ptr<ISerializable> shareObject,
                                                 std::vector<std::shared_ptr<ISerializable>> shareTo,
                                                 std::shared_ptr<MtUser> user)
    : CFileBaseRequest(std::move(accessTarget)),
      shareObject_(std::move(shareObject)),
      shareTo_(std::move(shareTo)),
      user_(std::move(user)) {}

void ApiAppendShareToRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user_);
    serializer->setObject("shareObject", shareObject_);
    serializer->setObjectList("shareTo", shareTo_);
    writeAccessTarget(serializer);
}

ApiCancelShareToRequest::ApiCancelShareToRequest(std::string accessTarget, std::shared_ptr<ISerializable> shareObject,
                                                 std::vector<std::string> userList, std::shared_ptr<MtUser> user)
    : CFileBaseRequest(std::move(accessTarget)),
      shareObject_(std::move(shareObject)),
      userList_(std::move(userList)),
      user_(std::move(user)) {}

void ApiCancelShareToRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user_);
    serializer->setObject("shareObject", shareObject_);
    serializer->setStringList("userList", userList_);
    writeAccessTarget(serializer);
}

ApiCopyMoveFilesRequest::ApiCopyMoveFilesRequest(std::string accessTarget, std::vector<std::string> itemIds,
                                                 std::string destDirId, std::string destUserEmail, bool autoRename,
                                                 bool isCopy)
    : CFileBaseRequest(std::move(accessTarget)),
      itemIds_(std::move(itemIds)),
      destDirId_(std::move(destDirId)),
      destUserEmail_(std::move(destUserEmail)),
      autoRename_(autoRename),
      isCopy_(isCopy) {}

void ApiCopyMoveFilesRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    serializer->setBool("isCopy", isCopy_);
    serializer->setString("destParentDirItemId", destDirId_);
    serializer->setStringList("itemIdList", itemIds_);
    serializer->setBool("autoRename", autoRename_);
    if (isCopy_) serializer->setObject("destUser", std::make_shared<MtUser>(destUserEmail_, kMtNetDisk));
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiCopyMoveFilesRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCopyMoveFilesResponse>(answer);
}

ApiCreateDirRequest::ApiCreateDirRequest(std::string accessTarget, std::string dirName, std::string parentDirId)
    : CFileBaseRequest(std::move(accessTarget)), dirName_(std::move(dirName)), parentDirId_(std::move(parentDirId)) {}

void ApiCreateDirRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    serializer->setString("dirName", dirName_);
    serializer->setString("parentDirItemId", parentDirId_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiCreateDirRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCreateFileResponse>(answer);
}

ApiCreateFileRequest::ApiCreateFileRequest(std::string accessTarget, std::string fileInfo, std::string fileName,
                                           std::string parentDirId, bool autoRename, std::shared_ptr<MtUser> user)
    : CFileBaseRequest(std::move(accessTarget)),
      fileInfo_(std::move(fileInfo)),
      fileName_(std::move(fileName)),
      parentDirId_(std::move(parentDirId)),
      autoRename_(autoRename),
      user_(std::move(user)) {}

void ApiCreateFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user_);
    serializer->setString("parentDirItemId", parentDirId_);
    serializer->setString("fileName", fileName_);
    serializer->setString("fileInfo", fileInfo_);
    serializer->setBool("autoRename", autoRename_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiCreateFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCreateFileResponse>(answer);
}

ApiDownloadFileRequest::ApiDownloadFileRequest(std::string outputPath, std::string itemId, std::string owner,
                                               int64_t offset, int64_t length, std::string appouterid, std::string mt)
    : outputPath_(std::move(outputPath)),
      itemId_(std::move(itemId)),
      owner_(std::move(owner)),
      appouterid_(std::move(appouterid)),
      mt_(std::move(mt)) {
    cfileDefinitions();
    if (length > 0) {
        fileRange = std::make_shared<FileRangeImp>(offset, offset + length - 1);
        range_ = zorvel::StringUtils::string_format("bytes=%lld-%lld", static_cast<long long>(offset),
                                                    static_cast<long long>(offset + length - 1));
    } else {
        // Still a ranged request: the client then takes partial content for
        // the file's rest as well as the whole file.
        fileRange = std::make_shared<FileRangeImp>(offset, FileRangeImp::kToTheEnd);
        range_ = zorvel::StringUtils::string_format("bytes=%lld-", static_cast<long long>(offset));
    }
}

void ApiDownloadFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("Range", range_);
    serializer->setString("mt", mt_);
    serializer->setString("itemid", itemId_);
    serializer->setString("appouterid", appouterid_);
    if (!owner_.empty()) serializer->setString("owner", owner_);
}

ApiGetPartitionInfoRequest::ApiGetPartitionInfoRequest(std::string accessTarget)
    : CFileBaseRequest(std::move(accessTarget)) {}

void ApiGetPartitionInfoRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiGetPartitionInfoRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetPartitionInfoResponse>(answer);
}

ApiGetPartitionPermissionRequest::ApiGetPartitionPermissionRequest(std::string accessTarget)
    : CFileBaseRequest(std::move(accessTarget)) {}

void ApiGetPartitionPermissionRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiGetPartitionPermissionRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiGetPartitionPermissionResponse>(answer);
}

ApiListFilesRequest::ApiListFilesRequest(std::string accessTarget, std::string changedKey, std::string parentDirId,
                                         int32_t offset, int32_t count, std::shared_ptr<MtUser> user)
    : CFileBaseRequest(std::move(accessTarget)),
      changedKey_(std::move(changedKey)),
      parentDirId_(std::move(parentDirId)),
      offset_(offset),
      count_(count),
      user_(std::move(user)) {}

void ApiListFilesRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user_);
    serializer->setString("listWhat", "both");
    if (!changedKey_.empty()) serializer->setString("changedKey", changedKey_);
    serializer->setString("parentDirItemId", parentDirId_.empty() ? std::string("/#user/") : parentDirId_);
    serializer->setInt("offset", offset_);
    serializer->setInt("count", count_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiListFilesRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiListFilesResponse>(answer);
}

ApiNetDiskListByTagIdRequest::ApiNetDiskListByTagIdRequest(std::string accessTarget, std::string tagId,
                                                           std::shared_ptr<MtUser> user, int32_t offset, int32_t count)
    : CFileBaseRequest(std::move(accessTarget)),
      tagId_(std::move(tagId)),
      user_(std::move(user)),
      offset_(offset),
      count_(count) {}

void ApiNetDiskListByTagIdRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", user_);
    if (!tagId_.empty()) serializer->setString("tagId", tagId_);
    serializer->setInt("offset", offset_);
    serializer->setInt("count", count_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiNetDiskListByTagIdRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiListFilesResponse>(answer);
}

ApiPreUploadFileRequest::ApiPreUploadFileRequest(int64_t size, std::string mt, std::string appouterid)
    : size_(size), mt_(std::move(mt)), appouterid_(std::move(appouterid)) {
    cfileDefinitions();
}

void ApiPreUploadFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setString("mt", mt_);
    serializer->setString("size", std::to_string(size_));
    if (!appouterid_.empty()) serializer->setString("appouterid", appouterid_);
}

std::shared_ptr<ApiBaseResponse> ApiPreUploadFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiPreuploadResponse>(answer);
}

ApiRemoveFileRequest::ApiRemoveFileRequest(std::string accessTarget, std::string itemId)
    : CFileBaseRequest(std::move(accessTarget)), itemId_(std::move(itemId)) {}

void ApiRemoveFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    serializer->setString("itemId", itemId_);
    writeAccessTarget(serializer);
}

ApiSearchFileRequest::ApiSearchFileRequest(std::string accessTarget, std::string keyword, int32_t offset, int32_t count)
    : CFileBaseRequest(std::move(accessTarget)), keyword_(std::move(keyword)), offset_(offset), count_(count) {}

void ApiSearchFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    serializer->setString("keyword", keyword_);
    serializer->setInt("offset", offset_);
    serializer->setInt("count", count_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiSearchFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiSearchFileResponse>(answer);
}

ApiUpdateFileRequest::ApiUpdateFileRequest(std::string accessTarget, std::string itemId, std::string newName)
    : CFileBaseRequest(std::move(accessTarget)), itemId_(std::move(itemId)), newName_(std::move(newName)) {}

void ApiUpdateFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    ApiBaseRequest::serialize(serializer);
    serializer->setObject("user", ownUser_);
    serializer->setString("itemId", itemId_);
    serializer->setString("name", newName_);
    writeAccessTarget(serializer);
}

std::shared_ptr<ApiBaseResponse> ApiUpdateFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiCreateFileResponse>(answer);
}

ApiUploadFileRequest::ApiUploadFileRequest(std::string uploadId, std::string fileUrl, std::string fileName,
                                           int64_t offset, int64_t length, std::string appouterid)
    : uploadId_(std::move(uploadId)),
      fileUrl_(std::move(fileUrl)),
      fileName_(std::move(fileName)),
      appouterid_(std::move(appouterid)) {
    cfileDefinitions();
    const std::string path = zorvel::StringUtils::FilePathFromURL(fileUrl_);
    if (fileName_.empty()) fileName_ = zorvel::FileUtils::fileNameFromfilePath(path);
    int64_t size = 0;
    if (auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load())
        size = files->GetFileSize(path);
    if (offset + length < size) {
        fileRange = std::make_shared<FileRangeImp>(offset, offset + length - 1);
    } else if (offset >= 1) {
        fileRange = std::make_shared<FileRangeImp>(offset, size - 1);
    }
}

void ApiUploadFileRequest::serialize(const std::shared_ptr<ISerializer>& serializer) {
    // No "fp": the chunk's parameters are its URL's.
    serializer->setString("form_data_name", fileName_);
    serializer->setString("filename", fileName_);
    if (fileRange) {
        serializer->setString("NDPartition", zorvel::StringUtils::string_format(
                                                 "bytes=%lld-%lld", static_cast<long long>(fileRange->start()),
                                                 static_cast<long long>(fileRange->end())));
    }
    serializer->setString("uploadid", uploadId_);
    if (!appouterid_.empty()) serializer->setString("appouterid", appouterid_);
}

std::shared_ptr<ApiBaseResponse> ApiUploadFileRequest::parseResponse(const json11::Json& answer) {
    return std::make_shared<ApiUploadFileResponse>(answer);
}

}  // namespace wan
