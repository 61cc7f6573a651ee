// The interface's two-level image cache: decoded images in memory, costed
// by their decoded bytes under a total limit, and one file per key on disk,
// named by the MD5 of the key. Every disk write, removal and walk runs on
// the cache's one io thread, in order; the memory cache is locked and used
// from any thread. Completions said to come "on the main thread" are posted
// to the application's event loop.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class WANImageCache {
public:
    enum CacheType { None = 0, Disk = 1, Memory = 2 };
    static constexpr qint64 kDefaultMaxCacheAge = 604800;           // one week, seconds
    static constexpr qint64 kDefaultMaxMemoryCost = 64LL << 20;     // bytes of decoded images
    static constexpr qint64 kMaxDecodeAllocationMb = 64;            // one image's decoded bytes

    // A query's cancel handle; cancelled before the io thread reaches it,
    // the query calls nothing.
    class Token {
    public:
        void cancel() { cancelled_ = true; }
        bool isCancelled() const { return cancelled_; }

    private:
        std::atomic<bool> cancelled_{false};
    };
    using TokenPtr = std::shared_ptr<Token>;

    // The process's cache (namespace "default" under the user's cache
    // folder); its first use runs one disk clean-up.
    static WANImageCache& shared();
    // `cacheRoot`: the folder the namespace folder goes in; empty: the
    // user's cache folder ($XDG_CACHE_HOME/quenrak).
    explicit WANImageCache(const QString& nameSpace = QStringLiteral("default"), const QString& cacheRoot = {});
    ~WANImageCache();
    WANImageCache(const WANImageCache&) = delete;
    WANImageCache& operator=(const WANImageCache&) = delete;

    QString diskCachePath() const;
    static QString cachedFileNameForKey(const QString& key);
    QString cachePathForKey(const QString& key, const QString& inPath) const;
    QString defaultCachePathForKey(const QString& key) const { return cachePathForKey(key, diskCachePath()); }

    qint64 maxCacheAge() const;
    void setMaxCacheAge(qint64 seconds);
    quint64 maxCacheSize() const;
    void setMaxCacheSize(quint64 bytes);
    qint64 maxMemoryCost() const;
    void setMaxMemoryCost(qint64 bytes);
    qint64 totalMemoryCost() const;

    // A null image or empty key stores nothing. To disk, the bytes given,
    // or (none given, or `recalculate`) the image's JPEG encoding.
    void storeImage(const QImage& image, bool recalculate, const QByteArray& data, const QString& key, bool toDisk);
    void storeImage(const QImage& image, const QString& key, bool toDisk = true) {
        storeImage(image, true, {}, key, toDisk);
    }

    // The image as the cache keeps it for a key: unchanged, there being one
    // scale of every picture here.
    QImage scaledImageForKey(const QString&, const QImage& image) const { return image; }
    QImage imageFromMemoryCacheForKey(const QString& key) const;
    // Memory, else disk (then entered into memory); calling thread.
    QImage imageFromDiskCacheForKey(const QString& key);
    QByteArray diskImageDataBySearchingAllPathsForKey(const QString& key) const;
    QImage diskImageForKey(const QString& key) const;

    // Done at once for an empty key (null, None) or a memory hit (image,
    // Memory), answering null; else a token, and done on the main thread
    // with the disk image or a null image (Disk) unless cancelled.
    TokenPtr queryDiskCacheForKey(const QString& key, std::function<void(const QImage&, CacheType)> done);
    // Done on the io thread with the key's file in the disk folder, or an
    // empty path; the read-only folders are not searched.
    TokenPtr queryDiskPathForKey(const QString& key, std::function<void(const QString&)> done);
    bool diskImageExistsWithKey(const QString& key) const;
    void diskImageExistsWithKey(const QString& key, std::function<void(bool)> completion);
    void addReadOnlyCachePath(const QString& path);

    // An empty key does nothing and calls nothing.
    void removeImageForKey(const QString& key, bool fromDisk = true, std::function<void()> completion = {});
    void clearMemory();
    void clearDisk(std::function<void()> completion = {});
    // Removes files not newer than the age limit, then, over the size
    // limit, the oldest until below half of it.
    void cleanDisk(std::function<void()> completion = {});
    // Wait for the io thread; never call them from work running on it.
    qint64 getSize();
    int getDiskCount();
    void calculateSize(std::function<void(int fileCount, qint64 totalSize)> completion);

    // Runs work on the io thread after what is queued there.
    void runOnIoQueue(std::function<void()> work);
    // Waits until what is queued on the io thread has run.
    void waitForIoQueue();

private:
    struct State;
    std::shared_ptr<State> state_;
};
