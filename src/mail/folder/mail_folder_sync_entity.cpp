#include "src/mail/folder/mail_folder_sync_entity.h"

#include "crawler_item_task.h"
#include "mail_attendee_relation.h"
#include "session.h"
#include "session_folder_relation.h"
#include "src/mail/service/mail_util.h"
#include "src/mail_common/sync/sync_params.h"

namespace wan {

namespace {

constexpr const char* kAllRows = "1=1";
constexpr int32_t kDraftsType = 3;
constexpr int32_t kSpamType = 6;

}  // namespace

void MailFolderSyncEntity::InitWithFolder(const std::shared_ptr<Folder>& folder) {
    FolderSyncEntity::InitWithFolder(folder);
    initTotal_ = kInitialTotal;
    if (folder) unread_ = folder->unreadCount();
}

void MailFolderSyncEntity::OnFolderSyncPointUpdate(const std::shared_ptr<SyncV1Result>& result,
                                                   const std::shared_ptr<SyncContext>& context,
                                                   const std::shared_ptr<MutableFolder>& row) {
    auto store = std::dynamic_pointer_cast<SyncBizStoreContext>(context);
    if (!store || !row) return;
    if (row->type() == kDraftsType || row->type() == kSpamType) {
        const int32_t count = MailUtil::mailCountInFolder(store->connection, static_cast<int64_t>(row->rid()));
        if (count != row->mailsCount()) row->setMailsCount(count);
    }
    if (result && result->unreadCount != -1 && result->unreadCount != row->unreadCount()) {
        row->setUnreadCount(result->unreadCount);
    }
}

void MailFolderTriggerHandler::Handle(const std::shared_ptr<gem::ReadWriteConnection>& connection) {
    MailAttendeeRelation::deleteWithCondition(kAllRows, connection);
    Session::deleteWithCondition(kAllRows, connection);
    SessionFolderRelation::deleteWithCondition(kAllRows, connection);
    CrawlerItemTask::deleteWithCondition(kAllRows, connection);
}

}  // namespace wan
