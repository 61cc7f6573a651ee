#include "src/mail_common/attachment/attachment_item.h"

#include <functional>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util/uuid.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "driver/task/am_task_center.h"
#include "src/mail_common/attachment/download_attachment_task.h"
#include "src/mail_common/attachment/download_thumbnail_task.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/file/file_module.h"
#include "src/mail_common/folder/folder_item_tasks.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/biz/get_preview_url_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {

std::shared_ptr<zorvel_gen::PlatformFileManager> fileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
}

std::string documentsDirectory() { return SDKContext::sharedInstance()->GetConfigValue(kConfigDocPath); }

// Puts a copy of `source` at `target`, replacing a file there: the copy is
// made beside the target (under a short name of its own, whatever the
// target's length) and renamed over it in one step, so that a failed copy or
// rename, or a crash, leaves whatever was at the target. Null when the file
// is there.
ErrorPtr copyToTarget(const std::string& source, const std::string& target) {
    if (target.empty() || target == source) return nullptr;
    auto files = fileManager();
    auto failed = [] {
        return std::make_shared<Error>(AttachmentItem::kErrorCopyFailed, "the file could not be copied to the target",
                                       false);
    };
    if (!files || files->IsPathDir(target)) return failed();
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash);
    const std::string temporary = folder + "/." + zorvel::random_uuid() + ".part";
    if (!files->CopyTheFile(source, temporary)) {
        files->DeleteTheFile(temporary);
        return failed();
    }
    if (!files->ReplaceTheFile(temporary, target)) {
        files->DeleteTheFile(temporary);
        return failed();
    }
    return nullptr;
}

// Copies on a thread of its own (a file may be large) and answers on "main".
void copyToTargetThenAnswer(const std::string& source, const std::string& target,
                            std::function<void(const ErrorPtr&)> answer) {
    static const std::shared_ptr<zorvel_gen::PlatformThread> thread = [] {
        auto threads = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
        return threads ? threads->CreateThread("attachment-save", zorvel_gen::ThreadType::SERIAL) : nullptr;
    }();
    auto work = [source, target, answer = std::move(answer)] {
        ErrorPtr error = copyToTarget(source, target);
        postToMain([answer, error] { answer(error); });
    };
    if (thread) {
        thread->DispatchAsync(work);
    } else {
        work();
    }
}

// An operation that cannot start still ends: its failure path hears why,
// once, with code -1.
void refuseItemOperation(const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback, const std::string& reason) {
    AnswerCallback(callback, std::make_shared<Error>(-1, reason, false));
}

bool queueTask(const std::shared_ptr<AMBaseTask>& task) {
    auto center = SDKRoot::GetTaskCenter();
    if (!center) return false;
    center->addTask(task, AttachmentItem::kQueueId);
    return true;
}

}  // namespace

AttachmentItem::AttachmentItem(std::shared_ptr<Account> account, std::string ownerEmail,
                               std::shared_ptr<Attachment> row, std::string parentItemId, int32_t index,
                               std::string businessType, std::string spaceId)
    : account_(std::move(account)),
      ownerEmail_(std::move(ownerEmail)),
      attachment_(std::move(row)),
      parentItemId_(std::move(parentItemId)),
      businessType_(std::move(businessType)),
      spaceId_(std::move(spaceId)),
      previewService_(PreviewService::CreateForAccount(account_ ? account_->email() : std::string())),
      index_(index) {
    if (!parentItemId_.empty() && attachment_) {
        imageBaseUrl_ = previewService_->GetBaseURLForImage(businessType_, "", parentItemId_, attachment_->attachmentID());
    }
}

int64_t AttachmentItem::size() { return attachment_ ? attachment_->byteLength() : 0; }

std::string AttachmentItem::fileName() { return attachment_ ? attachment_->fileNameInServer() : std::string(); }

std::string AttachmentItem::attachmentId() { return attachment_ ? attachment_->attachmentID() : std::string(); }

std::string AttachmentItem::contentId() { return attachment_ ? attachment_->contentID() : std::string(); }

std::string AttachmentItem::localPath() {
    if (localPath_.empty() && attachment_) localPath_ = DownloadAttachmentTask::LocalPathOf(*attachment_);
    return localPath_;
}

int64_t AttachmentItem::downloadStatus() {
    const int32_t status = attachment_ ? attachment_->downloadStatus() : 0;
    if (status < 0 || status > 4) return 0;
    if (status != DownloadAttachmentTask::kStatusDownloaded) return status;
    const std::string path = localPath();
    auto files = fileManager();
    return !path.empty() && files && files->IsFileExist(path) ? status : 0;
}

bool AttachmentItem::previewable() {
    if (!previewableKnown_) {
        previewable_ = DocPreviewManager::sharedInstance()->CanPreview(fileName());
        previewableKnown_ = true;
    }
    return previewable_;
}

