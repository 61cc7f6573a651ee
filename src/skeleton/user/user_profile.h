// The profile of a signed-in user over its account's row of table
// AccountProfile: aliases, limits, friend domains, the display name and the
// avatar. Read from any thread; the row pointer is guarded by a lock, since
// `setNickName` replaces it with its changed copy.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "src/skeleton/zorvel_gen/user.h"

namespace wan {

class Account;
class AccountProfile;

class UserProfile final : public zorvel_gen::UserProfile {
public:
    UserProfile(std::shared_ptr<Account> account, std::shared_ptr<AccountProfile> accountProfile);

    std::vector<std::string> aliases() override;
    std::string avatarId() override;
    std::string defaultName() override;
    std::string nickName() override;
    // Keeps the changed row at once and queues the task that saves the name
    // to the service and then to the local row.
    void setNickName(const std::string& name) override;
    bool faceCertifyEnabled() override;
    std::vector<std::string> popAccounts() override;
    std::vector<std::string> smtpAccounts() override;
    int64_t attachmentLimitSize() override;
    int32_t recipientLimitCount() override;
    bool loadFaceCertify() override;
    std::set<std::string> friendDomains() override;
    bool CheckEmailInFriendDomain(const std::string& email) override;
    bool IncludeEmail(const std::string& email) override;
    // Queues the upload of the picture; `callback` hears once.
    void UploadAvatar(const std::vector<uint8_t>& image, float size,
                      const std::shared_ptr<zorvel_gen::BaseErrorCallback>& callback) override;
    std::string departmentID() override;

    std::shared_ptr<AccountProfile> accountProfile();

private:
    const std::shared_ptr<Account> account_;
    std::mutex mutex_;
    std::shared_ptr<AccountProfile> accountProfile_;
    std::vector<std::string> aliases_;
};

}  // namespace wan
