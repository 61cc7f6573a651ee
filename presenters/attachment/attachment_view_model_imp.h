// One row of an attachment list (see AttachmentsPresenter): a file the user
// added, a stored attachment of a mail, event or signature, or a big
// attachment with its cloud-drive file.
//
// The presenter makes rows and sets `modelId`, the cloud file, the upload
// delegate, the account and (when a saved copy is bound) the attachment
// record after construction. A row is always held by a shared pointer: its
// download continuation holds it weakly.
//
// Threads: made, changed and read on "main". The download's answers come
// from the file module, which answers on "main" too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attachment.h"
#include "big_attachment.h"
#include "driver/zorvel_gen/i_cancel.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/cloud_file.h"

namespace wan {

class Account;
class AttachmentViewModelImp;

// How a big attachment row reaches its presenter to start its upload again.
class BigAttachmentModifyDelegate {
public:
    virtual ~BigAttachmentModifyDelegate() = default;
    virtual void StartUpload(const std::shared_ptr<AttachmentViewModelImp>& row,
                             const std::shared_ptr<zorvel_gen::CFile>& file) = 0;
};

class AttachmentViewModelImp final : public zorvel_gen::AttachmentViewModel,
                                     public std::enable_shared_from_this<AttachmentViewModelImp> {
public:
    AttachmentViewModelImp(std::string localUrl, std::string thumbnailUrl, std::string fileName, int64_t byteSize,
                           std::shared_ptr<Attachment> dataModel, std::shared_ptr<MutableBigAttachment> bigDataModel,
                           std::string hostItemId);
    // A big attachment row dropped from every list stops uploading.
    ~AttachmentViewModelImp() override;

    int32_t modelId() override { return modelId_; }
    std::string localUrl() override { return localUrl_; }
    std::string thumbnailUrl() override { return thumbnailUrl_; }
    std::shared_ptr<Attachment> dataModel() override { return dataModel_; }
    std::shared_ptr<BigAttachment> bigDataModel() override { return bigDataModel_; }
    std::string hostItemId() override { return hostItemId_; }
    // The record's content id when there is a record (even an empty one),
    // else the one made from the local file.
    std::string contentId() override;
    std::string fileName() override { return fileName_; }
    // The last "."-separated piece of the name when it has two or more
    // non-empty pieces, else "".
    std::string extension() override;
    // The size as the row writes it (`AttachmentSizeText`).
    std::string displaySize() override;
    // The local file exists and, for a stored attachment, is fully
    // downloaded (status 2).
    bool isLocalExist() override;
    bool isBigAttachment() override { return bigDataModel_ != nullptr; }
    bool isBigAttachmentCompleted() override;
    void restartBigAttachmentUpload() override;
    void pauseBigAttachmentUpload() override;
    // Only rows made by a load of a stored item (record, account and host
    // item id) download; one download at a time. Success and failure both
    // end the download, so a later call starts a new one.
    void download(DownloadSuccess success, DownloadFailure failure,
                  const std::shared_ptr<zorvel_gen::ProgressCallback>& progress) override;

    int64_t byteSize() const { return byteSize_; }
    const std::shared_ptr<MutableBigAttachment>& writableBigDataModel() const { return bigDataModel_; }
    const std::shared_ptr<zorvel_gen::CFile>& cloudFile() const { return cloudFile_; }
    bool downloading() const { return downloadTask_ != nullptr || downloadStarting_; }

    void setModelId(int32_t id) { modelId_ = id; }
    void setCloudFile(std::shared_ptr<zorvel_gen::CFile> file) { cloudFile_ = std::move(file); }
    void setUploadDelegate(std::weak_ptr<BigAttachmentModifyDelegate> delegate) {
        uploadDelegate_ = std::move(delegate);
    }
    void setAccount(std::shared_ptr<Account> account) { account_ = std::move(account); }
    void setDataModel(std::shared_ptr<Attachment> record) { dataModel_ = std::move(record); }

private:
    void endDownload();

    int32_t modelId_ = 0;
    const int64_t byteSize_;
    const std::string thumbnailUrl_;
    const std::string fileName_;
    const std::string localUrl_;
    const std::string hostItemId_;
    std::shared_ptr<Attachment> dataModel_;
    const std::shared_ptr<MutableBigAttachment> bigDataModel_;
    std::weak_ptr<BigAttachmentModifyDelegate> uploadDelegate_;
    std::shared_ptr<zorvel_gen::ICancel> downloadTask_;
    // Set while `downloadAttachment` has not yet returned, so that an answer
    // given before the handle is known still ends the download.
    bool downloadStarting_ = false;
    std::shared_ptr<zorvel_gen::CFile> cloudFile_;
    std::shared_ptr<Account> account_;
};

}  // namespace wan
