// The big attachment side of the attachment list: files that travel as
// cloud-drive files of the temporary file space, with a record in the mail
// that points to them once their upload has ended.
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "account.h"
#include "assistant/migrate/zorvel_gen/api_migrate.h"
#include "presenters/attachment/attachments_presenter.h"
#include "netdisk/entity/cfile.h"
#include "netdisk/service/cfile_service_imp.h"
#include "open_file.h"
#include "src/mail_common/attachment/preview_service.h"
#include "src/mail_common/tables/attachment_entity.h"
#include "src/skeleton/sdk/post_to_main.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {
namespace {

// Without a file manager the answer is false, and the path goes on as a file.
bool attachmentsPresenterBigIsDirectory(const std::string& url) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    return files && files->IsPathDir(zorvel::StringUtils::FilePathFromURL(url));
}

// Gives null when either the converter or the account is missing, so callers must be ready for no
// user.
std::shared_ptr<zorvel_gen::User> userOf(const std::shared_ptr<Account>& account) {
    auto converter = zorvel_gen::ApiMigrate::GetInstance();
    return converter && account ? converter->ConvertAccountToUser(account) : nullptr;
}

// Hands each step of one file's transfer to its presenter, on "main" (the
// row's record and the lists are only touched there); nothing once the
// presenter or the row is gone.
class UploadStep final : public zorvel_gen::CFileUpdateCallback {
public:
    // Both references are weak because the drive may hold this callback for as long as a transfer
    // runs; it must not keep a closed presenter or a removed row alive.
    UploadStep(std::weak_ptr<AttachmentsPresenter> presenter, std::weak_ptr<AttachmentViewModelImp> row,
               std::function<void(const std::shared_ptr<AttachmentsPresenter>&,
                                  const std::shared_ptr<AttachmentViewModelImp>&,
                                  const std::shared_ptr<zorvel_gen::CFile>&, bool)>
                   handle)
        : presenter_(std::move(presenter)), row_(std::move(row)), handle_(std::move(handle)) {}

    void call(const std::shared_ptr<zorvel_gen::CFile>& file, bool finished) override {
        // The closure copies the members instead of using this object, which may already be
        // destroyed when "main" gets to it.
        runOnMain([presenter = presenter_, row = row_, handle = handle_, file, finished] {
            auto self = presenter.lock();
            auto target = row.lock();
            if (!self || !target) return;
            // A step reported without a file falls back to the one bound to the row, so the
            // handler can still read status and progress.
            handle(self, target, file ? file : target->cloudFile(), finished);
        });
    }

private:
    const std::weak_ptr<AttachmentsPresenter> presenter_;
    const std::weak_ptr<AttachmentViewModelImp> row_;
    const std::function<void(const std::shared_ptr<AttachmentsPresenter>&,
                             const std::shared_ptr<AttachmentViewModelImp>&,
                             const std::shared_ptr<zorvel_gen::CFile>&, bool)>
        handle_;
};

}  // namespace

std::shared_ptr<zorvel_gen::CFileService> AttachmentsPresenter::cloudDrive() const {
    return zorvel_gen::CFileService::GetInstance(userOf(account_));
}

