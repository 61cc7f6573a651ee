#include "src/skeleton/biz/upload_avatar_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/skeleton/biz/account_requests.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kUploadAvatarTaskModule = "UploadAvatarTask";

void removeFile(const std::string& path) {
    if (auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager) files->DeleteTheFile(path);
}

}  // namespace

UploadAvatarTask::UploadAvatarTask(std::shared_ptr<SDKContext> context, const std::string& accountKey,
                                   std::vector<uint8_t> image, float size)
    : BizBaseTask(std::move(context), accountKey), image(std::move(image)), size(size) {}

std::string UploadAvatarTask::ExtensionFor(const std::vector<uint8_t>& image) {
    if (image.empty()) return "bmp";
    switch (image.front()) {
        case 0x42: return "bmp";
        case 0x47: return "gif";
        case 0x49:
        case 0x4D: return "tiff";
        case 0x89: return "png";
        case 0xFF: return "jpg";
        default: return "bmp";
    }
}

void UploadAvatarTask::fail(const std::string& message) {
    complete(std::make_shared<Error>(-999, message, false));
}

void UploadAvatarTask::process() {
    if (image.empty()) {
        fail("no image to upload");
        return;
    }
    auto database = GetContext();
    if (!database) {
        fail("no user database for the account");
        return;
    }
    std::weak_ptr<UploadAvatarTask> weak = weak_from_this();
    // The write queue only takes the file work off "main"; the connection is
    // not used.
    database->executeReadWrite([weak](const std::shared_ptr<gem::ReadWriteConnection>&) {
        if (auto self = weak.lock()) self->SaveAvatar();
    });
}

void UploadAvatarTask::SaveAvatar() {
    const std::string folder = (context ? context : SDKContext::sharedInstance())->GetConfigValue(kConfigCachePath);
    const std::string fileName = "my_avatar." + ExtensionFor(image);
    // A file of this attempt's own (the name the service sees stays
    // fileName): two uploads sharing one file could each send the other's
    // picture.
    const std::string path =
        folder + "/my_avatar-" + zorvel::StringUtils::generateUUID() + "." + ExtensionFor(image);
    std::weak_ptr<UploadAvatarTask> weak = weak_from_this();
    const auto& files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
    if (!folder.empty() && files && !files->IsFileExist(folder)) files->MakeDir(folder);
    // A picture not written ends the task: uploading whatever the path holds
    // would set a wrong avatar and answer success.
    if (folder.empty() ||
        zorvel::FileUtils::writeFile(image.data(), static_cast<int64_t>(image.size()), path) != 0) {
        LogError(kUploadAvatarTaskModule, "SaveAvatar", identifier(), "the picture could not be written");
        postToMain([weak] {
            if (auto self = weak.lock()) self->fail("the picture could not be written");
        });
        return;
    }
    postToMain([weak, path, fileName] {
        if (auto self = weak.lock()) {
            self->DoUpload(path, fileName);
        } else {
            removeFile(path);
        }
    });
}

void UploadAvatarTask::DoUpload(const std::string& path, const std::string& fileName) {
    auto request = std::make_shared<ApiUploadAvatarRequest>(path, fileName, size);
    std::weak_ptr<UploadAvatarTask> weak = weak_from_this();
    request->onSuccess = [weak, path](const std::shared_ptr<ApiBaseResponse>& response) {
        removeFile(path);
        auto self = weak.lock();
        if (!self) return;
        auto answer = std::dynamic_pointer_cast<ApiUploadAvatarResponse>(response);
        self->StoreAvatarId(answer ? answer->fileId : std::string());
    };
    request->onFailure = [weak, path](const std::shared_ptr<ApiBaseResponse>& response) {
        removeFile(path);
        auto self = weak.lock();
        if (!self) return;
        self->complete(std::make_shared<Error>(response ? response->resultCode : -999,
                                               response ? response->resultMsg : "", true));
    };
    request->onUploadProgress = [weak](int64_t done, int64_t total) {
        auto self = weak.lock();
        if (self && self->progressCallback) {
            self->progressCallback(static_cast<uint64_t>(done), static_cast<uint64_t>(total), "");
        }
    };
    sendRequest(request);
}

void UploadAvatarTask::StoreAvatarId(const std::string& fileId) {
    auto accounts = SDKContext::sharedInstance()->rootContext();
    if (!accounts) {
        fail("no account database");
        return;
    }
    std::weak_ptr<UploadAvatarTask> weak = weak_from_this();
    const std::string key = accountKey;
    accounts->executeReadWrite2([weak, key, fileId](const std::shared_ptr<gem::ReadWriteConnection>& connection,
                                                    gem::TransactionCompletion& completion) {
        if (!weak.lock()) return;
        bool written = true;
        if (auto query = Account::queryWithCondition("email = ?", connection)) {
            query->bind(key);
            auto rows = Account::objectsFromQuery(query);
            if (!rows.empty() && rows.front()) {
                auto changed = rows.front()->mutableCopy();
                changed->setAvatarID(fileId);
                written = changed->updateObject(connection);
            }
        }
        // No row for the address is a success; a write that failed is not.
        completion = [weak, written](const gem::TransactionResult& result) {
            const bool stored = written && result.committed();
            postToMain([weak, stored] {
                auto self = weak.lock();
                if (!self) return;
                if (stored) {
                    self->complete(nullptr);
                } else {
                    self->fail("the avatar id was not stored");
                }
            });
        };
    });
}

}  // namespace wan
