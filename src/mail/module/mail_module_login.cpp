// What a login prepares for the rest of the mail kit: the five folders that
// exist only on this computer, and, once the signatures are refreshed, a
// default signature linking to the web mail while the account has none. A
// logout drops the account's favourites list.
#include <utility>

#include "driver/util/log_line.h"
#include "account.h"
#include "compose_signature.h"
#include "driver/rpc/rpc_client_factory.h"
#include "driver/rpc/rpc_config.h"
#include "folder.h"
#include "gem/context.h"
#include "src/mail/crawler/mail_crawler.h"
#include "src/mail/favorites/favorites_globle_cache.h"
#include "src/mail/tag/tags_globle_cache.h"
#include "src/mail/module/mail_module.h"
#include "src/mail/service/mail_persistent_service.h"
#include "src/mail_common/folder/folder_queries.h"
#include "src/skeleton/account/account_observers.h"
#include "src/skeleton/sdk/sdk_context.h"

namespace wan {

namespace {

constexpr int32_t kDeviceModelSlot = 7;
constexpr int32_t kDisplayNameSlot = 8;

struct LocalFolder {
    int32_t type;
    const char* folderId;
    const char* name;
};

// In the order they are made; the name is the key the interface shows.
constexpr LocalFolder kLocalFolders[] = {
    {1, "localIDForRecentReadFolder", "localNameForRecentReadFolder"},
    {2, "localIDForFlagFolder", "localNameForFlagFolder"},
    {7, "localIDForOutbox", "localNameForOutbox"},
    {9, "localIDForMailInComposing", "localNameForMailInComposing"},
    {11, "localIDForGlobalUnread", "localNameForGlobalUnread"},
};

void ensureLocalFolders(const std::shared_ptr<gem::Context>& db, const std::shared_ptr<gem::ReadWriteConnection>& c) {
    for (const auto& local : kLocalFolders) {
        MailPersistentService::EnsureLocalFolder(db, c, local.type, local.folderId, local.name, local.type == 11);
    }
}

// The module's log-in role in an object of its own, which holds the module
// weakly, so that the account module's observer list does not keep it.
class MailLoginSetUp final : public ILoginObserver {
public:
    MailLoginSetUp(std::weak_ptr<MailModule> module, std::shared_ptr<SDKContext> context)
        : module_(std::move(module)), context_(std::move(context)) {}

    void OnLoginSuccess(const std::shared_ptr<Account>& account) override {
        auto module = module_.lock();
        if (!module || !account || !context_) return;
        if (auto db = context_->GetContext(account->email())) {
            db->executeReadWrite([db](const std::shared_ptr<gem::ReadWriteConnection>& c) { ensureLocalFolders(db, c); });
        }
        std::weak_ptr<MailModule> weak = module_;
        auto context = context_;
        module->refreshSignatures(account, [weak, account, context] {
            auto module = weak.lock();
            if (!module) return;
            auto stored = module->readSignature(account);
            if (stored && !stored->signature().empty()) return;
            module->updateSignature(account, MailModule::DefaultSignature(context, account), {});
        });
    }
    // The crawler stops for every account; the next crawlMails resumes it.
    // The favourites and tag lists follow the database of this sign-in only:
    // the next sign-in makes its own, and no save sends this one's rows.
    void OnLogout(const std::shared_ptr<Account>& account) override {
        auto module = module_.lock();
        if (auto crawler = module ? module->crawler() : nullptr) crawler->interrupt();
        if (account) FavoritesGlobleCache::Drop(account->email());
        if (account) TagsGlobleCache::Drop(account->email());
    }

private:
    const std::weak_ptr<MailModule> module_;
    const std::shared_ptr<SDKContext> context_;
};

}  // namespace

std::string MailModule::DefaultSignature(const std::shared_ptr<SDKContext>& context,
                                         const std::shared_ptr<Account>& account) {
    std::string model = context ? context->GetConfigValue(kDeviceModelSlot) : std::string();
    const size_t dash = model.find('-');
    if (dash != std::string::npos && dash > 0) model = model.substr(0, dash);
    const std::string name = context ? context->GetConfigValue(kDisplayNameSlot) : std::string();
    const std::string text = FormatText("from %s %s", name.c_str(), model.c_str());
    auto config = account ? RPCClientFactory::sharedInstance()->GetConfig(account->email()) : nullptr;
    if (!config) config = RPCConfig::EnvironmentConfig();
    const std::string link = config ? config->getUrl("webmail") : std::string();
    return FormatText("<a href=\"%s\">%s</a>", link.c_str(), text.c_str());
}

std::shared_ptr<ILoginObserver> MailModule::loginObserver() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!loginSetUp_) loginSetUp_ = std::make_shared<MailLoginSetUp>(weak_from_this(), context_);
    return loginSetUp_;
}

}  // namespace wan