// Big attachments have no size limit here, unlike AddAssetsAsAttachment. A file whose address is
// already in the big list is passed over silently; the ordinary and inline lists are not searched.
void AttachmentsPresenter::AddAssetsAsBigAttachment(const std::vector<std::shared_ptr<zorvel_gen::Asset>>& assets) {
    if (assets.empty()) return;
    auto drive = cloudDrive();
    if (!drive) {
        // Told, not silently dropped: the user chose to send these files, and
        // a choice that ends in nothing would pass for done (failure as success).
        refuse(kNoCloudDriveMessage);
        return;
    }
    // Rows get a weak pointer back to the presenter, since the presenter owns the rows and a
    // strong one would form a cycle. shared_from_this throws std::bad_weak_ptr if no shared_ptr
    // owns the presenter.
    const std::weak_ptr<BigAttachmentModifyDelegate> self =
        std::static_pointer_cast<BigAttachmentModifyDelegate>(shared_from_this());
    bool added = false;
    for (const auto& asset : assets) {
        if (!asset) continue;
        const std::string url = asset->localUrl();
        bool present = false;
        for (const auto& row : bigAttachments_) present = present || row->localUrl() == url;
        if (present) continue;
        if (attachmentsPresenterBigIsDirectory(url)) {
            refuse(kDirectoryMessage);
            continue;
        }
        auto file = drive->CreateFile("", "/", asset->resourceName(), zorvel_gen::CFileService::kTempFileSpace);
        if (!file) continue;
        // The asset is assigned before the record is filled, because the record takes its name,
        // size and data id from the drive's file.
        file->AssignAsset(asset);
        auto record = std::make_shared<MutableBigAttachment>();
        // The parent is the one last passed to LoadAttachments, or 0 if nothing was loaded.
        record->setParentRID(parentId_);
        record->setParentType(kAttachmentParentMail);
        record->setName(file->name());
        record->setSize(file->size());
        record->setOpenFileRid(file->dataId());
        auto row = std::make_shared<AttachmentViewModelImp>(url, asset->thumbnailPath(), asset->resourceName(),
                                                            asset->byteSize(), nullptr, record, "");
        row->setCloudFile(file);
        row->setUploadDelegate(self);
        row->setModelId(nextModelId_++);
        // The row is complete and in the list before its upload starts. Upload steps hold it
        // weakly, so a row that nothing else owned would be gone, and its steps ignored, once this
        // pass of the loop ends.
        bigAttachments_.push_back(row);
        added = true;
        startBigAttachmentUpload(row, file);
    }
    // If each asset was a duplicate, a directory or got no drive file, the lists are as before and
    // neither the owner nor the screen is told of a change.
    if (!added) return;
    if (modifyDelegate_) modifyDelegate_->onAttachmentsModified(true);
    if (interface_) interface_->OnAttachmentsUpdate(zorvel_gen::AttachmentType::All, parentBizId_);
}

// The way in for rows, which know the presenter only as their BigAttachmentModifyDelegate; it
// takes the same path as a first upload.
void AttachmentsPresenter::StartUpload(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file) {
    startBigAttachmentUpload(row, file);
}

void AttachmentsPresenter::startBigAttachmentUpload(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file) {
    if (!row || !file) return;
    // The handler is a lambda written inside a member function because onUploadStep is private,
    // and UploadStep could not call it by itself.
    file->Sync(std::make_shared<UploadStep>(
        weak_from_this(), row,
        [](const std::shared_ptr<AttachmentsPresenter>& self, const Row& target,
           const std::shared_ptr<zorvel_gen::CFile>& current, bool finished) {
            self->onUploadStep(target, current, finished);
        }));
}

void AttachmentsPresenter::onUploadStep(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file,
                                        bool finished) {
    if (!file) return;
    // Comes before the interface check, so the record is completed even with no screen registered,
    // and a screen that is there finds the id already set when it hears of the end. A step that is
    // finished but has another status leaves the record as it was.
    if (finished && file->syncStatus() == 0) completeBigAttachment(row, file);
    if (!interface_) return;
    // An error takes precedence over the finished flag, so a transfer that ended with one is
    // reported as failed, not as finished.
    if (auto error = file->lastError()) {
        interface_->onAttachmentUploadFailed(row, error);
    } else if (finished) {
        interface_->onAttachmentUploadFinished(row);
    } else {
        const int64_t total = file->size();
        // Progress is a percentage turned into bytes: a size of 2000 at 45 gives 2000 * 45 / 100 =
        // 900. Multiplying first matters, since in whole numbers 45 / 100 would already be 0.
        interface_->OnAttachmentUploadProgressChanged(row, total * file->syncProgress() / 100, total);
    }
}

// Static because it needs nothing but the row and its file. It serves both a live upload that ends
// and a stored record whose file was already uploaded when its row was rebuilt.
void AttachmentsPresenter::completeBigAttachment(const Row& row, const std::shared_ptr<zorvel_gen::CFile>& file) {
    if (!row || !file || !row->writableBigDataModel()) return;
    const auto& record = row->writableBigDataModel();
    // Read only after the upload has ended; until then the record does not point to a file in the
    // drive.
    record->setBigAttachmentID(file->fileId());
    record->setIconUrl(PreviewService::Create()->GetPreviewUrlFromWebmailByFileExtension(file->extension()));
}

