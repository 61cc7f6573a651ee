/*
 * Answers image requests from memory, then from a file, then from the web, and files whatever
 * passes the byte check under a digest of its address. fetch drives the path: cachedImage looks
 * first, and on a miss a network reply ends in storeResponse, which fills memory, writes the file
 * and trims the folder. The memory key and the file name come from the same normalised address, so
 * both layers agree on what counts as one image. Caches are handed out by account and stay alive
 * until the process ends, so signing out empties a cache but leaves references to it valid.
 */
#include "Infrastructure/Shell/kvm_web_view_url_cache.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "Infrastructure/Shell/app_folders.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace biz {

namespace {

// Cannot clash with a stored image, whose base name is 64 hexadecimal digits.
constexpr char kUrlCacheTempFileName[] = "temp.jpg";
// Must hold every type sniffImageType can answer: lookup and the removal of older files try just
// these extensions, so a type missing here would be stored but not found again.
const char* const kUrlCacheImageTypes[] = {"png", "jpeg", "gif", "webp", "bmp"};

// Sends no cookie and keeps none: a remote image must not learn who looks.
class UrlCacheNoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The address as the log names it: host and path only, since a query may
// carry whatever the sender put there.
std::string loggedAddress(const QUrl& url) { return (url.host() + url.path()).toStdString(); }

// The fragment never reaches a server, so "x.png#a" and "x.png" share one entry. The query stays,
// so "x.png?s=1" and "x.png?s=2" are two.
QString urlCacheKeyOf(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded); }

QString urlCacheDigestOf(const QUrl& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(urlCacheKeyOf(url).toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Runs `work` on a later turn of the event loop, so a caller has returned from its own call before
// its callback starts. With `receiver` as the timer's context, the work is dropped if that object
// dies first.
void urlCachePostLater(QObject* receiver, std::function<void()> work) {
    QTimer::singleShot(0, receiver, std::move(work));
}

}  // namespace

KVMWebViewURLCache& KVMWebViewURLCache::shared() {
    static KVMWebViewURLCache* const cache = new KVMWebViewURLCache(kMemoryCapacity, kDiskCapacity, defaultCachePath());
    return *cache;
}

namespace {

QString urlCacheBundleId() {
    QString bundleId = QCoreApplication::applicationName();
    return bundleId.isEmpty() ? QStringLiteral("quenrak") : bundleId;
}

// Both the map key and the folder digest go through this, so " Ann@Host " and "ann@host" reach the
// same cache. Applying it twice changes nothing, which lets callers pass either the raw address or
// the key to accountCachePath.
QString accountKeyOf(const QString& address) { return address.trimmed().toLower(); }

// The GUI thread's caches of the accounts, kept for the process: a reader
// may still hold one while its account signs out.
std::map<QString, std::unique_ptr<KVMWebViewURLCache>>& accountCaches() {
    static auto* const caches = new std::map<QString, std::unique_ptr<KVMWebViewURLCache>>;
    return *caches;
}

}  // namespace

// Despite its extension this path is used as a folder. It lies beside the "urlcache" folder of the
// accounts, not above it, so clearing the shared cache leaves theirs alone.
QString KVMWebViewURLCache::defaultCachePath() { return cacheFolder(urlCacheBundleId()) + QStringLiteral("/urlcache.db"); }

QString KVMWebViewURLCache::accountCachePath(const QString& address) {
    const QByteArray digest =
        QCryptographicHash::hash(accountKeyOf(address).toUtf8(), QCryptographicHash::Sha256).toHex();
    return cacheFolder(urlCacheBundleId()) + QStringLiteral("/urlcache/") + QString::fromLatin1(digest);
}

KVMWebViewURLCache& KVMWebViewURLCache::forAccount(const QString& address) {
    const QString key = accountKeyOf(address);
    // An address of blanks trims to empty and gets the shared cache too.
    if (key.isEmpty()) return shared();
    auto& caches = accountCaches();
    auto found = caches.find(key);
    if (found == caches.end()) {
        found = caches
                    .emplace(key, std::make_unique<KVMWebViewURLCache>(kMemoryCapacity, kDiskCapacity,
                                                                       accountCachePath(key)))
                    .first;
    }
    return *found->second;
}

void KVMWebViewURLCache::forgetAccount(const QString& address) {
    const QString key = accountKeyOf(address);
    // Signing out an empty address must not wipe the shared cache that forAccount would have
    // answered.
    if (key.isEmpty()) return;
    auto& caches = accountCaches();
    if (const auto found = caches.find(key); found != caches.end()) {
        // The cache is emptied but stays in the map, since callers hold plain references to it;
        // the next forAccount for this address gets the same object.
        found->second->clear();
    } else {
        // No cache was made for this account in this run, yet an earlier run may have left its
        // folder behind.
        QDir(accountCachePath(key)).removeRecursively();
    }
}

void KVMWebViewURLCache::clear() {
    memory_.clear();
    // The folder itself goes too; storeResponse makes it again before its next write.
    QDir(cachePath_).removeRecursively();
}

KVMWebViewURLCache::KVMWebViewURLCache(qint64 memoryCapacity, qint64 diskCapacity, QString diskPath)
    : diskCapacity_(diskCapacity), cachePath_(std::move(diskPath)) {
    // A capacity of zero or less turns the memory layer off: every cost is at least 1, so nothing
    // passes the check against maxCost.
    memory_.setMaxCost(memoryCapacity > 0 ? memoryCapacity : 0);
}

// The client has no parent, so it is freed here, and its cookie jar goes with it. Deleting null is
// harmless when nothing was ever fetched.
KVMWebViewURLCache::~KVMWebViewURLCache() { delete network_; }

QString KVMWebViewURLCache::tempLocalFilePath() const { return QDir(cachePath_).filePath(QLatin1String(kUrlCacheTempFileName)); }

QString KVMWebViewURLCache::sniffImageType(const QByteArray& bytes) {
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff")) return QStringLiteral("jpeg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) return QStringLiteral("gif");
    // "RIFF" also opens other formats, such as WAV sound. Bytes 4 to 7 hold a length and bytes 8
    // to 11 the format name, hence at least 12 bytes.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP") return QStringLiteral("webp");
    // Two letters are a weak mark that plain text could match, so a minimum length is asked for as
    // well.
    if (bytes.size() >= 26 && bytes.startsWith("BM")) return QStringLiteral("bmp");
    return {};
}

