// The attachment list of one parent item (a mail being composed or read, a
// calendar event, a signature): ordinary attachments, inline images and big
// attachments, as rows a screen shows (AttachmentViewModelImp).
//
// It loads the rows of a stored parent, takes files the user adds (each of
// the ordinary and inline lists up to 50 MiB), removes rows, uploads big
// attachments to the cloud drive's temporary space, and turns its lists
// back into detached records for saving and sending. The screen hears every
// change through its `AttachmentsInterface`, an owning presenter through
// `AttachmentsModifyDelegate`.
//
// A load replaces the rows of the previous load; rows the user added stay.
// So switching between parents, or loading one parent again, never leaves
// a stored attachment twice in the lists (nor in what is saved or sent).
//
// Threads: every operation is called on "main", and the lists, counters and
// flags are touched only there. A load reads on the serial thread
// "biz.attachment" and applies its rows on "main"; the screen and the owner
// hear a load's outcome on "main", everything else on the caller's thread.
// Each step of an upload, reported on whatever thread the cloud drive uses,
// is handed to "main" first: the row's record and the screen hear it there.
// Continuations hold the presenter weakly and do nothing once it is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ZorvelSDK-Depends/zorvel_gen/platform_thread.h"
#include "attachment.h"
#include "big_attachment.h"
#include "presenters/attachment/attachment_view_model_imp.h"
#include "presenters/zorvel_gen/attachments_ui.h"
#include "presenters/zorvel_gen/cloud_file.h"
#include "src/mail_common/zorvel_gen/file_module.h"
#include "src/mail_common/zorvel_gen/preview_service.h"

namespace wan {

class Account;

// The owner of a list (the compose presenter), told after the user added
// rows (true) and after removals and loads (false).
class AttachmentsModifyDelegate {
public:
    virtual ~AttachmentsModifyDelegate() = default;
    virtual void onAttachmentsModified(bool added) = 0;
};

class AttachmentsPresenter final : public zorvel_gen::AttachmentsUI,
                                   public BigAttachmentModifyDelegate,
                                   public std::enable_shared_from_this<AttachmentsPresenter> {
public:
    using Row = std::shared_ptr<AttachmentViewModelImp>;
    using Rows = std::vector<Row>;

    // The most the rows of the ordinary list, or of the inline list, may
    // hold in all.
    static constexpr int64_t kMaxAttachmentBytes = 52428800;
    // The code of every refusal reported to the screen.
    static constexpr int32_t kRefusedCode = 2;
    // No file module or worker thread to read the rows with.
    static constexpr int32_t kUnavailableCode = 300;
    static constexpr const char* kSizeLimitMessage = "The size of attachments has reached an upper limit";
    static constexpr const char* kDirectoryMessage = "Selected path can not be dir";
    static constexpr const char* kNoCloudDriveMessage = "big attachments not available";
    static constexpr const char* kWorkerThreadName = "biz.attachment";

    // `modifyDelegate` is not owned and may be null; the owner clears it
    // (ClearModifyDelegate) before it goes. With `dropStaleLoads` a load's
    // rows are dropped when another parent was asked for meanwhile. A null
    // `workerThread` is made on the first load.
    AttachmentsPresenter(std::shared_ptr<Account> account, std::shared_ptr<zorvel_gen::FileModule> fileModule,
                         std::shared_ptr<zorvel_gen::IPreviewService> previewService,
                         AttachmentsModifyDelegate* modifyDelegate, bool dropStaleLoads,
                         std::shared_ptr<zorvel_gen::PlatformThread> workerThread);

    // Loads the rows of a stored parent. The same non-empty `parentBizId`
    // as the current one reads nothing and answers the screen at once.
    void LoadAttachments(int64_t parentId, int32_t parentType, const std::string& parentBizId,
                         zorvel_gen::AttachmentType type) override;
    // Adds files as ordinary rows, or inline rows for embedded assets. An
    // asset over its list's limit stops the walk (code 2); a directory is
    // skipped (code 2); an asset already in its list is skipped silently.
    void AddAssetsAsAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override;
    int64_t getAttachmentSize() override;
    // Adds files as big attachments and starts their uploads. Without a
    // cloud drive for the account nothing is added and the screen hears
    // code 2.
    void AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) override;
    void AddInlineAttachment(const std::shared_ptr<Attachment>& row, const std::string& mailId) override;
    // Removes ordinary or big attachment rows by `modelId`; inline rows go
    // through UpdateInlineAttachments.
    void RemoveAttachments(const zorvel_gen::AttachmentViewModels& rows) override;
    // Keeps the inline rows named by content id, in the order named.
    void UpdateInlineAttachments(const std::vector<std::string>& contentIds) override;
    // New detached records (no row id): the ordinary rows, then the inline
    // ones.
    std::vector<std::shared_ptr<Attachment>> GenerateDataModel() override;
    std::vector<std::shared_ptr<BigAttachment>> GenerateBigAttachmentDataModel() override;
    // Empties the lists, pausing every big attachment's upload first.
    void Discard() override;
    // Replaces the screen (null clears it); a screen registered after a
    // load hears it at once.
    void AddInterface(const std::shared_ptr<zorvel_gen::AttachmentsInterface>& ui) override;
    bool hasChanged() override { return hasChanged_; }
    // The ordinary rows of the last applied load, in bytes.
    int64_t totalByteSize() override { return totalByteSize_; }
    std::vector<zorvel_gen::InlineImageSource> inlineResources() override { return inlineImageSources_; }
    zorvel_gen::AttachmentViewModels inlineAttachments() override { return toViewModels(inlineAttachments_); }
    zorvel_gen::AttachmentViewModels attachments() override { return toViewModels(attachments_); }
    zorvel_gen::AttachmentViewModels bigAttachments() override { return toViewModels(bigAttachments_); }
    // Ordinary and big rows by `modelId`, ascending.
    zorvel_gen::AttachmentViewModels attachmentsIncludeBigAttachment() override;
    void SetAsCalendarMode(bool calendarMode) override { calendarMode_ = calendarMode; }

