// The image request: memory, then disk, then the downloader; what is
// downloaded is stored; results come on the main thread; one handle
// cancels the whole request. Managers are named and live for the process;
// `installAvatarPipeline` gives the avatar views the "avatar" manager and
// the letter placeholders.
#pragma once

#include <QSet>
#include <memory>
#include <mutex>
#include <vector>

#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Common/wan_web_image_manager.h"

class WANImageManager final : public WANWebImageManager, public std::enable_shared_from_this<WANImageManager> {
public:
    static constexpr unsigned kCacheMemoryOnly = 2;
    static constexpr unsigned kRefreshCached = 8;
    static constexpr qint64 kBadParameter = -1100;

    static std::shared_ptr<WANImageManager> managerWithName(const QString& name);
    explicit WANImageManager(WANImageCache& cache = WANImageCache::shared());

    void setImageDownloader(std::shared_ptr<WANAvatarDownloader> downloader);
    bool hasImageDownloader() const override;
    void useSharedAvatarDownloader() override;
    QString cacheKeyForParam(const AvatarDownloadParam& param);
    QImage memCachedImageForParam(const AvatarDownloadParam& param) override;
    // `completed` runs on the main thread: before this returns for a memory
    // hit or a refused request made on the main thread, after it otherwise.
    std::shared_ptr<WANImageLoadOperation> downloadImageWithParam(const AvatarDownloadParam& param, unsigned options,
                                                                  Completion completed) override;
    size_t runningOperationCount() const;
    WANImageCache& imageCache() { return cache_; }

private:
    class CombinedOperation;
    void removeRunning(const CombinedOperation* operation);
    bool isFailed(const QString& key) const;
    void markFailed(const QString& key);

    WANImageCache& cache_;
    mutable std::mutex downloaderLock_;
    std::shared_ptr<WANAvatarDownloader> downloader_;
    mutable std::mutex failedLock_;
    // Requests that failed, by their cache key: two requests for the same
    // picture are equal here, where request values have no identity of
    // their own to compare.
    QSet<QString> failedKeys_;
    mutable std::mutex runningLock_;
    std::vector<std::shared_ptr<CombinedOperation>> running_;
};

// Gives the avatar views their manager ("avatar" and any other name) and
// the letter avatars.
void installAvatarPipeline();
