// One directory of cached files: each entry lives under the MD5 text of its
// key (its "uuid"), either as a file of that name or, with a file name, as
// that file inside a folder of that name.
//
// Callers on several kit threads use one cache at once: the memo of entry
// names is guarded by a lock; writes, deletions and the size walk take none.
// The memo holds at most kMemoLimit names (it starts again when full), so a
// long session over many attachments or photos does not keep growing it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "driver/zorvel_gen/local_cache.h"

namespace wan {

class FileDiskCache : public zorvel_gen::LocalCache {
public:
    // One trailing "/" of the directory is dropped.
    FileDiskCache(const std::string& directory, const std::string& name);

    static constexpr size_t kMemoLimit = 512;

    std::string name() override;
    std::string basePath() override;
    std::string GenerateUUID(const std::string& key, int64_t fileSize) override;
    // The file name, when not empty, is reduced to one safe path component.
    std::string GetCachePath(const std::string& uuid, const std::string& fileName) override;
    // Makes the entry's folder when needed and replaces the file; nothing is
    // written for an empty id.
    void StoreData(const std::string& uuid, const std::string& fileName, const std::vector<uint8_t>& data) override;
    void StoreDataEx(const std::string& uuid, const std::string& fileName,
                     const std::shared_ptr<zorvel_gen::LocalCacheStoreRoutine>& store) override;
    void ClearCache() override;
    int64_t CalculateCacheSize() override;

    // How many entry names the memo holds now.
    size_t memoSize();

private:
    std::string entryName(const std::string& key);
    // Creates the parent folder of a path when it is missing.
    void makeParent(const std::string& path);

    const std::string directory_;
    const std::string name_;
    std::mutex memoMutex_;
    std::unordered_map<std::string, std::string> fileNames_;
};

}  // namespace wan
