// The generated interfaces of a signed-in user and its profile.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "driver/zorvel_gen/callbacks.h"
#include "driver/zorvel_gen/local_cache.h"

namespace zorvel_gen {

class UserProfile;

// Told when the tokens of a session were renewed.
class SessionObserver {
public:
    virtual ~SessionObserver() = default;
    virtual void OnRrefresh(const std::string& accessToken, const std::string& refreshToken) = 0;
};

class User {
public:
    virtual ~User() = default;
    virtual std::string userId() = 0;
    virtual std::string email() = 0;
    virtual std::string name() = 0;
    virtual bool isRetrieval() = 0;
    virtual bool isMirror() = 0;
    virtual int32_t type() = 0;
    virtual int32_t protocolType() = 0;
    virtual int32_t status() = 0;
    virtual std::shared_ptr<SessionObserver> observer() = 0;
    virtual std::shared_ptr<LocalCache> localCache(const std::string& name) = 0;
    virtual std::vector<std::shared_ptr<LocalCache>> allLocalCaches() = 0;
    virtual std::shared_ptr<UserProfile> profile() = 0;
};

class UserProfile {
public:
    virtual ~UserProfile() = default;
    virtual std::vector<std::string> aliases() = 0;
    virtual std::string avatarId() = 0;
    virtual std::string defaultName() = 0;
    virtual std::string nickName() = 0;
    virtual void setNickName(const std::string& name) = 0;
    virtual bool faceCertifyEnabled() = 0;
    virtual std::vector<std::string> popAccounts() = 0;
    virtual std::vector<std::string> smtpAccounts() = 0;
    virtual int64_t attachmentLimitSize() = 0;
    virtual int32_t recipientLimitCount() = 0;
    virtual bool loadFaceCertify() = 0;
    virtual std::set<std::string> friendDomains() = 0;
    virtual bool CheckEmailInFriendDomain(const std::string& email) = 0;
    virtual bool IncludeEmail(const std::string& email) = 0;
    virtual void UploadAvatar(const std::vector<uint8_t>& image, float size,
                              const std::shared_ptr<BaseErrorCallback>& callback) = 0;
    virtual std::string departmentID() = 0;
};

}  // namespace zorvel_gen