bool AttachmentsPresenter::HasUnfinishedBigAttachment() const {
    // One unfinished row is enough for true; an empty list gives false.
    for (const auto& row : bigAttachments_) {
        if (row->isBigAttachment() && !row->isBigAttachmentCompleted()) return true;
    }
    return false;
}

void AttachmentsPresenter::BuildBigAttachmentViewModel(const std::vector<std::shared_ptr<BigAttachment>>& records) {
    if (records.empty() || !account_) return;
    auto database = SDKContext::sharedInstance()->GetContext(account_->email());
    if (!database) return;
    // Looked up here, on "main"; the read below only reads the drive's
    // records and makes their files. Without a drive no file is made.
    auto drive = std::dynamic_pointer_cast<CFileServiceImp>(cloudDrive());
    const bool withDrive = drive != nullptr;
    // User and owner are worked out here and captured as plain values, so the database closure
    // touches neither the account nor the presenter.
    const CFileOwner owner = withDrive ? CFileOwner::Of(userOf(account_)) : CFileOwner{};
    const bool preserveDir = withDrive && drive->preserveDir();
    std::weak_ptr<AttachmentsPresenter> weak = weak_from_this();
    database->executeRead([weak, records, withDrive, owner,
                           preserveDir](const std::shared_ptr<gem::ReadConnection>& connection) {
        struct WithFile {
            Row row;
            std::shared_ptr<zorvel_gen::CFile> file;
        };
        // Rows are gathered in local lists, and the presenter's own lists are left untouched until
        // the closure posted to "main" runs.
        Rows withoutFile;
        std::vector<WithFile> withFile;
        bool anyRecord = false;
        for (const auto& record : records) {
            if (!record) continue;
            anyRecord = true;
            // A record with no drive file behind it, meaning an id below 1, becomes a row from its
            // own name, size and icon, with an empty local address.
            if (record->openFileRid() < 1) {
                withoutFile.push_back(std::make_shared<AttachmentViewModelImp>(
                    "", record->iconUrl(), record->name(), record->size(), nullptr, record->mutableCopy(), ""));
                continue;
            }
            auto stored = withDrive ? OpenFile::objectWithRID(record->openFileRid(), connection) : nullptr;
            if (!stored) continue;
            std::shared_ptr<zorvel_gen::CFile> file = std::make_shared<CFile>(stored, owner, preserveDir);
            // The row gets its own copy of the record, so completing an upload later does not
            // alter the record passed in.
            withFile.push_back({std::make_shared<AttachmentViewModelImp>(file->localPath(), "", file->name(),
                                                                         file->size(), nullptr, record->mutableCopy(),
                                                                         ""),
                                file});
        }
        postToMain([weak, withoutFile = std::move(withoutFile), withFile = std::move(withFile), anyRecord] {
            auto self = weak.lock();
            if (!self) return;
            const std::weak_ptr<BigAttachmentModifyDelegate> delegate =
                std::static_pointer_cast<BigAttachmentModifyDelegate>(self);
            // Rows with a file come first, whatever the order of the records. Example: records A
            // without a file, B with one and C without one are listed as B, A, C, with ids rising
            // in that order.
            for (const auto& [row, file] : withFile) {
                // Status 0 is the same value onUploadStep takes as uploaded. Any other status
                // restarts the transfer; at 0 the record is completed only if it has no download
                // address yet, so one that has it keeps its id and icon.
                if (file->syncStatus() != 0) {
                    self->startBigAttachmentUpload(row, file);
                } else if (row->writableBigDataModel()->downloadUrl().empty()) {
                    completeBigAttachment(row, file);
                }
                row->setCloudFile(file);
                row->setModelId(self->nextModelId_++);
                // The delegate lets the row ask for its upload again. Rows without a file have
                // nothing to upload and get none.
                row->setUploadDelegate(delegate);
                self->bigAttachments_.push_back(row);
            }
            for (const auto& row : withoutFile) {
                row->setModelId(self->nextModelId_++);
                self->bigAttachments_.push_back(row);
            }
            // The owner is told when the input held at least one record that is not null, with
            // false because these rows come from storage and not from the user.
            if (anyRecord && self->modifyDelegate_) self->modifyDelegate_->onAttachmentsModified(false);
            if (self->interface_) self->interface_->OnAttachmentsUpdate(zorvel_gen::AttachmentType::Big,
                                                                        self->parentBizId_);
        });
    });
}

}  // namespace wan
