#include "driver/cache/cache_center.h"

#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/safe_path_component.h"
#include "ZorvelSDK-Depends/common/util/singleton.h"

namespace wan {

std::shared_ptr<CacheCenter> CacheCenter::sharedInstance() { return zorvel::Singleton<CacheCenter>::sharedInstance(); }

void CacheCenter::setRootPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    rootPath_ = path;
}

std::string CacheCenter::rootPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return rootPath_;
}

std::string CacheCenter::keyOf(const std::string& name, const std::string& subName) {
    return subName.empty() ? name : name + "-" + subName;
}

std::shared_ptr<FileDiskCache> CacheCenter::GetCache(const std::string& name, const std::string& subName,
                                                     const std::string& path) {
    const std::string key = keyOf(name, subName);
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = caches_.find(key); it != caches_.end()) return it->second;
    // Before the application has set the cache root, caches go to the user's
    // private temporary folder: never to a folder at the file-system root,
    // which ClearAll would then empty.
    const std::string root = rootPath_.empty()
                                 ? zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager->TempDir() + "/caches"
                                 : rootPath_;
    std::string directory;
    if (!path.empty()) {
        directory = path;
    } else if (!subName.empty()) {
        // The address is outside input and would be a path of its own ("a/../b@x"): its digest, as the
        // account's database folder uses, stands in its place.
        directory = root + "/" + zorvel::StringUtils::md5(subName) + "/" + SafePathComponent(name);
    } else {
        directory = root + "/" + SafePathComponent(name);
    }
    auto cache = std::make_shared<FileDiskCache>(directory, name);
    caches_.emplace(key, cache);
    return cache;
}

void CacheCenter::RemoveCache(const std::string& name, const std::string& subName) {
    std::lock_guard<std::mutex> lock(mutex_);
    caches_.erase(keyOf(name, subName));
}

std::vector<std::shared_ptr<FileDiskCache>> CacheCenter::GetCachesMatching(const std::string& text) {
    std::vector<std::shared_ptr<FileDiskCache>> out;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, cache] : caches_) {
        if (key.find(text) != std::string::npos) out.push_back(cache);
    }
    return out;
}

void CacheCenter::ClearAll() {
    std::unordered_map<std::string, std::shared_ptr<FileDiskCache>> all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all = caches_;
    }
    for (const auto& [key, cache] : all) cache->ClearCache();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [key, cache] : all) {
        if (auto it = caches_.find(key); it != caches_.end() && it->second == cache) caches_.erase(it);
    }
}

}  // namespace wan
