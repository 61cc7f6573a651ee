/*
 * Ties an account address's caches to the sign-in they were made for. ForEmail fetches the
 * registered object and has the registry renew it when IsOfCurrentSession says the signed-in user
 * is no longer the same object. Warmup then starts both caches.
 */
#include "web_container/startup/web_startup_impl.h"

#include "account.h"
#include "src/skeleton/sdk/sdk_root.h"
#include "src/skeleton/user/user.h"
#include "src/skeleton/user/user_cache.h"
#include "web_container/cache/company_contact_query_impl.h"
#include "web_container/cache/nav_data_query_impl.h"
#include "web_container/handler/common_ajax_util.h"
#include "web_container/util/address_registry.h"

namespace wan {

namespace {

std::shared_ptr<User> signedInUserOf(const std::string& email) {
    auto users = SDKRoot::GetUserCache();
    return users ? users->GetUser(email, false) : nullptr;
}

std::string storageOwnerOf(const std::shared_ptr<User>& user) {
    return user && user->account() ? user->account()->masterAccount() : std::string();
}

}  // namespace

// Members are initialised in the order the class declares them: user_ must stay declared before
// madeForUser_ and navDataQuery_, which read it.
WebStartupImpl::WebStartupImpl(const std::string& email)
    : companyContactQuery_(std::make_shared<CompanyContactQueryImpl>(email)),
      email_(email),
      user_(signedInUserOf(email)),
      madeForUser_(!user_.expired()),
      navDataQuery_(std::make_shared<NavDataQueryImpl>(storageOwnerOf(user_.lock()), email)) {}

bool WebStartupImpl::IsOfCurrentSession() const {
    auto now = signedInUserOf(email_);
    // An expired user_ alone could mean either a user since released or none at construction;
    // madeForUser_ tells them apart. An object made without a user stays current only while nobody
    // is signed in.
    if (!madeForUser_) return !now;
    return now && now == user_.lock();
}

std::shared_ptr<WebStartupImpl> WebStartupImpl::ForEmail(const std::string& email) {
    return AddressRegistry<WebStartupImpl>::shared().GetOrRenew(
        email, [](const WebStartupImpl& object) { return object.IsOfCurrentSession(); },
        [&] { return std::make_shared<WebStartupImpl>(email); });
}

void WebStartupImpl::Warmup() {
    companyContactQuery_->Warmup();
    navDataQuery_->Warmup(kPersonalContactCjType, kContactListTag);
}

std::shared_ptr<zorvel_gen::CompanyContactQuery> WebStartupImpl::companyContactQuery() {
    return companyContactQuery_;
}

}  // namespace wan

namespace zorvel_gen {

std::shared_ptr<WebStartup> WebStartup::GetStartupInstance(const std::string& email) {
    return wan::WebStartupImpl::ForEmail(email);
}

}  // namespace zorvel_gen
