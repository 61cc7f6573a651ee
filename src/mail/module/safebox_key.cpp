/*
 * Supplies the backup key from the first source that has one: the configured setting, the key read
 * earlier, the key chain, or a newly made key. `Configure` and `Reset` change the state that `Get`
 * reads, all under one mutex. An empty string means that there is no key, and callers must check
 * for it.
 */
#include "src/mail/module/safebox_key.h"

#include <mutex>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "driver/platform/platform_imp_holder.h"
#include "driver/zorvel_gen/key_chain.h"

namespace wan {

namespace {

// The two keys are kept apart so that clearing the setting brings the key chain's key back into
// use.
struct KeyState {
    std::mutex mutex;
    std::string setting;
    std::string stored;
};

KeyState& state() {
    static KeyState keys;
    return keys;
}

// 32 characters drawn evenly from 64 letters, digits and two signs: each
// random byte's low six bits pick one, so no character is likelier.
std::string randomKey() {
    // The mask 63 yields 0 to 63, which fits the 64 characters exactly: byte 200 gives 8, the
    // letter I. Another alphabet size would need another way of picking.
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    unsigned char bytes[SafeBoxKey::kKeyLength];
    if (RAND_bytes(bytes, sizeof(bytes)) != 1) return "";
    std::string key;
    for (unsigned char byte : bytes) key += kAlphabet[byte & 63];
    // A plain `memset` of a buffer that is not read again may be optimized away; this call is not.
    OPENSSL_cleanse(bytes, sizeof(bytes));
    return key;
}

}  // namespace

bool SafeBoxKey::Configure(const std::string& setting) {
    // A refused setting leaves the former one in force.
    if (!setting.empty() && setting.size() != kKeyLength) return false;
    auto& keys = state();
    std::lock_guard<std::mutex> lock(keys.mutex);
    keys.setting = setting;
    return true;
}

std::string SafeBoxKey::Get(const std::shared_ptr<zorvel_gen::KeyChain>& given) {
    auto& keys = state();
    // Held across the key chain calls, so two first callers cannot each make a key.
    std::lock_guard<std::mutex> lock(keys.mutex);
    if (!keys.setting.empty()) return keys.setting;
    if (!keys.stored.empty()) return keys.stored;
    std::shared_ptr<zorvel_gen::KeyChain> keyChain = given;
    if (!keyChain) keyChain = PlatformImpHolder::sharedInstance()->key_chain;
    if (!keyChain) return "";
    zorvel_gen::KeyChainRead read = keyChain->read(kKeyChainKey);
    if (read.status == zorvel_gen::KeyChainReadStatus::kFound) {
        // An entry of the wrong length gives no key and is left as it is, not replaced.
        if (read.value.size() != kKeyLength) return "";
        keys.stored = read.value;
        return keys.stored;
    }
    if (read.status == zorvel_gen::KeyChainReadStatus::kUnreadable) return "";
    std::string made = randomKey();
    if (made.empty()) return "";
    keyChain->put(kKeyChainKey, made);
    // A key that was used but not kept would leave its backups undecryptable after a restart.
    zorvel_gen::KeyChainRead check = keyChain->read(kKeyChainKey);
    if (check.status != zorvel_gen::KeyChainReadStatus::kFound || check.value != made) return "";
    keys.stored = made;
    return keys.stored;
}

void SafeBoxKey::Reset() {
    auto& keys = state();
    std::lock_guard<std::mutex> lock(keys.mutex);
    keys.setting.clear();
    // `clear` alone may leave the characters in memory. The key chain's entry stays, so a later
    // `Get` can read the same key again.
    OPENSSL_cleanse(keys.stored.data(), keys.stored.size());
    keys.stored.clear();
}

}  // namespace wan
