#include "src/mail/crawler/crawl_support.h"

#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "gem/context.h"
#include "src/skeleton/account/account_module.h"
#include "src/skeleton/sdk/sdk_context.h"
#include "src/skeleton/sdk/sdk_entrance.h"
#include "src/skeleton/sdk/sdk_root.h"

namespace wan {

namespace {
std::shared_ptr<AccountModule> Accounts() {
    auto root = SDKRoot::Process();
    auto entrance = root ? root->entrance() : nullptr;
    return entrance ? entrance->GetAccountModule() : nullptr;
}
}  // namespace

std::vector<std::shared_ptr<Account>> CrawlAccounts() {
    auto module = Accounts();
    return module ? module->getAllAccounts() : std::vector<std::shared_ptr<Account>>();
}

bool CrawlAccountLoggedIn(const std::shared_ptr<Account>& account) {
    auto module = Accounts();
    return account && module && module->HasLogin(account);
}

std::shared_ptr<gem::Context> CrawlDatabase(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    auto context = SDKContext::sharedInstance();
    return context ? context->GetContext(account->email()) : nullptr;
}

std::shared_ptr<zorvel_gen::PlatformThread> MakeCrawlThread(const std::string& name) {
    auto factory = zorvel::GlobalNativeImpHolder::sharedInstance()->thread_factory.load();
    return factory ? factory->CreateThread(name, zorvel_gen::ThreadType::SERIAL) : nullptr;
}

void RunOnCrawlThread(const std::shared_ptr<zorvel_gen::PlatformThread>& thread, std::function<void()> work) {
    if (!work) return;
    if (thread) {
        thread->DispatchAsync(std::move(work));
    } else {
        work();
    }
}

void CrawlerDebug(const std::string& message) {
    zorvel::Logger::debug("<ZorvelSDK> <MailCrawler> " + message);
}

}  // namespace wan
