// Mail folders in the item sync.
//
// `MailFolderSyncEntity` is the sync parent of one mail folder: besides its
// base's parameters it asks for summaries (200 characters), an initial total
// (100 once bound to a row), unread counts, support 3 (1 for the signature
// folder) and, when the making task asks, sent states; after an answer it
// keeps the folder's mail count (drafts and spam) and unread count.
//
// `MailFolderTriggerHandler` empties the conversation and recipient tables
// when a full folder-list sync starts (the mails go with their folders
// through the database's folder trigger).
//
// Threads: an entity belongs to one sync request; the sync point update and
// the handler run inside a write job on the database's write queue.
#pragma once

#include <cstdint>
#include <memory>

#include "src/mail_common/folder/folder_data_trigger.h"
#include "src/mail_common/folder/folder_sync_entity.h"

namespace wan {

class MailFolderSyncEntity final : public FolderSyncEntity {
public:
    static constexpr int32_t kInitialTotal = 100;
    static constexpr int32_t kSummarySize = 200;

    using FolderSyncEntity::InitWithFolder;
    void InitWithFolder(const std::shared_ptr<Folder>& folder) override;
    int32_t Support() override { return serverType_ == kSignatureServerType ? 1 : 3; }
    int32_t SummarySize() override { return kSummarySize; }
    int32_t InitTotal() override { return initTotal_; }
    bool GetSentStatus() override { return getSentStatus_; }
    bool GetUnreadCount() override { return true; }
    void OnAfterSyncPointV1Update(const std::shared_ptr<SyncV1Result>& result,
                                  const std::shared_ptr<SyncContext>& context,
                                  const std::shared_ptr<MutableFolder>& row) override {
        OnFolderSyncPointUpdate(result, context, row);
    }
    // Drafts and spam keep their mail count; every folder the unread count
    // the service sent (none: unchanged).
    void OnFolderSyncPointUpdate(const std::shared_ptr<SyncV1Result>& result,
                                 const std::shared_ptr<SyncContext>& context,
                                 const std::shared_ptr<MutableFolder>& row);

    void setGetSentStatus(bool value) { getSentStatus_ = value; }
    int64_t unreadCount() const { return unread_; }

private:
    int32_t initTotal_ = 0;
    bool getSentStatus_ = false;
};

class MailFolderTriggerHandler final : public FolderDataTriggerHandler {
public:
    bool CanHandle(int32_t event) override { return Accepts(event); }
    bool Accepts(int32_t event) const { return event == FolderDataTrigger::kEventFullSyncBegin; }
    void Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) override;
};

}  // namespace wan
