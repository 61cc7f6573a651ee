#include "assistant/displayname/web_display_names.h"

#include <utility>

#include "account.h"
#include "assistant/displayname/display_name_handler.h"
#include "src/skeleton/sdk/cb_wrapper.h"
#include "web_container/handlers/get_display_name_handler.h"

namespace wan {

namespace {

using WebNameReport = _cbwrapper<zorvel_gen::MatchDisplayNameCallback, void, const std::string&, const std::string&>;

}  // namespace

void WebDisplayNames::Install() {
    std::weak_ptr<WebDisplayNames> weak = weak_from_this();
    WebDisplayNameSeam::SetLookup([weak](const std::string& address, const std::string& placeholder,
                                         const std::shared_ptr<Account>& account,
                                         WebDisplayNameSeam::Reported reported) {
        auto self = weak.lock();
        auto resolver = self ? self->resolverFor(account) : nullptr;
        if (!resolver) {
            if (reported) reported(address, placeholder.empty() ? address : placeholder);
            return;
        }
        resolver->matchDisplayName(address, placeholder, kEverySource, account,
                                   std::make_shared<WebNameReport>(
                                       [reported](const std::string& a, const std::string& name) {
                                           if (reported) reported(a, name);
                                       }));
    });
}

std::shared_ptr<DisplayNameHandler> WebDisplayNames::resolverFor(const std::shared_ptr<Account>& account) {
    if (!account) return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& resolver = resolvers_[account->userID()];
    if (!resolver) resolver = std::make_shared<DisplayNameHandler>(account, sdkContext_);
    return resolver;
}

std::shared_ptr<DisplayNameHandler> WebDisplayNames::existingResolver(const std::string& userID) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = resolvers_.find(userID);
    return found == resolvers_.end() ? nullptr : found->second;
}

size_t WebDisplayNames::resolverCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return resolvers_.size();
}

}  // namespace wan

namespace wan {

std::vector<std::shared_ptr<DisplayNameHandler>> WebDisplayNames::resolvers() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::shared_ptr<DisplayNameHandler>> all;
    for (const auto& [key, resolver] : resolvers_) all.push_back(resolver);
    return all;
}

}  // namespace wan
