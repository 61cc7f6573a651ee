/*
 * Answers image requests from the cache and falls back on a downloader, whose finished pictures go
 * into the cache. An accepted request is a CombinedOperation, listed in `running_` until its last
 * answer or its cancellation. The cache callback either ends the request or starts the download;
 * both hand results to `report`, which moves to the main thread and drops those of a cancelled
 * operation. A new manager has no downloader and refuses requests until it is given one. Callbacks
 * may come on other threads, so the downloader, the failed keys and the running list each have
 * their own lock.
 */
#include "UI/Components/Common/wan_image_manager.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>

#include "UI/Components/Common/wan_avatar_draw_util.h"

namespace {

bool imageManagerOnMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to queue to, so the calling thread
    // counts as the main one and work runs at once.
    return !app || QThread::currentThread() == app->thread();
}

// queued, not waited for, from another thread: a worker blocked on the GUI thread, which may be waiting on that worker, would never go on; on the GUI thread it runs at once.
void runImageManagerOnMain(std::function<void()> work) {
    if (imageManagerOnMainThread())
        work();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// Network-level failures (no connection, cancelled, timed out) say nothing
// about the request itself.
bool isTransientImageError(qint64 code) { return code == -1009 || code == -999 || code == -1001; }

}  // namespace

// The handle of one request, covering two stages in turn: the cache lookup, held by its token, and
// the download, held by the cancel block. Either can arrive after `cancel` has already run on
// another thread, so both setters look at `cancelled` under `mutex_` and cancel the late arrival
// on the spot.
class WANImageManager::CombinedOperation final : public WANImageLoadOperation {
public:
    std::atomic<bool> cancelled{false};

    void cancel() override {
        std::function<void()> block;
        WANImageCache::TokenPtr token;
        {
            std::lock_guard lock(mutex_);
            // Only the first cancel gets past this line. The flag is set under the same lock that
            // guards the block and the token, so a setter comes either wholly before it, and its
            // value is taken here, or wholly after it, and sees the flag.
            if (cancelled.exchange(true)) return;
            block = std::move(cancelBlock_);
            cancelBlock_ = nullptr;
            token = std::move(cacheToken_);
        }
        // Both run after the lock is released: they call code outside this class, which may come
        // back to this operation, and `mutex_` is not recursive.
        if (token) token->cancel();
        if (block) block();
        // A request cancelled while its disk lookup waits is never answered:
        // it leaves the running list now.
        if (auto owner = owner_.lock()) owner->removeRunning(this);
    }
    void setCancelBlock(std::function<void()> block) {
        {
            std::lock_guard lock(mutex_);
            if (!cancelled) {
                cancelBlock_ = std::move(block);
                return;
            }
        }
        if (block) block();
    }
    void setCacheToken(WANImageCache::TokenPtr token) {
        std::lock_guard lock(mutex_);
        if (cancelled && token) token->cancel();
        cacheToken_ = std::move(token);
    }
    // Weak because the manager's running list owns the operation; a strong pointer back would keep
    // both alive.
    std::weak_ptr<WANImageManager> owner_;

private:
    std::mutex mutex_;
    std::function<void()> cancelBlock_;
    WANImageCache::TokenPtr cacheToken_;
};

std::shared_ptr<WANImageManager> WANImageManager::managerWithName(const QString& name) {
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<WANImageManager>> managers;
    // Held through the creation as well, so two threads asking for the same new name get the same
    // manager.
    std::lock_guard guard(lock);
    auto& manager = managers[name];
    if (!manager) manager = std::make_shared<WANImageManager>();
    return manager;
}

WANImageManager::WANImageManager(WANImageCache& cache) : cache_(cache) {}

void WANImageManager::setImageDownloader(std::shared_ptr<WANAvatarDownloader> downloader) {
    std::lock_guard lock(downloaderLock_);
    downloader_ = std::move(downloader);
}

bool WANImageManager::hasImageDownloader() const {
    std::lock_guard lock(downloaderLock_);
    return downloader_ != nullptr;
}

void WANImageManager::useSharedAvatarDownloader() { setImageDownloader(WANAvatarDownloader::shared()); }

QString WANImageManager::cacheKeyForParam(const AvatarDownloadParam& param) {
    std::shared_ptr<WANAvatarDownloader> downloader;
    {
        std::lock_guard lock(downloaderLock_);
        // Copied under the lock and used after it: a downloader swapped out meanwhile stays alive
        // for the call, and the lock is not held while foreign code runs.
        downloader = downloader_;
    }
    return downloader ? downloader->cacheKeyForParam(param) : QString();
}

QImage WANImageManager::memCachedImageForParam(const AvatarDownloadParam& param) {
    const QString key = cacheKeyForParam(param);
    return key.isEmpty() ? QImage() : cache_.imageFromMemoryCacheForKey(key);
}

size_t WANImageManager::runningOperationCount() const {
    std::lock_guard lock(runningLock_);
    return running_.size();
}

void WANImageManager::removeRunning(const CombinedOperation* operation) {
    std::lock_guard lock(runningLock_);
    std::erase_if(running_, [operation](const auto& op) { return op.get() == operation; });
}

