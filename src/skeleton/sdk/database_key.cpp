#include "src/skeleton/sdk/database_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdint>
#include <utility>

#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/key_chain.h"

namespace wan {

namespace {

constexpr const char* kModule = "SDKEntrance";

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 0xF]);
    }
    return hex;
}

bool fromHex(const std::string& hex, std::string& bytes) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = value(hex[i]);
        const int lo = value(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

InstallationKeyCallback::InstallationKeyCallback(std::shared_ptr<zorvel_gen::KeyChain> keyChain)
    : keyChain_(std::move(keyChain)) {}

std::string InstallationKeyCallback::call(int32_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key_.empty()) return key_;
    auto keyChain = keyChain_ ? keyChain_ : PlatformImpHolder::sharedInstance()->key_chain;
    if (!keyChain) {
        LogError(kModule, "DatabaseKey", "", "no key chain; the databases stay closed");
        return "";
    }
    std::string bytes;
    const std::string stored = keyChain->get(kKeyChainKey);
    if (!stored.empty()) {
        if (fromHex(stored, bytes) && bytes.size() == kKeyBytes) {
            key_ = std::move(bytes);
            return key_;
        }
        // A damaged entry is not replaced: a new key would lock the existing
        // databases for good.
        LogError(kModule, "DatabaseKey", "", "the stored database key is unreadable; the databases stay closed");
        return "";
    }
    bytes.resize(kKeyBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(kKeyBytes)) != 1) {
        LogError(kModule, "DatabaseKey", "", "no random bytes for a database key");
        return "";
    }
    const std::string hex = toHex(bytes);
    keyChain->put(kKeyChainKey, hex);
    // Only a key that reads back is used: one the key chain lost would make
    // the databases unreadable at the next start.
    std::string check = keyChain->get(kKeyChainKey);
    const bool kept = check == hex;
    OPENSSL_cleanse(check.data(), check.size());
    if (!kept) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        LogError(kModule, "DatabaseKey", "", "the key chain did not keep the database key");
        return "";
    }
    key_ = std::move(bytes);
    return key_;
}

}  // namespace wan