std::string AttachmentItem::thumbnailUrl(float width, float height) {
    if (!imageBaseUrl_.empty()) {
        return previewService_->GetFullURLForImageFromBaseURL(imageBaseUrl_, static_cast<int32_t>(width),
                                                              static_cast<int32_t>(height), PreviewService::kImageQuality);
    }
    if (!attachment_ || attachment_->thumbnailPath().empty()) return std::string();
    return zorvel::StringUtils::URLFromFilePath(
        zorvel::StringUtils::fullPathFromRelativePath(attachment_->thumbnailPath(), documentsDirectory()));
}

std::string AttachmentItem::downloadUrl() {
    if (!parentItemId_.empty() && attachment_ && !attachment_->attachmentID().empty()) {
        const std::string fileType = attachment_->parentType() == kAttachmentParentCalendar ? "3" : "0";
        return previewService_->GetOriginURLForAttachment(parentItemId_, attachment_->attachmentID(),
                                                          attachment_->fileNameInServer(), spaceId_, "", fileType,
                                                          ownerEmail_);
    }
    return zorvel::StringUtils::URLFromFilePath(localPath());
}

std::shared_ptr<zorvel_gen::ICancel> AttachmentItem::GetPreviewURL(
    const std::shared_ptr<zorvel_gen::StringCallback>& success,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    if (parentItemId_.empty() || !attachment_) {
        refuseItemOperation(failure, attachment_ ? "the attachment has no item id" : "no attachment");
        return nullptr;
    }
    auto task = std::make_shared<GetPreviewURLTask>(account_ ? account_->email() : std::string(), businessType_, "",
                                                    attachment_->attachmentID(), parentItemId_, "");
    std::weak_ptr<GetPreviewURLTask> weak = task;
    task->successCallback = [weak, success] {
        auto self = weak.lock();
        if (self && success) success->call(self->url);
    };
    task->failureCallback = [failure](const ErrorPtr& error) { AnswerCallback(failure, error ? error : MakeError(-1)); };
    if (queueTask(task)) return task;
    refuseItemOperation(failure, "no task centre");
    return nullptr;
}

void AttachmentItem::Delete() {
    if (auto collection = collection_.lock()) collection->RemoveAt(index_);
}

void AttachmentItem::markDownloaded() {
    if (!attachment_) return;
    auto copy = attachment_->mutableCopy();
    copy->setDownloadStatus(DownloadAttachmentTask::kStatusDownloaded);
    attachment_ = copy;
}

std::shared_ptr<zorvel_gen::ICancel> AttachmentItem::SaveAsFile(
    const std::string& targetPath, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& completion) {
    const std::string path = localPath();
    if (path.empty() || !attachment_) {
        refuseItemOperation(completion, attachment_ ? "the attachment has no local path" : "no attachment");
        return nullptr;
    }
    auto files = fileManager();
    if (files && files->IsFileExist(path)) {
        markDownloaded();
        copyToTargetThenAnswer(path, targetPath, [completion](const ErrorPtr& error) {
            AnswerCallback(completion, error);
        });
        return nullptr;
    }
    auto module = FileModule::GetInstance();
    if (!module) {
        refuseItemOperation(completion, "no file module");
        return nullptr;
    }
    std::weak_ptr<AttachmentItem> weak = weak_from_this();
    auto success = [weak, completion, path, targetPath] {
        if (auto self = weak.lock()) self->markDownloaded();
        // The download lands at the attachment's own file; a save to
        // another place is complete once the copy is there too.
        copyToTargetThenAnswer(path, targetPath, [completion](const ErrorPtr& error) {
            AnswerCallback(completion, error);
        });
    };
    auto failure = [completion](const ErrorPtr& error) { AnswerCallback(completion, error ? error : MakeError(-1)); };
    return module->downloadAttachment(attachment_, parentItemId_, spaceId_, ownerEmail_, account_, success, failure,
                                      progress);
}

std::shared_ptr<zorvel_gen::ICancel> AttachmentItem::GetThumbnail(
    float width, float height, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
    const std::shared_ptr<zorvel_gen::DataCallback>& data,
    const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) {
    if (parentItemId_.empty() || !attachment_) {
        refuseItemOperation(failure, attachment_ ? "the attachment has no item id" : "no attachment");
        return nullptr;
    }
    auto task = std::make_shared<DownloadThumbnailTask>(account_ ? account_->email() : std::string(), data,
                                                        businessType_, "", attachment_->attachmentID(), parentItemId_,
                                                        static_cast<int32_t>(width), static_cast<int32_t>(height));
    task->failureCallback = [failure](const ErrorPtr& error) { AnswerCallback(failure, error ? error : MakeError(-1)); };
    task->progressCallback = [progress](uint64_t current, uint64_t total, const std::string&) {
        if (progress) progress->call(static_cast<int64_t>(current), static_cast<int64_t>(total));
    };
    if (queueTask(task)) return task;
    refuseItemOperation(failure, "no task centre");
    return nullptr;
}

}  // namespace wan