bool WANImageManager::isFailed(const QString& key) const {
    std::lock_guard lock(failedLock_);
    return failedKeys_.contains(key);
}

void WANImageManager::markFailed(const QString& key) {
    std::lock_guard lock(failedLock_);
    // No key is taken out again: a listed one is refused for the manager's life, unless the
    // request sets kRetryFailed.
    failedKeys_.insert(key);
}

std::shared_ptr<WANImageLoadOperation> WANImageManager::downloadImageWithParam(const AvatarDownloadParam& param,
                                                                               unsigned options, Completion completed) {
    auto operation = std::make_shared<CombinedOperation>();
    // weak_from_this yields an empty pointer for a manager that no shared_ptr owns; the cache
    // callback would then return without any answer, so managers have to be created with
    // make_shared.
    operation->owner_ = weak_from_this();
    const QString key = cacheKeyForParam(param);
    std::shared_ptr<WANAvatarDownloader> downloader;
    {
        std::lock_guard lock(downloaderLock_);
        downloader = downloader_;
    }
    // Only a null address is refused here; an empty but non-null one goes on. A key that failed
    // before is refused without asking the cache, unless the options hold kRetryFailed (1).
    const bool refused = param.email.isNull() || !downloader || (!(options & kRetryFailed) && isFailed(key));
    if (refused) {
        runImageManagerOnMain([completed] {
            if (completed) {
                completed(QImage(), WANError(kBadParameter, QStringLiteral("bad image request"), QStringLiteral("NSURLErrorDomain")),
                          0, true);
            }
        });
        return operation;
    }
    {
        std::lock_guard lock(runningLock_);
        // Listed before the lookup starts, because the cache may answer within the call and
        // `removeRunning` must then find the entry.
        running_.push_back(operation);
    }
    const std::weak_ptr<WANImageManager> weakSelf = weak_from_this();
    const std::weak_ptr<CombinedOperation> weakOp = operation;
    auto report = [weakOp, completed](const QImage& image, const std::optional<WANError>& error, int cacheType,
                                      bool finished) {
        runImageManagerOnMain([weakOp, completed, image, error, cacheType, finished] {
            auto op = weakOp.lock();
            // Checked on the main thread at delivery, so a cancel made there also withholds a
            // result that was already queued.
            if (!op || op->cancelled || !completed) return;
            completed(image, error, cacheType, finished);
        });
    };
    auto onCache = [weakSelf, weakOp, operation, param, options, key, downloader, report](
                       const QImage& cached, WANImageCache::CacheType type) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (operation->cancelled) {
            self->removeRunning(operation.get());
            return;
        }
        if (!cached.isNull()) {
            report(cached, std::nullopt, type, true);
            // With kRefreshCached (8) the cached picture is only a first answer: the download
            // still follows, so `completed` can be called with `finished` true twice.
            if (!(options & kRefreshCached)) {
                self->removeRunning(operation.get());
                return;
            }
        }
        const bool reportedCached = !cached.isNull();
        auto done = [weakSelf, weakOp, param, options, key, reportedCached, report](
                        const QImage& image, const QByteArray& data, const std::optional<WANError>& error,
                        bool finished) {
            auto self = weakSelf.lock();
            auto op = weakOp.lock();
            if (!self || !op) return;
            if (!op->cancelled) {
                if (error) {
                    report(QImage(), error, WANImageCache::None, finished);
                    // A timeout (-1001) leaves the key usable for the next request, while a code
                    // such as 404 lists it as failed.
                    if (!isTransientImageError(error->code())) self->markFailed(key);
                } else if (!((options & kRefreshCached) && image.isNull() && reportedCached)) {
                    // Partial pictures are reported but not stored. A refresh that ends without
                    // picture or error, after the cached one was reported, is skipped altogether,
                    // so the view is not handed a null image over a good one.
                    if (!image.isNull() && finished)
                        self->cache_.storeImage(image, false, data, key, !(options & kCacheMemoryOnly));
                    report(image, std::nullopt, WANImageCache::None, finished);
                }
            }
            if (finished) self->removeRunning(op.get());
        };
        std::shared_ptr<WANImageLoadOperation> download = downloader->downloadImageWithParam(param, done);
        // The block holds the download while the download's callback holds the operation only
        // weakly, so they form no cycle. `raw` is just compared with the list's pointers, never
        // dereferenced.
        operation->setCancelBlock([weakSelf, download, raw = operation.get()] {
            if (download) download->cancel();
            if (auto self = weakSelf.lock()) self->removeRunning(raw);
        });
    };
    // The callback may have run, or the request been cancelled, before the token is handed over;
    // `setCacheToken` deals with the latter.
    operation->setCacheToken(cache_.queryDiskCacheForKey(key, onCache));
    return operation;
}

void installAvatarPipeline() {
    AvatarServices services;
    services.managerWithName = [](const QString& name) -> std::shared_ptr<WANWebImageManager> {
        return WANImageManager::managerWithName(name);
    };
    services.placeHolderWithEmail = [](const QString& email, const QString& nickName, double width) {
        return WANAvatarDrawUtil::placeHolderWithEmail(email, nickName, width);
    };
    setAvatarServices(std::move(services));
}