    void ClearModifyDelegate() { modifyDelegate_ = nullptr; }
    // Binds the saved copies of the mail's attachments to the rows whose
    // file they hold (matched by local address).
    void RebindDataModels(const std::vector<std::shared_ptr<Attachment>>& savedRows);
    // Rebuilds the big attachment rows of a stored mail (reply, forward,
    // draft), restarting uploads that had not ended.
    void BuildBigAttachmentViewModel(const std::vector<std::shared_ptr<BigAttachment>>& records);
    // True while a big attachment row's upload has not completed its
    // record: such a mail must not be sent yet.
    bool HasUnfinishedBigAttachment() const;

    // BigAttachmentModifyDelegate
    void StartUpload(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file) override;

private:
    void applyLoadedRows(const std::vector<std::shared_ptr<Attachment>>& rows, zorvel_gen::AttachmentType type);
    void dropRowsOfLastLoad();
    // `_StartUploadBigAttachment`, renamed: C++ reserves a name that begins
    // with an underscore and a capital.
    void startBigAttachmentUpload(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file);
    void onUploadStep(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file, bool finished);
    static void completeBigAttachment(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file);
    std::shared_ptr<zorvel_gen::CFileService> cloudDrive() const;
    void refuse(const std::string& messageKey);
    static zorvel_gen::AttachmentViewModels toViewModels(const Rows& rows);

    std::shared_ptr<zorvel_gen::AttachmentsInterface> interface_;
    const std::shared_ptr<Account> account_;
    const std::shared_ptr<zorvel_gen::FileModule> fileModule_;
    const std::shared_ptr<zorvel_gen::IPreviewService> previewService_;
    std::shared_ptr<zorvel_gen::PlatformThread> workerThread_;
    Rows inlineAttachments_;
    Rows attachments_;
    Rows bigAttachments_;
    std::vector<zorvel_gen::InlineImageSource> inlineImageSources_;
    // The rows the last applied load put in the lists; the next applied
    // load takes them out again.
    Rows lastLoadRows_;
    std::string parentBizId_;
    int64_t parentId_ = 0;
    int32_t nextModelId_ = 0;
    AttachmentsModifyDelegate* modifyDelegate_;
    int64_t totalByteSize_ = 0;
    bool hasChanged_ = false;
    bool loaded_ = false;
    const bool dropStaleLoads_;
    bool calendarMode_ = false;
};

}  // namespace wan
