// One attachment as the user interface and the presenters see it: an
// Attachment row with the context of the collection that made it (account,
// the owning item's server id, business type, owner's address, space id).
//
// It answers the row's names and sizes, works out the local path, the
// effective download status (a row marked downloaded whose file is gone
// reads 0; values outside 0 to 4 read 0) and whether the server can preview
// the file, builds its thumbnail and download addresses (which carry no
// token), and starts three jobs: the preview address, saving the file
// (copied, or downloaded first and then copied to the target) and a
// thumbnail. `Delete` asks the collection to remove it. An item never
// writes to the database.
//
// Threads: used from one thread at a time; the jobs' callbacks arrive on
// "main".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "attachment.h"
#include "src/mail_common/root/recipients.h"
#include "src/mail_common/zorvel_gen/attachment_item.h"
#include "src/mail_common/zorvel_gen/preview_service.h"

namespace wan {

class Account;

class AttachmentItem final : public zorvel_gen::AttachmentItem, public std::enable_shared_from_this<AttachmentItem> {
public:
    static constexpr const char* kQueueId = "normal_queue_id";
    // A save whose copy to the target path failed.
    static constexpr int32_t kErrorCopyFailed = -8;

    AttachmentItem(std::shared_ptr<Account> account, std::string ownerEmail, std::shared_ptr<Attachment> row,
                   std::string parentItemId, int32_t index, std::string businessType, std::string spaceId);

    void SetCollection(const std::weak_ptr<ItemCollection>& collection) { collection_ = collection; }
    std::shared_ptr<Attachment> GetAttachment() const { return attachment_; }
    void setIndex(int32_t index) { index_ = index; }

    int32_t index() override { return index_; }
    int64_t size() override;
    std::string fileName() override;
    std::string localPath() override;
    std::string attachmentId() override;
    std::string itemId() override { return parentItemId_; }
    std::string contentId() override;
    int64_t downloadStatus() override;
    bool previewable() override;
    std::string thumbnailUrl(float width, float height) override;
    std::string downloadUrl() override;
    std::shared_ptr<zorvel_gen::ICancel> GetPreviewURL(
        const std::shared_ptr<zorvel_gen::StringCallback>& success,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;
    void Delete() override;
    // Success means the file is at `targetPath` (or, for an empty target or
    // the local path itself, at the local path): a failed copy is reported,
    // and a file downloaded first is copied there too, since a save that
    // answers success with no file where the user asked is a failure
    // reported as success.
    std::shared_ptr<zorvel_gen::ICancel> SaveAsFile(
        const std::string& targetPath, const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
        const std::shared_ptr<zorvel_gen::BaseErrorCallback>& completion) override;
    std::shared_ptr<zorvel_gen::ICancel> GetThumbnail(float width, float height,
                                                      const std::shared_ptr<zorvel_gen::ProgressCallback>& progress,
                                                      const std::shared_ptr<zorvel_gen::DataCallback>& data,
                                                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& failure) override;

private:
    void markDownloaded();

    const std::shared_ptr<Account> account_;
    const std::string ownerEmail_;
    std::shared_ptr<Attachment> attachment_;
    std::weak_ptr<ItemCollection> collection_;
    const std::string parentItemId_;
    std::string localPath_;
    std::string imageBaseUrl_;
    const std::string businessType_;
    const std::string spaceId_;
    std::shared_ptr<zorvel_gen::IPreviewService> previewService_;
    int32_t index_ = 0;
    bool previewable_ = false;
    bool previewableKnown_ = false;
};

}  // namespace wan
