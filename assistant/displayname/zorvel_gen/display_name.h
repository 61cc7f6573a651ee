// The display-name kit as the user interface sees it: the process-wide
// module, which answers per account, and the per-user service over it.
//
// A lookup answers twice: at once on the caller's thread from the memory
// caches, and once more on "main" with the name of the first source that
// knows one (the caller's placeholder, or the address, when none does).
// `matchDomain` chooses the sources: 1 the system address book, 2 the
// contacts, 4 the service; 255 and 65535 ask every source.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/zorvel_gen/i_cancel.h"

namespace wan {
class Account;
}

namespace zorvel_gen {

class User;

class MatchDisplayNameCallback {
public:
    virtual ~MatchDisplayNameCallback() = default;
    virtual void call(const std::string& address, const std::string& displayName) = 0;
};

using DisplayNameMaps = std::vector<std::unordered_map<std::string, std::string>>;

class MatchDisplayNamesCallback {
public:
    virtual ~MatchDisplayNamesCallback() = default;
    virtual void call(const DisplayNameMaps& names) = 0;
};

class DisplayNameModule {
public:
    virtual ~DisplayNameModule() = default;
    // Null before the SDK has set up its process-wide services.
    static std::shared_ptr<DisplayNameModule> GetInstance();

    virtual std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholderName,
                                                   int32_t matchDomain,
                                                   const std::shared_ptr<wan::Account>& account) = 0;
    // Null for an empty address (which is answered once, at once).
    virtual std::shared_ptr<ICancel> matchDisplayName(const std::string& address, const std::string& placeholderName,
                                                      int32_t matchDomain,
                                                      const std::shared_ptr<wan::Account>& account,
                                                      const std::shared_ptr<MatchDisplayNameCallback>& callback) = 0;
    // Each element maps one address to its placeholder; the answers keep
    // the input's order.
    virtual std::shared_ptr<ICancel> matchDisplayNames(const DisplayNameMaps& addresses, int32_t matchDomain,
                                                       const std::shared_ptr<wan::Account>& account,
                                                       const std::shared_ptr<MatchDisplayNamesCallback>& callback) = 0;
    virtual void cancelMatchOperation(const std::shared_ptr<wan::Account>& account) = 0;
    virtual void cancelAllMatchOperation() = 0;
    virtual void setRefreshDataDuration(int32_t kind, int64_t seconds,
                                        const std::shared_ptr<wan::Account>& account) = 0;
    virtual void setExpired(int32_t kind, const std::shared_ptr<wan::Account>& account) = 0;
    virtual void clearCache(const std::vector<std::string>& addresses, int32_t matchDomain,
                            const std::shared_ptr<wan::Account>& account) = 0;
};

class DisplayNameService {
public:
    virtual ~DisplayNameService() = default;
    // Registers the kit's factory; a second call changes nothing.
    static void Install();
    static std::shared_ptr<DisplayNameService> GetInstance();

    virtual std::string displayNameFromMemoryCache(const std::string& address, const std::string& placeholderName,
                                                   int32_t matchDomain, const std::shared_ptr<User>& user) = 0;
    virtual std::shared_ptr<ICancel> matchDisplayName(const std::string& address, const std::string& placeholderName,
                                                      int32_t matchDomain, const std::shared_ptr<User>& user,
                                                      const std::shared_ptr<MatchDisplayNameCallback>& callback) = 0;
    virtual void cancelMatchOperation(const std::shared_ptr<User>& user) = 0;
    virtual void cancelAllMatchOperation() = 0;
    virtual void setRefreshDataDuration(int32_t kind, int64_t seconds, const std::shared_ptr<User>& user) = 0;
    virtual void setExpired(int32_t kind, const std::shared_ptr<User>& user) = 0;
    virtual void clearCache(const std::vector<std::string>& addresses, int32_t matchDomain,
                            const std::shared_ptr<User>& user) = 0;
};

}  // namespace zorvel_gen
