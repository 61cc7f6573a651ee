// The safebox: the compose window's backups of the mails being written, one
// file per window under the application's cache path + "/safebox/". Each
// file is the Base64 of AES-256-CBC (all-zero IV, PKCS #7) of the mail's
// JSON with its body in "mailBody" (the plain JSON when the platform has no
// security service); the format is fixed by the files already on disk.
//
// The recovery screen reads them back as mails in the outbox with a stored
// body. One file that cannot be read, decrypted or parsed is left out; it
// never fails the listing.
#include <memory>
#include <string>

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "account.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/zorvel_gen/security_util.h"
#include "gem/context.h"
#include "mail_body.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/module/safebox_key.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr int32_t kAppCachePathSlot = 4;
constexpr int32_t kOutboxType = 7;

std::string readWhole(const std::string& path) {
    char* buffer = nullptr;
    const int64_t length = zorvel::FileUtils::readFile(path, &buffer);
    std::string text = buffer && length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
    delete[] buffer;
    return text;
}

}  // namespace

std::string MailModule::safeBoxFolder() const {
    const std::string cache = context_ ? context_->GetConfigValue(kAppCachePathSlot) : std::string();
    // Without a cache path there is no safebox: "/safebox/" at the root of
    // the file system is nobody's backup folder.
    return cache.empty() ? std::string() : cache + "/safebox/";
}

std::vector<std::shared_ptr<Mail>> MailModule::listSafeBox(const std::shared_ptr<Account>& account) {
    std::vector<std::shared_ptr<Mail>> mails;
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    const std::string folder = safeBoxFolder();
    if (!files || folder.empty() || !files->IsFileExist(folder)) return mails;
    for (const auto& entry : files->ListContensAtPath(folder)) {
        if (!entry || entry->is_dir()) continue;
        if (auto mail = loadMailFromPath(account, entry->path())) mails.push_back(std::move(mail));
    }
    return mails;
}

void MailModule::clearSafeBox() {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    const std::string folder = safeBoxFolder();
    if (!files || folder.empty() || !files->IsFileExist(folder)) return;
    for (const auto& entry : files->ListContensAtPath(folder)) {
        if (entry && !entry->is_dir()) files->DeleteTheFile(entry->path());
    }
}

std::shared_ptr<Mail> MailModule::loadMailFromPath(const std::shared_ptr<Account>& account, const std::string& path) {
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (!files || !files->IsFileExist(path)) return nullptr;
    std::string text = readWhole(path);
    if (auto security = PlatformImpHolder::sharedInstance()->security_util.load()) {
        const std::string key = SafeBoxKey::Get();
        text = key.empty() ? std::string() : security->Decrypt(text, key);
    }
    std::string error;
    const json11::Json json = json11::Json::parse(text, error);
    // Nothing is stored for a file that gives no mail: its body row would
    // belong to no mail, one more at every listing.
    if (!error.empty() || json.is_null()) return nullptr;
    auto mail = Mail::fromJson(json);
    if (!mail) return nullptr;
    auto db = database(account);
    if (!db) return nullptr;

    std::shared_ptr<MutableMail> copy = mail->mutableCopy();
    std::weak_ptr<MailModule> weak = weak_from_this();
    bool built = false;
    auto result = db->executeReadWriteAndWait([&](const std::shared_ptr<gem::ReadWriteConnection>& connection) {
        if (weak.expired()) return;
        auto body = std::make_shared<MutableMailBody>(db);
        body->setBody(json["mailBody"].string_value());
        if (!body->insertObject(connection)) return;
        copy->setFolder(GetFolderWithType(connection, kOutboxType));
        copy->setMailBody(body);
        copy->setContentType(0);
        built = true;
    });
    return built && result.committed() ? copy : nullptr;
}

}  // namespace wan