QByteArray KVMWebViewURLCache::mimeTypeOfImageType(const QString& type) {
    return type.isEmpty() ? QByteArray() : "image/" + type.toLatin1();
}

QString KVMWebViewURLCache::localFilePathForUrl(const QUrl& url, const QString& type) const {
    if (type.isEmpty()) return {};
    return QDir(cachePath_).filePath(urlCacheDigestOf(url) + QLatin1Char('.') + type);
}

// An empty answer can also mean that the image is in memory but could not be written, so callers
// must not read it as "not an image".
QString KVMWebViewURLCache::storeResponse(const QUrl& url, const QByteArray& bytes) {
    const QString type = sniffImageType(bytes);
    if (type.isEmpty() || bytes.size() > kMaxImageBytes) return {};
    const qint64 cost = std::max<qint64>(bytes.size(), 1);
    // An image may be larger than the whole memory layer: 5 MiB is under the 10 MiB limit but over
    // the default 4 MiB, so it goes to disk only. The QCache owns the inserted object and deletes
    // it on eviction.
    if (cost <= memory_.maxCost()) {
        memory_.insert(urlCacheKeyOf(url), new Image{bytes, mimeTypeOfImageType(type)}, cost);
    }
    if (!QDir().mkpath(cachePath_)) return {};
    QFile::setPermissions(cachePath_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // One file per address: an earlier file of another type goes.
    for (const char* other : kUrlCacheImageTypes) {
        // Lookup takes the first extension that exists, so an old .png left beside a new .gif of
        // the same address would hide it.
        if (type != QLatin1String(other)) QFile::remove(localFilePathForUrl(url, QLatin1String(other)));
    }
    const QString path = localFilePathForUrl(url, type);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Leaving before a successful commit discards the temporary file, so a half-written image
    // never appears under the final name.
    if (file.write(bytes) != bytes.size() || !file.commit()) return {};
    trimDisk();
    // When this one image exceeds the disk capacity, the trim removes it as well, so the path is
    // answered only if the file survived.
    return QFileInfo::exists(path) ? path : QString();
}

QString KVMWebViewURLCache::localFilePathOfCachedImage(const QUrl& url) const {
    for (const char* type : kUrlCacheImageTypes) {
        const QString path = localFilePathForUrl(url, QLatin1String(type));
        if (QFileInfo::exists(path)) return path;
    }
    return {};
}

std::optional<KVMWebViewURLCache::Image> KVMWebViewURLCache::cachedImage(const QUrl& url) {
    zorvel::Logger::info("<URLCache> query cache for request " + loggedAddress(url));
    // Answers a copy, because a later insert may evict and delete the object behind this pointer.
    // The bytes are implicitly shared, so the copy is cheap.
    if (const Image* image = memory_.object(urlCacheKeyOf(url))) return *image;
    const QString path = localFilePathOfCachedImage(url);
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.read(kMaxImageBytes + 1);
    const QString type = sniffImageType(bytes);
    // A file that is not (or no longer) the image its name says is no hit.
    if (type.isEmpty() || !path.endsWith(QLatin1Char('.') + type)) return std::nullopt;
    Image image{bytes, mimeTypeOfImageType(type)};
    const qint64 cost = std::max<qint64>(bytes.size(), 1);
    // A file hit is put back in memory, so the next lookup of this address needs no disk read.
    if (cost <= memory_.maxCost()) memory_.insert(urlCacheKeyOf(url), new Image(image), cost);
    return image;
}

// Made on the first real fetch, so a cache that serves only stored images never creates a client.
QNetworkAccessManager& KVMWebViewURLCache::network() {
    if (!network_) {
        network_ = new QNetworkAccessManager;
        network_->setCookieJar(new UrlCacheNoCookies(network_));
        // Redirects are followed, but one from https down to http is refused and ends the fetch
        // with an error.
        network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    return *network_;
}

void KVMWebViewURLCache::fetch(const QUrl& url, QObject* receiver, FetchDone done) {
    QPointer<QObject> guard(receiver);
    // Every outcome goes through this one callable, which stays silent when the receiver is gone
    // or no callback was given.
    auto finish = [guard, done = std::move(done)](const std::optional<Image>& image, const QString& error) {
        if (guard && done) done(image, error);
    };
    if (!receiver) return;
    if (auto hit = cachedImage(url)) {
        // Even a hit is answered later, so callers see the same order of events whether or not the
        // network was needed.
        urlCachePostLater(receiver, [finish, image = *hit] { finish(image, QString()); });
        return;
    }
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        urlCachePostLater(receiver, [finish] { finish(std::nullopt, QStringLiteral("refused address")); });
        return;
    }
    QNetworkRequest request(url);
    // Manual keeps Qt from loading or saving cookies for this request, in addition to the jar that
    // holds none.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setMaximumRedirectsAllowed(5);
    // In milliseconds: 30 seconds without any data moving ends the transfer.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = network().get(request);
    // Answers bigger than an image may be are cut off, not read to the end.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // `total` is -1 when the server announces no length, so the bytes received are checked
        // too. An announced 11 MiB is cut at the first progress signal; abort then makes
        // `finished` fire with an error, which reaches the caller below.
        if (received > kMaxImageBytes || total > kMaxImageBytes) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, receiver, [this, reply, url, finish] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            finish(std::nullopt, reply->errorString());
            return;
        }
        const QByteArray bytes = reply->readAll();
        // "image/png; charset=x" becomes "image/png". This is for the log alone; the answer
        // carries the sniffed type.
        const QString served = reply->header(QNetworkRequest::ContentTypeHeader).toString().section(u';', 0, 0);
        zorvel::Logger::info("<URLCache> response " + loggedAddress(url) + " mimetype " + served.trimmed().toStdString());
        // Both tests are needed: an image that could not be written to disk still has a sniffed
        // type and is answered from the bytes at hand.
        if (storeResponse(url, bytes).isEmpty() && sniffImageType(bytes).isEmpty()) {
            finish(std::nullopt, QStringLiteral("not an image"));
            return;
        }
        const QString type = sniffImageType(bytes);
        finish(Image{bytes, mimeTypeOfImageType(type)}, QString());
    });
    // The receiver gone first: the reply still ends and is freed.
    QObject::connect(receiver, &QObject::destroyed, reply, [reply] {
        // The `finished` handler above is tied to the receiver and is disconnected with it, so its
        // deleteLater would not run.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    });
}

qint64 KVMWebViewURLCache::diskUsage() const {
    qint64 total = 0;
    const QFileInfoList files = QDir(cachePath_).entryInfoList(QDir::Files);
    for (const QFileInfo& file : files) total += file.size();
    return total;
}

// Deletes by modification time, which a lookup does not renew, so a much-viewed old image still
// goes first. With a capacity of 20 MiB and files of 9, 8 and 6 MiB from oldest to newest, the
// total of 23 drops to 14 after the first removal and the loop stops.
void KVMWebViewURLCache::trimDisk() {
    QFileInfoList files = QDir(cachePath_).entryInfoList(QDir::Files, QDir::Time | QDir::Reversed);
    qint64 total = 0;
    for (const QFileInfo& file : files) total += file.size();
    for (const QFileInfo& file : files) {
        if (total <= diskCapacity_) break;
        // A file that cannot be removed still counts, so the loop goes on to the next one.
        if (QFile::remove(file.absoluteFilePath())) total -= file.size();
    }
}

}  // namespace biz
