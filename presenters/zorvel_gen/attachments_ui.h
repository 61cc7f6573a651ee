// The generated interfaces of attachment lists as the screens see them: one
// row of a list (`AttachmentViewModel`), the list itself (`AttachmentsUI`),
// the screen's callbacks (`AttachmentsInterface`) and the resolver that
// tells a mail body where its inline images are (`RichBodyProcessor`).
// Slot order is the order below; the bridge calls them by that order.
//
// Threads: a list and its rows live on "main" (see wan::AttachmentsPresenter
// for which callback arrives where); the resolver may be called from any
// thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "driver/zorvel_gen/asset.h"
#include "driver/zorvel_gen/callbacks.h"
#include "src/mail_common/zorvel_gen/file_module.h"

namespace wan {
class Account;
class Attachment;
class BigAttachment;
}  // namespace wan

namespace zorvel_gen {

// Where a mail body finds one inline image: `cid` is "cid:" and the image's
// content id; `src` the local file's address when `download` is true, else
// the service's address of the file (which carries no token).
struct InlineImageSource {
    std::string cid;
    std::string src;
    bool download = false;
};

class RichBodyProcessor {
public:
    virtual ~RichBodyProcessor() = default;

    // The one resolver of the process, made on the first call.
    static std::shared_ptr<RichBodyProcessor> GetInstance();

    // One record per inline row of `attachments`, in list order; other rows
    // give none. Synchronous.
    virtual std::vector<InlineImageSource> GetInlineImageSource(
        const std::shared_ptr<wan::Account>& account, const std::string& hostItemId, const std::string& ownerEmail,
        const std::vector<std::shared_ptr<wan::Attachment>>& attachments) = 0;
};

// One row of an attachment list: a file the user added, a stored attachment
// of a mail, event or signature, or a big attachment.
class AttachmentViewModel {
public:
    using DownloadSuccess = FileModule::Success;
    using DownloadFailure = FileModule::Failure;

    virtual ~AttachmentViewModel() = default;

    // "__nimbra_" and the MD5 of the URL's file path: the content id of an
    // inline image made from a local file; the same file gives the same id.
    static std::string GenerateCIDFromURL(const std::string& url);

    virtual int32_t modelId() = 0;
    virtual std::string localUrl() = 0;
    virtual std::string thumbnailUrl() = 0;
    virtual std::shared_ptr<wan::Attachment> dataModel() = 0;
    virtual std::shared_ptr<wan::BigAttachment> bigDataModel() = 0;
    virtual std::string hostItemId() = 0;
    virtual std::string contentId() = 0;
    virtual std::string fileName() = 0;
    virtual std::string extension() = 0;
    virtual std::string displaySize() = 0;
    virtual bool isLocalExist() = 0;
    virtual bool isBigAttachment() = 0;
    virtual bool isBigAttachmentCompleted() = 0;
    virtual void restartBigAttachmentUpload() = 0;
    virtual void pauseBigAttachmentUpload() = 0;
    // Starts the download of a stored attachment's file. Exactly one of
    // `success` and `failure` follows a download that started; a call while
    // one runs, or on a row that cannot download, starts nothing.
    virtual void download(DownloadSuccess success, DownloadFailure failure,
                          const std::shared_ptr<ProgressCallback>& progress) = 0;
};

using AttachmentViewModels = std::vector<std::shared_ptr<AttachmentViewModel>>;

// The screen of an attachment list.
class AttachmentsInterface {
public:
    virtual ~AttachmentsInterface() = default;

    virtual void OnAttachmentsUpdate(AttachmentType type, const std::string& parentBizId) = 0;
    virtual void OnUpdateAttachmentFailure(int32_t code, const std::string& message) = 0;
    virtual void OnAttachmentUploadProgressChanged(const std::shared_ptr<AttachmentViewModel>& row, int64_t sent,
                                                   int64_t total) = 0;
    virtual void onAttachmentUploadFinished(const std::shared_ptr<AttachmentViewModel>& row) = 0;
    virtual void onAttachmentUploadFailed(const std::shared_ptr<AttachmentViewModel>& row,
                                          const std::shared_ptr<Error>& error) = 0;
};

class AttachmentsUI {
public:
    virtual ~AttachmentsUI() = default;

    // A list over the process's file module and a new preview service, with
    // no owner and stale loads dropped. Null without an account.
    static std::shared_ptr<AttachmentsUI> CreateInstance(const std::shared_ptr<wan::Account>& account);

    virtual void LoadAttachments(int64_t parentId, int32_t parentType, const std::string& parentBizId,
                                 AttachmentType type) = 0;
    virtual void AddAssetsAsAttachment(const std::vector<std::shared_ptr<Asset>>& assets) = 0;
    virtual int64_t getAttachmentSize() = 0;
    virtual void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<Asset>>& assets) = 0;
    virtual void AddInlineAttachment(const std::shared_ptr<wan::Attachment>& row, const std::string& mailId) = 0;
    virtual void RemoveAttachments(const AttachmentViewModels& rows) = 0;
    virtual void UpdateInlineAttachments(const std::vector<std::string>& contentIds) = 0;
    virtual std::vector<std::shared_ptr<wan::Attachment>> GenerateDataModel() = 0;
    virtual std::vector<std::shared_ptr<wan::BigAttachment>> GenerateBigAttachmentDataModel() = 0;
    virtual void Discard() = 0;
    virtual void AddInterface(const std::shared_ptr<AttachmentsInterface>& ui) = 0;
    virtual bool hasChanged() = 0;
    virtual int64_t totalByteSize() = 0;
    virtual std::vector<InlineImageSource> inlineResources() = 0;
    virtual AttachmentViewModels inlineAttachments() = 0;
    virtual AttachmentViewModels attachments() = 0;
    virtual AttachmentViewModels bigAttachments() = 0;
    virtual AttachmentViewModels attachmentsIncludeBigAttachment() = 0;
    virtual void SetAsCalendarMode(bool calendarMode) = 0;
};

}  // namespace zorvel_gen
