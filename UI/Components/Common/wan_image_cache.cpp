/*
 * Keeps pictures in a cost-limited memory cache and in a disk folder that one worker thread
 * maintains. A store enters memory on the caller's thread and queues the file write; a query
 * answers from memory at once, or queues a read whose result enters memory and is then posted to
 * the application's event loop. The queue is first in, first out, so a queued job sees the disk
 * effects of those queued before it. Jobs hold plain pointers to the shared state, which stay
 * valid because the destructor drains the queue and joins the thread before the state goes.
 */
#include "UI/Components/Common/wan_image_cache.h"

#include <pthread.h>

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace {

const QString kImageCacheNamespacePrefix = QStringLiteral("com.marovex.WANWebImageCache.");
const QString kIoQueueLabel = QStringLiteral("com.marovex.WANWebImageCache");

// With an application object the work runs later from its event loop, even when posted from the
// main thread. Without one it runs right here, which for queued jobs means on the io thread.
void postImageCacheWork(std::function<void()> work) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    else
        work();
}

// Empty bytes, a broken file and a picture over the limit all give a null image, which callers
// treat as a miss.
QImage decodeCachedImage(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A hostile file may claim a huge size: decoding stops at the limit.
    reader.setAllocationLimit(int(WANImageCache::kMaxDecodeAllocationMb));
    return reader.read();
}

// Empty when encoding fails, and storeImage then writes no file. JPEG has no transparency, so a
// picture that needs it must be stored with its own bytes and `recalculate` false.
QByteArray jpegBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    if (!writer.write(image)) return {};
    return bytes;
}

// Empty for a missing path, a folder, an unreadable file and a file of no bytes alike, so the
// search goes on to the next folder.
QByteArray readCachedFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

// What the callers' threads and the io thread share. Each mutex guards the members declared right
// after it, and the two limits are atomic because cleanDisk reads them on the io thread while a
// setter may run elsewhere.
struct WANImageCache::State {
    QString fullNamespace;
    QString diskPath;
    std::atomic<qint64> maxCacheAge{kDefaultMaxCacheAge};
    std::atomic<quint64> maxCacheSize{0};

    // Needed for lookups too: QCache reorders its entries by use when one is read.
    mutable QMutex memoryLock;
    QCache<QString, QImage> memory;

    mutable QMutex pathsLock;
    QStringList customPaths;

    // Guards both `queue` and `stopping`, which the io thread tests together.
    std::mutex queueLock;
    std::condition_variable queueWake;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread io;

    void enqueue(std::function<void()> work) {
        {
            std::lock_guard lock(queueLock);
            queue.push_back(std::move(work));
        }
        // Notified after the lock is released, so the woken thread need not wait for it.
        queueWake.notify_one();
    }
    void runIo() {
        // The io queue's label, as far as Linux keeps a thread's name (15
        // characters).
        pthread_setname_np(pthread_self(), kIoQueueLabel.left(15).toLatin1().constData());
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(queueLock);
                // The condition is tested before sleeping and after each wake, so work queued
                // before the wait and spurious wakes are both handled.
                queueWake.wait(lock, [&] { return stopping || !queue.empty(); });
                // An empty queue here means `stopping` is set. The thread therefore ends only once
                // the remaining work has run.
                if (queue.empty()) return;
                work = std::move(queue.front());
                queue.pop_front();
            }
            // Run without the lock, so other threads can queue more during slow disk work, and the
            // work itself may queue more.
            work();
        }
    }
    // Every entry costs its decoded bytes, under a total limit: nothing here
    // empties the memory cache when the system runs short of memory, so the
    // limit keeps the cache from growing with every picture ever shown.
    void remember(const QString& key, const QImage& image) {
        QMutexLocker lock(&memoryLock);
        // The cache owns the new QImage and evicts the least recently used entries to make room.
        // An image costing more than the whole limit is not kept: 5000x4000 at 4 bytes is
        // 80,000,000 bytes, over the default 67,108,864. The minimum of 1 keeps every entry
        // counted.
        memory.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    }
};

// The object is never deleted, so the destructor's draining of the queue does not happen for it.
// Call waitForIoQueue where queued writes must have finished.
WANImageCache& WANImageCache::shared() {
    static WANImageCache* const cache = [] {
        auto* made = new WANImageCache();
        // Nothing purges the user's cache folder on this system: the expired
        // files go at the first use of each run, instead of piling up.
        made->cleanDisk();
        return made;
    }();
    return *cache;
}

