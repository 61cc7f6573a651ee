/*
 * Joins an account with its profile row and answers from whichever row is current. Getters take a
 * reference to the row under the lock and read it afterwards; setNickName puts a changed copy in
 * its place, so rows already handed out are not altered. Changes and avatar uploads are sent on as
 * tasks through the root's task center.
 */
#include "src/skeleton/user/user_profile.h"

#include <algorithm>
#include <utility>

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "account.h"
#include "account_profile.h"
#include "driver/task/am_task_center.h"
#include "src/skeleton/biz/personal_info_api_task.h"
#include "src/skeleton/biz/upload_avatar_task.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

// The alias list is filtered once, here, and nothing below changes it, which is why aliases()
// needs no lock. With aliases "a" and "m" and master account "m" it holds just "a". Without a
// profile row it stays empty.
UserProfile::UserProfile(std::shared_ptr<Account> account, std::shared_ptr<AccountProfile> accountProfile)
    : account_(std::move(account)), accountProfile_(std::move(accountProfile)) {
    if (!accountProfile_) return;
    const std::string master = account_ ? account_->masterAccount() : std::string();
    for (const auto& alias : accountProfile_->aliases()) {
        if (alias != master) aliases_.push_back(alias);
    }
}

std::shared_ptr<AccountProfile> UserProfile::accountProfile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return accountProfile_;
}

std::vector<std::string> UserProfile::aliases() { return aliases_; }

// Expands to two statements and so must form a whole method body. `expr` refers to the `row`
// declared inside the macro; that reference keeps the row alive while it is read, even if
// setNickName replaces it at the same moment.
#define WAN_PROFILE_VALUE(expr, fallback) \
    auto row = accountProfile();          \
    return row ? (expr) : (fallback)

std::string UserProfile::avatarId() { WAN_PROFILE_VALUE(row->avatarAddr(), std::string()); }
std::string UserProfile::defaultName() { WAN_PROFILE_VALUE(row->defaultName(), std::string()); }
std::string UserProfile::nickName() { WAN_PROFILE_VALUE(row->mailDisplayName(), std::string()); }
bool UserProfile::faceCertifyEnabled() { WAN_PROFILE_VALUE(row->faceCertifyEnabled(), false); }
std::vector<std::string> UserProfile::popAccounts() { WAN_PROFILE_VALUE(row->popAccounts(), std::vector<std::string>()); }
std::vector<std::string> UserProfile::smtpAccounts() { WAN_PROFILE_VALUE(row->smtpAccounts(), std::vector<std::string>()); }
// 0 is also the answer when there is no profile row, so a caller cannot tell that case from a
// stored 0. The same holds for the recipient count below.
int64_t UserProfile::attachmentLimitSize() { WAN_PROFILE_VALUE(row->limitAttachMaxSize(), 0); }
int32_t UserProfile::recipientLimitCount() { WAN_PROFILE_VALUE(row->limitRecipientCount(), 0); }
bool UserProfile::loadFaceCertify() { WAN_PROFILE_VALUE(row->loadFaceCertify(), false); }
std::set<std::string> UserProfile::friendDomains() { WAN_PROFILE_VALUE(row->friendDomains(), std::set<std::string>()); }
std::string UserProfile::departmentID() { WAN_PROFILE_VALUE(row->departmentId(), std::string()); }

#undef WAN_PROFILE_VALUE

void UserProfile::setNickName(const std::string& name) {
    std::shared_ptr<MutableAccountProfile> changed;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Without a row the nickname starts a fresh one, whose other fields have their initial
        // values.
        changed = accountProfile_ ? accountProfile_->mutableCopy() : std::make_shared<MutableAccountProfile>();
        changed->setMailDisplayName(name);
        // Readers see the new name from here on, before the task has run. The task gets this same
        // object, so it must not be changed after this point.
        accountProfile_ = changed;
    }
    auto task = std::make_shared<PersonalInfoAPITask>(SDKContext::sharedInstance(), account_, changed);
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kNormalQueueID);
}

bool UserProfile::CheckEmailInFriendDomain(const std::string& email) {
    const std::string domain = zorvel::StringUtils::getEmailDomain(email);
    const std::set<std::string> domains = friendDomains();
    // The account's own domain counts only when the list is empty. With the list "a.test" and an
    // account in "b.test", an address in "b.test" gives false; with an empty list it gives true.
    if (!domains.empty()) return domains.count(domain) != 0;
    return account_ && domain == zorvel::StringUtils::getEmailDomain(account_->email());
}

// Searches the row's full alias list rather than the filtered one. The cache's scan uses this to
// find a user by an alias.
bool UserProfile::IncludeEmail(const std::string& email) {
    if (account_ && (email == account_->email() || email == account_->masterAccount())) return true;
    auto row = accountProfile();
    if (!row) return false;
    const auto& all = row->aliases();
    return std::find(all.begin(), all.end(), email) != all.end();
}

void UserProfile::UploadAvatar(const std::vector<uint8_t>& image, float size,
                               const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) {
    std::shared_ptr<AMBaseTask> task = std::make_shared<UploadAvatarTask>(
        SDKContext::sharedInstance(), account_ ? account_->email() : std::string(), image, size);
    // Both callbacks are set before the task is queued, because it may start on another thread as
    // soon as it is added.
    task->successCallback = [callback] {
        if (callback) callback->call(0, "", "");
    };
    task->failureCallback = [callback](const ErrorPtr& error) {
        if (!callback) return;
        if (error) {
            callback->call(error->error_code(), error->error_msg(), error->domain());
        } else {
            // A failure that brings no error object is still reported with a non-zero code, since
            // 0 stands for success.
            callback->call(1, "upload failed", Error::kDomain);
        }
    };
    if (auto center = SDKRoot::GetTaskCenter()) center->addTask(task, kStreamQueueID);
}

}  // namespace wan
