#include "presenters/attachment/attachment_view_model_imp.h"
#include "presenters/attachment/attachment_size_text.h"

#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "src/mail_common/attachment/attachments.h"
#include "src/mail_common/file/file_module.h"
#include "src/skeleton/sdk/post_to_main.h"

namespace wan {
namespace {

constexpr int32_t kDownloaded = 2;

bool fileExists(const std::string& url) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    return files && files->IsFileExist(zorvel::StringUtils::FilePathFromURL(url));
}

}  // namespace

AttachmentViewModelImp::AttachmentViewModelImp(std::string localUrl, std::string thumbnailUrl, std::string fileName,
                                               int64_t byteSize, std::shared_ptr<Attachment> dataModel,
                                               std::shared_ptr<MutableBigAttachment> bigDataModel,
                                               std::string hostItemId)
    : byteSize_(byteSize),
      thumbnailUrl_(std::move(thumbnailUrl)),
      fileName_(std::move(fileName)),
      localUrl_(std::move(localUrl)),
      hostItemId_(std::move(hostItemId)),
      dataModel_(std::move(dataModel)),
      bigDataModel_(std::move(bigDataModel)) {}

AttachmentViewModelImp::~AttachmentViewModelImp() {
    if (!bigDataModel_ || !cloudFile_ || cloudFile_->syncStatus() == 0) return;
    // The last holder of a row may let it go on any thread (a closure handed
    // from a database queue to "main" is also destroyed where it was made),
    // and the pause is a message of the drive's queues, which live on
    // "main".
    runOnMain([file = cloudFile_] { file->Pause(); });
}

std::string AttachmentViewModelImp::contentId() {
    if (dataModel_) return dataModel_->contentID();
    return GenerateCIDFromURL(localUrl_);
}

std::string AttachmentViewModelImp::extension() {
    const auto pieces = zorvel::StringUtils::string_split(fileName_, ".");
    return pieces.size() >= 2 ? pieces.back() : std::string();
}

std::string AttachmentViewModelImp::displaySize() { return AttachmentSizeText(byteSize_); }

bool AttachmentViewModelImp::isLocalExist() {
    if (!fileExists(localUrl_)) return false;
    return !dataModel_ || dataModel_->downloadStatus() == kDownloaded;
}

bool AttachmentViewModelImp::isBigAttachmentCompleted() {
    return bigDataModel_ && !bigDataModel_->bigAttachmentID().empty();
}

void AttachmentViewModelImp::restartBigAttachmentUpload() {
    if (!cloudFile_) return;
    if (auto delegate = uploadDelegate_.lock()) delegate->StartUpload(shared_from_this(), cloudFile_);
}

void AttachmentViewModelImp::pauseBigAttachmentUpload() {
    if (cloudFile_ && cloudFile_->syncStatus() != 0) cloudFile_->Pause();
}

void AttachmentViewModelImp::download(DownloadSuccess success, DownloadFailure failure,
                                      const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) {
    if (downloading() || !dataModel_ || !account_ || hostItemId_.empty()) return;
    auto files = FileModule::GetInstance();
    if (!files) return;
    std::weak_ptr<AttachmentViewModelImp> weak = weak_from_this();
    // A failed download ends the download as a completed one does: the row
    // must be able to try again.
    auto onDone = [weak, success = std::move(success)] {
        if (auto self = weak.lock()) self->endDownload();
        if (success) success();
    };
    auto onFailed = [weak, failure = std::move(failure)](const std::shared_ptr<zorvel_gen::Error>& error) {
        if (auto self = weak.lock()) self->endDownload();
        if (failure) failure(error);
    };
    downloadStarting_ = true;
    auto task = files->downloadAttachment(dataModel_, hostItemId_, "", account_, std::move(onDone),
                                          std::move(onFailed), progress);
    // An answer given during the call has already ended the download; a
    // null handle means nothing started and nothing will answer.
    const bool answered = !downloadStarting_;
    downloadStarting_ = false;
    if (!answered) downloadTask_ = std::move(task);
}

void AttachmentViewModelImp::endDownload() {
    downloadTask_.reset();
    downloadStarting_ = false;
}

}  // namespace wan

namespace zorvel_gen {

std::string AttachmentViewModel::GenerateCIDFromURL(const std::string& url) {
    return std::string(wan::Attachments::kInlinePrefix) +
           zorvel::StringUtils::md5(zorvel::StringUtils::FilePathFromURL(url));
}

}  // namespace zorvel_gen