// The folder itself is not created here; the first disk store or clearDisk makes it. A given
// `cacheRoot` is used as it stands, without the program's subfolder.
WANImageCache::WANImageCache(const QString& nameSpace, const QString& cacheRoot) : state_(std::make_shared<State>()) {
    state_->fullNamespace = kImageCacheNamespacePrefix + nameSpace;
    QString root = cacheRoot;
    if (root.isEmpty()) {
        root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        if (root.isEmpty()) root = QDir::tempPath();
        root += QStringLiteral("/quenrak");
    }
    state_->diskPath = root + u'/' + state_->fullNamespace;
    state_->memory.setMaxCost(kDefaultMaxMemoryCost);
    State* state = state_.get();
    // Started last, when the path and limits it works with are set.
    state_->io = std::thread([state] { state->runIo(); });
}

WANImageCache::~WANImageCache() {
    {
        // Set under the lock, so the change cannot fall between the io thread's test and its
        // sleep, where the wake would be lost and join() would wait forever.
        std::lock_guard lock(state_->queueLock);
        state_->stopping = true;
    }
    state_->queueWake.notify_one();
    state_->io.join();  // what was queued still runs
}

QString WANImageCache::diskCachePath() const { return state_->diskPath; }

// The hex digest gives a flat name of 32 characters, so slashes in a key cannot make subfolders. A
// change of this scheme would leave the files already stored unreachable by key.
QString WANImageCache::cachedFileNameForKey(const QString& key) {
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString WANImageCache::cachePathForKey(const QString& key, const QString& inPath) const {
    return inPath + u'/' + cachedFileNameForKey(key);
}

// The age and size limits act only when cleanDisk next runs; a size limit of 0 means none.
qint64 WANImageCache::maxCacheAge() const { return state_->maxCacheAge; }
void WANImageCache::setMaxCacheAge(qint64 seconds) { state_->maxCacheAge = seconds; }
quint64 WANImageCache::maxCacheSize() const { return state_->maxCacheSize; }
void WANImageCache::setMaxCacheSize(quint64 bytes) { state_->maxCacheSize = bytes; }

qint64 WANImageCache::maxMemoryCost() const {
    QMutexLocker lock(&state_->memoryLock);
    return state_->memory.maxCost();
}

// Lowering the limit evicts entries at once until the total fits.
void WANImageCache::setMaxMemoryCost(qint64 bytes) {
    QMutexLocker lock(&state_->memoryLock);
    state_->memory.setMaxCost(bytes);
}

qint64 WANImageCache::totalMemoryCost() const {
    QMutexLocker lock(&state_->memoryLock);
    return state_->memory.totalCost();
}

// On return the image is in memory if it fits there, but the file appears only when the io thread
// reaches the job. The job holds its own copies of the image and bytes, so the caller may change
// or drop theirs.
void WANImageCache::storeImage(const QImage& image, bool recalculate, const QByteArray& data, const QString& key,
                               bool toDisk) {
    if (image.isNull() || key.isEmpty()) return;
    state_->remember(key, image);
    if (!toDisk) return;
    State* state = state_.get();
    state_->enqueue([state, image, recalculate, data, key] {
        const QByteArray bytes = (data.isEmpty() || recalculate) ? jpegBytes(image) : data;
        if (bytes.isEmpty()) return;
        QDir().mkpath(state->diskPath);
        // Written whole and renamed, so a reader never sees half a file.
        QSaveFile file(state->diskPath + u'/' + cachedFileNameForKey(key));
        // After a short or failed write there is no commit: QSaveFile drops its temporary file and
        // an earlier file for the key stays.
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) file.commit();
    });
}

QImage WANImageCache::imageFromMemoryCacheForKey(const QString& key) const {
    QMutexLocker lock(&state_->memoryLock);
    const QImage* image = state_->memory.object(key);
    // Copied while the lock is held, because the cache owns the pointer and another thread may
    // evict the entry once the lock is released. The copy shares the pixels, so it is cheap.
    return image ? *image : QImage();
}

