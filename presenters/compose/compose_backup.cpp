/*
 * Seals a mail being composed into one encrypted file and deletes that file again. Write checks
 * its services and key first, then builds the JSON, encrypts it in memory and touches the backup
 * file last, so an earlier failure leaves an existing backup as it was. Write and Remove both
 * derive the path through Folder and PathOf, so the same context and file name lead to the same
 * file.
 */
#include "presenters/compose/compose_backup.h"

#include <map>

#include "ZorvelSDK-Depends/common/util/date_clock.h"
#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "ZorvelSDK-Depends/json11/json11.h"
#include "driver/platform/platform_imp_holder.h"
#include "driver/util/log_line.h"
#include "driver/zorvel_gen/security_util.h"
#include "mail.h"
#include "src/mail/module/safebox_key.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr const char* kComposeBackupModule = "MailComposePresenter";
constexpr int32_t kAppCachePathSlot = 4;

std::string PathOf(const std::string& folder, const std::string& fileName) {
    // The name is the presenter's own UUID; reduced all the same, so that it
    // can only name a file inside the folder.
    return folder + zorvel::FileUtils::safePathComponent(fileName);
}

}  // namespace

// The result ends in a slash because PathOf appends the name directly: a cache path of `/data/app`
// gives `/data/app/safebox/`.
std::string ComposeBackup::Folder(const std::shared_ptr<SDKContext>& context) {
    const std::string cache = context ? context->GetConfigValue(kAppCachePathSlot) : std::string();
    return cache.empty() ? std::string() : cache + "/safebox/";
}

bool ComposeBackup::Write(const std::shared_ptr<SDKContext>& context, const std::string& fileName,
                          const std::shared_ptr<Mail>& mail, const std::string& body) {
    const std::string folder = Folder(context);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    auto security = PlatformImpHolder::sharedInstance()->security_util.load();
    // These cases return false without a log line; the failures below log their reason.
    if (folder.empty() || !files || !mail) return false;
    if (!security) {
        LogWarning(kComposeBackupModule, "writeSafeBoxBackup", "", "no security service: no backup written");
        return false;
    }
    const std::string key = SafeBoxKey::Get();
    if (key.empty()) {
        LogWarning(kComposeBackupModule, "writeSafeBoxBackup", "", "no backup key: no backup written");
        return false;
    }
    if (!files->IsFileExist(folder) && !files->MakeDir(folder)) {
        LogError(kComposeBackupModule, "writeSafeBoxBackup", "", "the backup folder could not be made");
        return false;
    }
    // The extra members go into a copy of the row's JSON, not into the mail object, and replace
    // any of the same name that toJson produced.
    std::map<std::string, json11::Json> members = mail->toJson().object_items();
    members["sendDate"] = json11::Json(static_cast<long long>(zorvel::date::now_time_interval()));
    members["mailBody"] = body;
    const std::string sealed = security->Encrypt(json11::Json(members).dump(), key);
    // An empty result counts as a failure, so no empty file takes the place of a usable backup.
    if (sealed.empty()) {
        LogError(kComposeBackupModule, "writeSafeBoxBackup", "", "the backup could not be encrypted");
        return false;
    }
    if (zorvel::FileUtils::writeFile(sealed.data(), static_cast<int64_t>(sealed.size()), PathOf(folder, fileName)) != 0) {
        LogError(kComposeBackupModule, "writeSafeBoxBackup", "", "the backup could not be written");
        return false;
    }
    return true;
}

// Does nothing when the folder or the file is absent, so it can be called for a composition that
// was never backed up, and more than once.
void ComposeBackup::Remove(const std::shared_ptr<SDKContext>& context, const std::string& fileName) {
    const std::string folder = Folder(context);
    auto files = zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager.load();
    if (folder.empty() || !files || !files->IsFileExist(folder)) return;
    const std::string path = PathOf(folder, fileName);
    if (files->IsFileExist(path)) files->DeleteTheFile(path);
}

}  // namespace wan
