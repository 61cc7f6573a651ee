// `wan::NavDataQueryImpl`: per signed-in account, the replies of web-mail
// "common method" calls fetched ahead of the pages that ask for them, so
// that the first such request of a page is answered from memory.
//
// The web start-up object owns one per account and warms it after each
// login; the common method handler reads it for every page request. An
// entry is the whole parsed reply ("resultCode" and "resultMsg" included),
// stored under storage type + "-" + function name; once stored it never
// changes, expires or goes away.
//
// Threads: `Warmup` may be called on any thread and returns at once; the
// reply is stored on "main". `Query` may be called on any thread: the map is
// locked, and the reference it returns stays valid and unchanged for the
// object's life, because an entry is never replaced or erased.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "ZorvelSDK-Depends/json11/json11.h"

namespace wan {

class NavDataQueryImpl final : public std::enable_shared_from_this<NavDataQueryImpl> {
public:
    static constexpr const char* kPath = "quenrak/openapi/mms/callCommonMethod.txt";

    // `storageOwner` is sent with every warm-up (the account row's
    // `masterAccount`); `accountEmail` selects the RPC client.
    NavDataQueryImpl(const std::string& storageOwner, const std::string& accountEmail);

    // Fetches the reply of (storageType, funcName). A failed request, a
    // reply the service marks as failed or one that is not JSON stores
    // nothing; a key that already holds a reply keeps it.
    void Warmup(const std::string& storageType, const std::string& funcName);

    // The stored reply of the pair, or a shared null value.
    const json11::Json& Query(const std::string& storageType, const std::string& funcName) const;

    const std::string& storageOwner() const { return storageOwner_; }
    const std::string& accountEmail() const { return accountEmail_; }

private:
    static std::string KeyOf(const std::string& storageType, const std::string& funcName);
    void Store(const std::string& key, const std::string& reply);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, json11::Json> cache_;
    const std::string storageOwner_;
    const std::string accountEmail_;
};

}  // namespace wan