// Reads and decodes on the calling thread without going through the queue, so a large file holds
// up the caller.
QImage WANImageCache::imageFromDiskCacheForKey(const QString& key) {
    const QImage memory = imageFromMemoryCacheForKey(key);
    if (!memory.isNull()) return memory;
    const QImage disk = diskImageForKey(key);
    if (!disk.isNull()) state_->remember(key, disk);
    return disk;
}

// The cache's own folder wins over the read-only ones, which are tried in the order they were
// added.
QByteArray WANImageCache::diskImageDataBySearchingAllPathsForKey(const QString& key) const {
    QByteArray bytes = readCachedFile(defaultCachePathForKey(key));
    if (!bytes.isEmpty()) return bytes;
    QStringList paths;
    {
        QMutexLocker lock(&state_->pathsLock);
        // The list is copied so that the lock is not held during file reads.
        paths = state_->customPaths;
    }
    for (const QString& path : paths) {
        bytes = readCachedFile(cachePathForKey(key, path));
        if (!bytes.isEmpty()) return bytes;
    }
    return {};
}

// Does not enter the result into memory; callers that want that do it themselves.
QImage WANImageCache::diskImageForKey(const QString& key) const {
    return decodeCachedImage(diskImageDataBySearchingAllPathsForKey(key));
}

// Only a memory miss returns a token. A caller that gets null back with a valid `done` has already
// been answered, before this function returned.
WANImageCache::TokenPtr WANImageCache::queryDiskCacheForKey(const QString& key,
                                                            std::function<void(const QImage&, CacheType)> done) {
    if (!done) return nullptr;
    if (key.isEmpty()) {
        done(QImage(), None);
        return nullptr;
    }
    const QImage memory = imageFromMemoryCacheForKey(key);
    if (!memory.isNull()) {
        done(memory, Memory);
        return nullptr;
    }
    auto token = std::make_shared<Token>();
    State* state = state_.get();
    const WANImageCache* self = this;
    state_->enqueue([state, self, token, key, done = std::move(done)] {
        // Cancelled this early, the file is neither read nor decoded.
        if (token->isCancelled()) return;
        const QImage image = self->diskImageForKey(key);
        if (!image.isNull()) state->remember(key, image);
        // The posted work holds no pointer to the cache, so it may run after the cache is gone.
        // The token is tested again on the main thread, so a cancel made there before the callback
        // starts is still honoured.
        postImageCacheWork([token, image, done] {
            if (!token->isCancelled()) done(image, Disk);
        });
    });
    return token;
}

// `done` runs on the io thread, so it must not call anything that waits for that thread. For an
// empty key it runs on the caller's thread instead.
WANImageCache::TokenPtr WANImageCache::queryDiskPathForKey(const QString& key,
                                                           std::function<void(const QString&)> done) {
    if (!done) return nullptr;
    if (key.isEmpty()) {
        done(QString());
        return nullptr;
    }
    auto token = std::make_shared<Token>();
    const QString path = defaultCachePathForKey(key);
    state_->enqueue([token, path, done = std::move(done)] {
        if (token->isCancelled()) return;
        done(QFileInfo(path).isFile() ? path : QString());
    });
    return token;
}

// Looks at the disk at once, so a store or removal still in the queue is not seen yet; the version
// with a completion runs after them.
bool WANImageCache::diskImageExistsWithKey(const QString& key) const {
    return QFileInfo::exists(defaultCachePathForKey(key));
}

void WANImageCache::diskImageExistsWithKey(const QString& key, std::function<void(bool)> completion) {
    const QString path = defaultCachePathForKey(key);
    state_->enqueue([path, completion = std::move(completion)] {
        const bool exists = QFileInfo::exists(path);
        if (completion) postImageCacheWork([completion, exists] { completion(exists); });
    });
}

void WANImageCache::addReadOnlyCachePath(const QString& path) {
    QMutexLocker lock(&state_->pathsLock);
    // A folder added twice is searched once. Cleaning and clearing work on the cache's own folder
    // and leave these alone.
    if (!state_->customPaths.contains(path)) state_->customPaths.append(path);
}

