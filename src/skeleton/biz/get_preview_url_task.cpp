#include "src/skeleton/biz/get_preview_url_task.h"

#include <mutex>
#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "src/skeleton/biz/account_requests.h"

namespace wan {

std::shared_ptr<DocPreviewManager> DocPreviewManager::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<DocPreviewManager>* instance = nullptr;
    std::call_once(once, [] { instance = new std::shared_ptr<DocPreviewManager>(std::make_shared<DocPreviewManager>()); });
    return *instance;
}

DocPreviewManager::DocPreviewManager()
    : extensions_({"ppt",  "pptx", "pps", "ppsx", "doc",  "docx", "rtf", "wps",  "xls", "xlsx",
                   "csv",  "txt",  "text", "java", "js",  "py",   "pl",  "pm",   "c",   "cpp",
                   "xml",  "php",  "ini", "css",  "html", "htm",  "gif", "bmp",  "png", "jpg",
                   "jpeg", "ico",  "tiff", "tif", "tga",  "pdf",  "zip"}) {}

bool DocPreviewManager::CanPreview(const std::string& filePath) const {
    return extensions_.count(zorvel::FileUtils::fileExtensionFromFilePath(filePath)) != 0;
}

zorvel_gen::FaceCertParams ParseSignedQuery(const std::string& text) {
    zorvel_gen::FaceCertParams params;
    for (const auto& part : zorvel::StringUtils::string_split(text, "&")) {
        const auto pieces = zorvel::StringUtils::string_split(part, "=");
        if (pieces.size() != 2) continue;
        const std::string value = zorvel::StringUtils::url_decode(pieces[1]);
        if (pieces[0] == "sign") {
            params.sign = value;
        } else if (pieces[0] == "app_id") {
            params.appId = value;
        } else if (pieces[0] == "params") {
            params.params = value;
        }
    }
    return params;
}

GetPreviewURLTask::GetPreviewURLTask(const std::string& accountKey, std::string bizType, std::string bizId,
                                     std::string attachId, std::string objectId, std::string owner)
    : RPCBaseTask(accountKey),
      bizType(std::move(bizType)),
      bizId(std::move(bizId)),
      attachId(std::move(attachId)),
      objectId(std::move(objectId)),
      owner(std::move(owner)) {}

void GetPreviewURLTask::process() {
    auto request = std::make_shared<ApiGetPreviewURLRequest>(bizType, bizId, attachId, objectId, owner);
    std::weak_ptr<GetPreviewURLTask> weak = weak_from_this();
    request->onSuccess = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        if (auto answer = std::dynamic_pointer_cast<ApiGetPreviewURLResponse>(response)) self->url = answer->url;
        self->complete(nullptr);
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : "", true));
    };
    // Without a client the send fails the task at once (-999).
    sendRequest(request);
}

}  // namespace wan
