// The local-backup key of the safebox files: the compose window encrypts its
// backups with it, the recovery screen's reads decrypt them. 32 ASCII
// characters whose bytes are an AES-256 key.
//
// The start-up setting names it when the installation has one (`Configure`);
// otherwise 32 random characters are made on the first run and kept in the
// platform's key chain, so that no two installations share a key. A key chain
// that cannot be read gives no key (and nothing is written over an entry
// that may be there); a key that does not read back after being stored is
// not used. The key is never logged.
//
// Threads: any; the state is locked.
#pragma once

#include <memory>
#include <string>

namespace zorvel_gen {
class KeyChain;
}

namespace wan {

class SafeBoxKey {
public:
    static constexpr const char* kKeyChainKey = "mailLocalBackupKey";
    static constexpr size_t kKeyLength = 32;

    // The start-up setting ("" : none, the key chain's key is used). A
    // setting of another length than 32 is refused (false) and not used.
    static bool Configure(const std::string& setting);
    // The key; "" when none is available.
    static std::string Get(const std::shared_ptr<zorvel_gen::KeyChain>& keyChain = nullptr);
    // Forgets the setting and the key read (tests, sign-out of the shell).
    static void Reset();
};

}  // namespace wan
