// A directory of cached files, each entry named by the digest of its key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zorvel_gen {

// Lets a caller write an entry itself: `call` receives the entry's path.
class LocalCacheStoreRoutine {
public:
    virtual ~LocalCacheStoreRoutine() = default;
    virtual void call(const std::string& path) = 0;
};

class LocalCache {
public:
    virtual ~LocalCache() = default;

    virtual std::string name() = 0;
    virtual std::string basePath() = 0;
    // key + "-" + the decimal size: the entry id of a file of that size.
    virtual std::string GenerateUUID(const std::string& key, int64_t fileSize) = 0;
    // "" for an empty id.
    virtual std::string GetCachePath(const std::string& uuid, const std::string& fileName) = 0;
    virtual void StoreData(const std::string& uuid, const std::string& fileName,
                           const std::vector<uint8_t>& data) = 0;
    virtual void StoreDataEx(const std::string& uuid, const std::string& fileName,
                             const std::shared_ptr<LocalCacheStoreRoutine>& store) = 0;
    // Removes every entry; the directory exists (empty) afterwards.
    virtual void ClearCache() = 0;
    // Bytes of every file below the directory.
    virtual int64_t CalculateCacheSize() = 0;
};

}  // namespace zorvel_gen