// A memory-only removal calls `completion` directly on the calling thread, whereas a disk removal
// posts it afterwards, whether or not there was a file.
void WANImageCache::removeImageForKey(const QString& key, bool fromDisk, std::function<void()> completion) {
    if (key.isEmpty()) return;
    {
        QMutexLocker lock(&state_->memoryLock);
        state_->memory.remove(key);
    }
    if (!fromDisk) {
        if (completion) completion();
        return;
    }
    const QString path = defaultCachePathForKey(key);
    state_->enqueue([path, completion = std::move(completion)] {
        QFile::remove(path);
        if (completion) postImageCacheWork(completion);
    });
}

// Images already handed out stay valid, being copies.
void WANImageCache::clearMemory() {
    QMutexLocker lock(&state_->memoryLock);
    state_->memory.clear();
}

void WANImageCache::clearDisk(std::function<void()> completion) {
    const QString path = state_->diskPath;
    state_->enqueue([path, completion = std::move(completion)] {
        QDir(path).removeRecursively();
        // Made again so that the folder exists, empty, when `completion` is called. The memory
        // cache is not touched.
        QDir().mkpath(path);
        if (completion) postImageCacheWork(completion);
    });
}

// Works in two passes on the io thread: one by age, then one by total size if a limit is set.
void WANImageCache::cleanDisk(std::function<void()> completion) {
    State* state = state_.get();
    state_->enqueue([state, completion = std::move(completion)] {
        const QDateTime expiration = QDateTime::currentDateTimeUtc().addSecs(-state->maxCacheAge);
        struct Kept {
            QString path;
            QDateTime modified;
            qint64 size;
        };
        std::vector<Kept> kept;
        QStringList expired;
        qint64 total = 0;
        QDirIterator it(state->diskPath, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.isDir()) continue;
            const QDateTime modified = info.lastModified().toUTC();
            // Age counts from the last write, as reading does not renew it. With the default of
            // 604800 seconds, a file exactly seven days old goes.
            if (modified <= expiration) {
                expired << info.filePath();
                continue;
            }
            total += info.size();
            kept.push_back({info.filePath(), modified, info.size()});
        }
        // Removed after the walk, so the folder does not change under the iterator.
        for (const QString& path : expired) QFile::remove(path);
        const quint64 limit = state->maxCacheSize;
        if (limit != 0 && quint64(total) > limit) {
            // Going down to half leaves room before the limit is reached again. With a limit of
            // 100 MB and ten files of 13 MB, the total of 130 must fall below 50: six removals
            // leave 52, the seventh leaves 39 and ends the loop.
            const qint64 target = qint64(limit / 2);
            std::sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) { return a.modified < b.modified; });
            for (const Kept& file : kept) {
                // A file that cannot be removed still counts, so the loop goes on to newer ones.
                if (QFile::remove(file.path)) total -= file.size;
                if (total < target) break;
            }
        }
        if (completion) postImageCacheWork(completion);
    });
}

qint64 WANImageCache::getSize() {
    std::promise<qint64> size;
    const QString path = state_->diskPath;
    // Capturing the local promise by reference is sound because this function blocks until the job
    // has set it.
    state_->enqueue([&size, path] {
        qint64 total = 0;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) total += QFileInfo(it.next()).size();
        size.set_value(total);
    });
    return size.get_future().get();
}

// Counts folders and hidden entries as well as files, after the work already queued.
int WANImageCache::getDiskCount() {
    std::promise<int> count;
    const QString path = state_->diskPath;
    state_->enqueue([&count, path] {
        int n = 0;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            ++n;
        }
        count.set_value(n);
    });
    return count.get_future().get();
}

// One walk gives both numbers without blocking the caller; hidden entries are left out.
void WANImageCache::calculateSize(std::function<void(int, qint64)> completion) {
    const QString path = state_->diskPath;
    state_->enqueue([path, completion = std::move(completion)] {
        int count = 0;
        qint64 total = 0;
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            total += QFileInfo(it.next()).size();
            ++count;
        }
        if (completion) postImageCacheWork([completion, count, total] { completion(count, total); });
    });
}

// The work shares the one thread with all disk jobs, so a long task delays them.
void WANImageCache::runOnIoQueue(std::function<void()> work) { state_->enqueue(std::move(work)); }

// The marker job runs after everything queued earlier. Completions posted to the event loop may
// still be pending when this returns.
void WANImageCache::waitForIoQueue() {
    std::promise<void> reached;
    state_->enqueue([&reached] { reached.set_value(); });
    reached.get_future().wait();
}
