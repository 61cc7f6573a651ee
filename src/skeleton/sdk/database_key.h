// The key of the SDK's databases: a random 16-byte key made on the first run
// of the installation and kept in the platform's key chain. It is never
// derived from public values, logged or written in the clear.
//
// A new key is made only when the key chain has no entry for it and no
// database of the SDK is stored yet: a key chain that cannot be read (a
// locked collection, no answer, an unreadable file), or an installation
// whose databases are there while its key is not, gives no key at all, so
// that a new key never locks the stored databases for good. Such a failure
// is not remembered: the next call reads the key chain again.
//
// Threads: `call` may come from any thread (the database layer asks for the
// key whenever it opens a connection).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace zorvel_gen {
class KeyChain;
}

namespace wan {

class InstallationKeyCallback final : public zorvel_gen::DatabaseEncryptCallback {
public:
    static constexpr const char* kKeyChainKey = "sdkDatabaseKey";
    static constexpr size_t kKeyBytes = 16;

    // Without a key chain the platform holder's is used at each call;
    // without a database folder the start-up setting's (the folder that
    // holds "SDKdb/").
    explicit InstallationKeyCallback(std::shared_ptr<zorvel_gen::KeyChain> keyChain = nullptr,
                                     std::string databaseFolder = "");

    // The key's 16 bytes for every database; "" when no key is available
    // (see above), and then `failure` says why.
    std::string call(int32_t which) override;

    // Why the last call gave no key ("" after a call that gave one). It
    // names the key chain when the key chain is the cause.
    std::string failure();

private:
    std::string fail(std::string why);
    bool databasesStored();

    std::shared_ptr<zorvel_gen::KeyChain> keyChain_;
    const std::string databaseFolder_;
    std::mutex mutex_;
    std::string key_;
    // The key, masked (also in hexadecimal) in every log line while held.
    zorvel::SecretText heldKey_;
    std::string failure_;
};

}  // namespace wan
