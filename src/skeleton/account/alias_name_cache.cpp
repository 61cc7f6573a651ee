#include "src/skeleton/account/alias_name_cache.h"

namespace wan {

AliasNameMemCache::AliasNameMemCache() { names_.max_load_factor(1.0f); }

void AliasNameMemCache::AddAlias(const std::string& email, const std::string& name) {
    std::unique_lock lock(mutex_);
    names_.emplace(email, name);
}

const std::string& AliasNameMemCache::GetAlias(const std::string& email) {
    std::shared_lock lock(mutex_);
    auto it = names_.find(email);
    return it == names_.end() ? empty_ : it->second;
}

}  // namespace wan
