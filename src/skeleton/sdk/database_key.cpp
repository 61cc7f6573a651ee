#include "src/skeleton/sdk/database_key.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/key_chain.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kDatabaseKeyModule = "SDKEntrance";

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

InstallationKeyCallback::InstallationKeyCallback(std::shared_ptr<zorvel_gen::KeyChain> keyChain,
                                                 std::string databaseFolder)
    : keyChain_(std::move(keyChain)), databaseFolder_(std::move(databaseFolder)) {}

std::string InstallationKeyCallback::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

std::string InstallationKeyCallback::fail(std::string why) {
    LogError(kDatabaseKeyModule, "DatabaseKey", "", "%s; the databases stay closed", why.c_str());
    failure_ = std::move(why);
    return "";
}

// Whether a database of the SDK is stored: the account database or a user
// database ("SDKdb/" and one folder below it), counting their write-ahead
// logs (a new database may still be all in its log).
bool InstallationKeyCallback::databasesStored() {
    const std::string folder = databaseFolder_.empty()
                                   ? SDKContext::sharedInstance()->GetConfigValue(kConfigDbPath)
                                   : databaseFolder_;
    // One copy of the service for the whole walk: it stays alive even if the
    // slot is cleared meanwhile.
    const std::shared_ptr<zorvel_gen::PlatformFileManager> files =
        zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (folder.empty() || !files) return false;
    auto isDatabase = [](const std::shared_ptr<zorvel_gen::PlatformFileInfo>& entry) {
        return entry && !entry->is_dir() && entry->diplay_name().find(".sqlite") != std::string::npos &&
               entry->file_size() > 0;
    };
    const auto entries = files->ListContensAtPath(folder + "/" + SDKContext::kDatabaseFolder);
    for (const auto& entry : entries) {
        if (isDatabase(entry)) return true;
        if (!entry || !entry->is_dir()) continue;
        const auto inner = files->ListContensAtPath(entry->path());
        if (std::any_of(inner.begin(), inner.end(), isDatabase)) return true;
    }
    return false;
}

std::string InstallationKeyCallback::call(int32_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!key_.empty()) return key_;
    auto keyChain = keyChain_ ? keyChain_ : PlatformImpHolder::sharedInstance()->key_chain;
    if (!keyChain) return fail("no key chain to keep the database key");
    std::string bytes;
    zorvel_gen::KeyChainRead stored = keyChain->read(kKeyChainKey);
    switch (stored.status) {
        case zorvel_gen::KeyChainReadStatus::kFound: {
            const bool usable = fromHex(stored.value, bytes) && bytes.size() == kKeyBytes;
            OPENSSL_cleanse(stored.value.data(), stored.value.size());
            if (!usable) {
                // A damaged entry is not replaced: a new key would lock the
                // existing databases for good.
                OPENSSL_cleanse(bytes.data(), bytes.size());
                return fail("the database key in the key chain is damaged");
            }
            key_ = std::move(bytes);
            heldKey_.reset(key_);
            failure_.clear();
            return key_;
        }
        case zorvel_gen::KeyChainReadStatus::kUnreadable:
            // Nothing is written: the old key may well be there.
            return fail("the key chain could not be read (locked, not answering or unreadable)");
        case zorvel_gen::KeyChainReadStatus::kNoEntry:
            break;
    }
    if (databasesStored()) {
        return fail("the key chain holds no database key, but encrypted databases are stored");
    }
    bytes.resize(kKeyBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(kKeyBytes)) != 1) {
        return fail("no random bytes for a database key");
    }
    std::string hex = toHex(bytes);
    keyChain->put(kKeyChainKey, hex);
    // Only a key that reads back is used: one the key chain lost would make
    // the databases unreadable at the next start.
    zorvel_gen::KeyChainRead check = keyChain->read(kKeyChainKey);
    const bool kept = check.status == zorvel_gen::KeyChainReadStatus::kFound && check.value == hex;
    OPENSSL_cleanse(check.value.data(), check.value.size());
    OPENSSL_cleanse(hex.data(), hex.size());
    if (!kept) {
        OPENSSL_cleanse(bytes.data(), bytes.size());
        return fail("the key chain did not keep the new database key");
    }
    key_ = std::move(bytes);
    heldKey_.reset(key_);
    failure_.clear();
    return key_;
}

}  // namespace wan
