#include "driver/cache/file_disk_cache.h"

#include "ZorvelSDK-Depends/common/util/file_utils.h"
#include "ZorvelSDK-Depends/common/util/string_utils.h"
#include "ZorvelSDK-Depends/common/util_entrance/global_native_imp_holder.h"
#include "driver/cache/safe_path_component.h"
#include "driver/util/log_line.h"

namespace wan {

namespace {

std::string withoutTrailingSlash(const std::string& directory) {
    if (!directory.empty() && directory.back() == '/') return directory.substr(0, directory.size() - 1);
    return directory;
}

std::shared_ptr<zorvel_gen::PlatformFileManager> fileManager() {
    return zorvel::GlobalNativeImpHolder::sharedInstance()->file_manager;
}

int64_t directorySize(const std::shared_ptr<zorvel_gen::PlatformFileManager>& files, const std::string& path) {
    int64_t total = 0;
    for (const auto& entry : files->ListContensAtPath(path)) {
        if (!entry) continue;
        total += entry->is_dir() ? directorySize(files, entry->path()) : entry->file_size();
    }
    return total;
}

}  // namespace

FileDiskCache::FileDiskCache(const std::string& directory, const std::string& name)
    : directory_(withoutTrailingSlash(directory)), name_(name) {}

std::string FileDiskCache::name() { return name_; }

std::string FileDiskCache::basePath() { return directory_; }

std::string FileDiskCache::GenerateUUID(const std::string& key, int64_t fileSize) {
    return key + "-" + std::to_string(fileSize);
}

std::string FileDiskCache::entryName(const std::string& key) {
    if (key.empty()) return std::string();
    std::lock_guard<std::mutex> lock(memoMutex_);
    auto it = fileNames_.find(key);
    if (it != fileNames_.end()) return it->second;
    std::string digest = zorvel::StringUtils::md5(key);
    // A digest costs about a microsecond: starting the memo again is cheaper
    // than keeping the order an LRU needs.
    if (fileNames_.size() >= kMemoLimit) fileNames_.clear();
    fileNames_.emplace(key, digest);
    return digest;
}

size_t FileDiskCache::memoSize() {
    std::lock_guard<std::mutex> lock(memoMutex_);
    return fileNames_.size();
}

std::string FileDiskCache::GetCachePath(const std::string& uuid, const std::string& fileName) {
    if (uuid.empty()) return std::string();
    std::string path = directory_;
    path += '/';
    path += entryName(uuid);
    if (!fileName.empty()) {
        path += '/';
        path += SafePathComponent(fileName);
    }
    return path;
}

void FileDiskCache::makeParent(const std::string& path) {
    const std::string parent = zorvel::FileUtils::fileDirFromFilePath(path);
    auto files = fileManager();
    if (parent.empty() || !files) return;
    if (!files->IsFileExist(parent)) files->MakeDir(parent);
}

void FileDiskCache::StoreData(const std::string& uuid, const std::string& fileName,
                              const std::vector<uint8_t>& data) {
    const std::string path = GetCachePath(uuid, fileName);
    if (path.empty()) return;
    makeParent(path);
    if (zorvel::FileUtils::writeFile(data.data(), static_cast<int64_t>(data.size()), path) != 0) {
        LogError("FileDiskCache", "StoreData", "", "cache(%s) could not write an entry", name_.c_str());
    }
}

void FileDiskCache::StoreDataEx(const std::string& uuid, const std::string& fileName,
                                const std::shared_ptr<zorvel_gen::LocalCacheStoreRoutine>& store) {
    const std::string path = GetCachePath(uuid, fileName);
    if (!path.empty()) makeParent(path);
    if (store) store->call(path);
}

void FileDiskCache::ClearCache() {
    auto files = fileManager();
    if (!files) return;
    files->DeleteTheFile(directory_);
    {
        std::lock_guard<std::mutex> lock(memoMutex_);
        fileNames_.clear();
    }
    files->MakeDir(directory_);
}

int64_t FileDiskCache::CalculateCacheSize() {
    auto files = fileManager();
    return files ? directorySize(files, directory_) : 0;
}

}  // namespace wan
