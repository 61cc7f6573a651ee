/*
 * Keeps the newest recall state per mail id in the user's pool, written as rows and read back as
 * shared states.
 */
#include "src/mail/recall/mail_revoke_task_cache.h"

#include "src/skeleton/user/user.h"

namespace wan {

std::shared_ptr<MailRevokeTaskCache> MailRevokeTaskCache::GetInstance(const std::shared_ptr<User>& user) {
    if (!user || !user->pool()) return nullptr;
    return std::dynamic_pointer_cast<MailRevokeTaskCache>(user->pool()->Get(kUserSlotMailRevokeTaskCache));
}

void MailRevokeTaskCache::UpdateTaskInfo(const std::shared_ptr<MailRevokeTaskInfo>& row) {
    if (!row) return;
    // A new object replaces the old one, so a caller still holding the older state doesn't see it
    // change here.
    entries_[row->mailId()] = std::make_shared<MailRevokeInfo>(row);
}

std::shared_ptr<MailRevokeInfo> MailRevokeTaskCache::GetRevokeInfo(const std::string& mailId) const {
    auto found = entries_.find(mailId);
    return found == entries_.end() ? nullptr : found->second;
}

}  // namespace wan
