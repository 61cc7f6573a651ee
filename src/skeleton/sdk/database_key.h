// The key of the SDK's databases: a random 16-byte key made on the first run
// of the installation and kept in the platform's key chain. It is never
// derived from public values, logged or written in the clear.
//
// Threads: `call` may come from any thread (the database layer asks for the
// key whenever it opens a connection).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "src/skeleton/zorvel_gen/sdk_entrance.h"

namespace zorvel_gen {
class KeyChain;
}

namespace wan {

class InstallationKeyCallback final : public zorvel_gen::DatabaseEncryptCallback {
public:
    static constexpr const char* kKeyChainKey = "sdkDatabaseKey";
    static constexpr size_t kKeyBytes = 16;

    // Without a key chain the platform holder's is used at each call.
    explicit InstallationKeyCallback(std::shared_ptr<zorvel_gen::KeyChain> keyChain = nullptr);

    // The key's 16 bytes for every database; "" when no key chain is
    // available or a new key could not be stored (a key that would be lost
    // at the next start is never handed out).
    std::string call(int32_t which) override;

private:
    std::shared_ptr<zorvel_gen::KeyChain> keyChain_;
    std::mutex mutex_;
    std::string key_;
};

}  // namespace wan
