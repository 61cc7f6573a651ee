#include "src/mail_common/signature/update_signature_task.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "driver/util/log_line.h"
#include "gem/context.h"
#include "src/mail_common/attachment/attachment_item.h"
#include "src/mail_common/requests/api_content_requests.h"
#include "src/mail_common/signature/signature.h"
#include "src/mail_common/signature/signature_sync_entity.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kUpdateSignatureTaskModule = "UpdateSignatureTask";
constexpr const char* kItemName = "mails";
constexpr int32_t kNotRecordedCode = 300;

ErrorPtr updateSignatureTaskErrorOf(const std::shared_ptr<ApiBaseResponse>& response) {
    return std::make_shared<Error>(response ? response->resultCode : -1,
                                   response ? response->resultMsg : std::string(), true);
}

}  // namespace

UpdateSignatureHandler::UpdateSignatureHandler(std::shared_ptr<Signature> signature, int32_t action)
    : signature_(std::move(signature)), action_(action) {}

const std::string& UpdateSignatureHandler::getItemName() {
    static const std::string* name = new std::string(kItemName);
    return *name;
}

std::vector<std::shared_ptr<ISerializable>> UpdateSignatureHandler::getUpdateItems() {
    return {std::make_shared<SignatureSyncEntity>(signature_, action_)};
}

void UpdateSignatureHandler::onUpdateComplete(const std::shared_ptr<gem::Context>&,
                                              const std::shared_ptr<ItemsUpdateResponseV1>& response) {
    completionError_ = nullptr;
    if ((action_ != 1 && action_ != 2) || !response || !signature_) return;
    const auto& mails = response->data[kItemName].array_items();
    if (mails.empty()) return;
    if (!signature_->OnSyncSuccess(mails.front()["itemId"].string_value())) {
        completionError_ = std::make_shared<Error>(kNotRecordedCode, "the signature's item id could not be stored",
                                                   false);
    }
}

UpdateSignatureTask::UpdateSignatureTask(std::shared_ptr<SDKContext> context, std::shared_ptr<Account> account,
                                         std::shared_ptr<Signature> signature, bool isDelete)
    : BizBaseTask(std::move(context), std::move(account)), signature_(std::move(signature)), delete_(isDelete) {}

void UpdateSignatureTask::process() {
    if (!signature_) return failWithError(std::make_shared<Error>(-999, "no signature", false));
    const auto& resources = signature_->resourceList();
    for (int32_t i = 0; resources && i < resources->count(); ++i) {
        auto item = std::dynamic_pointer_cast<AttachmentItem>(resources->item(i));
        auto row = item ? item->GetAttachment() : nullptr;
        if (row && row->tempLocationAtServer().empty() && row->attachmentID().empty()) uploads_.push_back(row);
    }
    if (delete_ || uploads_.empty()) return doUpdate();
    UploadNext();
}

void UpdateSignatureTask::UploadNext() {
    if (uploads_.empty()) return doUpdate();
    auto row = uploads_.front();
    uploads_.erase(uploads_.begin());
    doUpload(row);
}

void UpdateSignatureTask::doUpload(const std::shared_ptr<Attachment>& row) {
    std::string address = row->localURL();
    if (!row->relativePath().empty()) {
        const std::string documents = SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath);
        address = zorvel::StringUtils::URLFromFilePath(
            zorvel::StringUtils::fullPathFromRelativePath(row->relativePath(), documents));
    }
    // The address less its query and fragment, which may carry a token.
    LogInfo(kUpdateSignatureTaskModule, "uploadAttachment", "", "initial upload request, file url = %s",
            LogSafePath(address).c_str());
    auto request = std::make_shared<ApiUploadAttachmentRequest>(address);
    std::weak_ptr<UpdateSignatureTask> weak = weak_from_this();
    request->onSuccess = [weak, row](const std::shared_ptr<ApiBaseResponse>& response) {
        auto self = weak.lock();
        if (!self) return;
        auto upload = std::dynamic_pointer_cast<ApiUploadAttachmentResponse>(response);
        const std::string location = upload ? upload->tempLocation : std::string();
        // Without a location the image would be uploaded again and again.
        if (location.empty()) {
            return self->failWithError(std::make_shared<Error>(-2, "upload answered no location", false));
        }
        auto database = self->GetContext();
        if (!database) return self->failWithError(std::make_shared<Error>(-999, "the account's database is not open", false));
        database->executeWrite(
            [row, location](const std::shared_ptr<gem::ReadWriteConnection>& connection, bool& rollback,
                            gem::TransactionCompletion&) {
                auto copy = row->mutableCopy();
                copy->setTempLocationAtServer(location);
                if (!copy->updateObject(connection)) rollback = true;
            },
            [weak](const gem::TransactionResult& result) {
                // Without its stored location the image would go up with
                // the signature missing: the update is not sent.
                ErrorPtr error;
                if (!result.committed()) {
                    error = std::make_shared<Error>(-999, "the image's upload was not stored: " + result.message, false);
                }
                postToMain([weak, error] {
                    auto self = weak.lock();
                    if (!self) return;
                    if (error) return self->failWithError(error);
                    self->UploadNext();
                });
            });
    };
    request->onFailure = [weak](const std::shared_ptr<ApiBaseResponse>& response) {
        if (auto self = weak.lock()) self->failWithError(updateSignatureTaskErrorOf(response));
    };
    sendRequest(request);
}

void UpdateSignatureTask::doUpdate() {
    auto database = GetContext();
    if (!database) return failWithError(std::make_shared<Error>(-999, "the account's database is not open", false));
    std::weak_ptr<UpdateSignatureTask> weak = weak_from_this();
    const int64_t rid = signature_->rid();
    // Read after the uploads' writes have committed, so the rows carry the
    // locations they wrote.
    const bool started = database->executeRead([weak, rid](const std::shared_ptr<gem::ReadConnection>& connection) {
        auto rows = AttachmentEntity::attachmentsInParentOnConnection(rid, connection, kAttachmentParentSignature);
        // The collection lives on "main".
        postToMain([weak, rows = std::move(rows)] {
            auto self = weak.lock();
            if (!self) return;
            const auto& resources = self->signature_->resourceList();
            resources->Clear();
            resources->LoadFromAttachments(rows, true, false);
            self->doUpdateItems();
        });
    });
    if (!started) failWithError(std::make_shared<Error>(-999, "the account's database is not open", false));
}

void UpdateSignatureTask::doUpdateItems() {
    auto handler = std::make_shared<UpdateSignatureHandler>(
        signature_, delete_ ? UpdateSignatureHandler::kActionDelete : UpdateSignatureHandler::kActionUpdate);
    itemsTask_ = std::make_shared<UpdateItemsTask>(handler, context, account);
    std::weak_ptr<UpdateSignatureTask> weak = weak_from_this();
    itemsTask_->successCallback = [weak] {
        if (auto self = weak.lock()) self->complete(nullptr);
    };
    itemsTask_->failureCallback = [weak](const ErrorPtr& error) {
        if (auto self = weak.lock()) self->failWithError(error);
    };
    itemsTask_->process();
}

void UpdateSignatureTask::failWithError(const ErrorPtr& error) {
    if (error) {
        LogError(kUpdateSignatureTaskModule, "Finish", "", "upload failed %s(%lld)", LogSafeText(error->error_msg()).c_str(),
                 static_cast<long long>(error->error_code()));
    }
    std::weak_ptr<UpdateSignatureTask> weak = weak_from_this();
    postToMain([weak, error] {
        if (auto self = weak.lock()) self->complete(error ? error : MakeError(-1));
    });
}

}  // namespace wan
