// The process-wide registry of file caches: one cache per name and sub-name
// (the sub-name is an account's e-mail address). A cache without a path of
// its own lives under the root directory set at SDK initialisation: root/name,
// or, per account, root/<MD5 of the sub-name>/name, so that an address never
// acts as a path itself.
//
// Any thread may use the registry; its map is guarded by one lock, held only
// for lookups, insertions, removals and the matching walk.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "driver/cache/file_disk_cache.h"

namespace wan {

class CacheCenter {
public:
    // The same instance as zorvel::Singleton<CacheCenter>::sharedInstance().
    static std::shared_ptr<CacheCenter> sharedInstance();

    void setRootPath(const std::string& path);
    std::string rootPath();

    // The cache registered under name (or name + "-" + subName), made and
    // registered when missing; the other arguments are then ignored. The
    // directory is created by the first store.
    std::shared_ptr<FileDiskCache> GetCache(const std::string& name, const std::string& subName,
                                            const std::string& path);
    // Drops the registration; the directory stays on disk.
    void RemoveCache(const std::string& name, const std::string& subName);
    // Every cache whose key contains the text (all for an empty text).
    std::vector<std::shared_ptr<FileDiskCache>> GetCachesMatching(const std::string& text);
    // Empties every registered cache, then the registry.
    void ClearAll();

private:
    static std::string keyOf(const std::string& name, const std::string& subName);

    std::mutex mutex_;
    std::string rootPath_;
    std::unordered_map<std::string, std::shared_ptr<FileDiskCache>> caches_;
};

}  // namespace wan
