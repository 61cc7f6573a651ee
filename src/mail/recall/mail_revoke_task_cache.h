// The signed-in user's recall states, one `MailRevokeInfo` per recalled
// mail, by the mail's server id. It lives in the user's object pool (slot
// 3) for as long as the user does; the recall request and the task-list
// reads fill it, newer answers replace older entries, nothing removes them.
//
// Threads: "main" only (the recall tasks, the executor and the poller all
// run there), hence no lock.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "mail_revoke_task_info.h"
#include "src/mail/recall/mail_revoke_info.h"
#include "src/skeleton/pool/object_pool.h"

namespace wan {

class User;

class MailRevokeTaskCache : public BaseObject {
public:
    int32_t GetObjectID() override { return kUserSlotMailRevokeTaskCache; }
    // The cache in the user's pool, or null.
    static std::shared_ptr<MailRevokeTaskCache> GetInstance(const std::shared_ptr<User>& user);

    // Wraps the row in a new state (with no recipient lists yet) and keeps
    // it under the row's mail id, in place of an older one.
    void UpdateTaskInfo(const std::shared_ptr<MailRevokeTaskInfo>& row);
    std::shared_ptr<MailRevokeInfo> GetRevokeInfo(const std::string& mailId) const;

private:
    std::unordered_map<std::string, std::shared_ptr<MailRevokeInfo>> entries_;
};

}  // namespace wan
