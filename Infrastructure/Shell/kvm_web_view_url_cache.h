// The reader's cache of remote images: the images of mail bodies that the
// user allowed to load, fetched from the web and kept so that showing the
// mail again, or opening a clicked image, needs no network.
//
// Only images are kept. Whether bytes are an image, and which, is read from
// the bytes themselves (PNG, JPEG, GIF, WebP, BMP), never from the address
// or the server's content type; anything else (a page, a script, a
// launcher) is answered to nobody and stored nowhere. Each image is a file
// in `cachePath()` named by the SHA-256 of the whole address (scheme, host,
// path, query) and the extension of its sniffed type, so two addresses
// never share a file and the sender of a mail cannot choose how a stored
// file is opened. Memory holds recent images up to the memory capacity;
// the folder is trimmed to the disk capacity, oldest files first.
//
// Remote fetches go through the application's HTTP client with no cookies
// sent or kept and no referrer, over http and https only. Each lookup and
// each response is logged with the address's host and path, never its
// query (which may carry whatever the sender of the mail put there).
//
// Threads: the GUI thread only (the fetch client lives there; fetch answers
// come there).
#pragma once

#include <QByteArray>
#include <QCache>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace biz {

class KVMWebViewURLCache {
public:
    static constexpr qint64 kMemoryCapacity = 4194304;
    static constexpr qint64 kDiskCapacity = 20971520;
    // The most bytes one fetched image may have; a larger answer is dropped.
    static constexpr qint64 kMaxImageBytes = 10 * 1024 * 1024;

    struct Image {
        QByteArray bytes;
        QByteArray mimeType;  // of the sniffed type, e.g. "image/png"
    };
    // One fetch's end: the image, or none with the reason (not an image,
    // network failure, refused address).
    using FetchDone = std::function<void(const std::optional<Image>& image, const QString& error)>;

    // The process's cache at defaultCachePath(), made on first use: for
    // images that belong to no account.
    static KVMWebViewURLCache& shared();
    // $XDG_CACHE_HOME/<bundle id>/urlcache.db
    static QString defaultCachePath();
    // The cache of one account's mails (address compared without case),
    // made on first use and kept for the process; an empty address is the
    // shared one. One account's images are never another's hits.
    static KVMWebViewURLCache& forAccount(const QString& address);
    // $XDG_CACHE_HOME/<bundle id>/urlcache/<SHA-256 of the lower-case
    // address>: the address chooses no path.
    static QString accountCachePath(const QString& address);
    // At the account's sign-out: its images leave memory and disk.
    static void forgetAccount(const QString& address);

    // The folder is made (0700) when the first file is written.
    KVMWebViewURLCache(qint64 memoryCapacity, qint64 diskCapacity, QString diskPath);
    ~KVMWebViewURLCache();
    KVMWebViewURLCache(const KVMWebViewURLCache&) = delete;
    KVMWebViewURLCache& operator=(const KVMWebViewURLCache&) = delete;

    const QString& cachePath() const { return cachePath_; }
    // "temp.jpg" in the folder: where a clicked inline data image is put.
    QString tempLocalFilePath() const;

    // "png", "jpeg", "gif", "webp" or "bmp" from the leading bytes; empty
    // for anything else.
    static QString sniffImageType(const QByteArray& bytes);
    static QByteArray mimeTypeOfImageType(const QString& type);
    // The file an image of `type` from `url` is stored in; empty for an
    // empty type.
    QString localFilePathForUrl(const QUrl& url, const QString& type) const;

    // Keeps `bytes` fetched from `url` when they are an image: in memory
    // and, written atomically (0600), as its file. Answers the file's path,
    // empty when nothing was stored (not an image, or the write failed).
    QString storeResponse(const QUrl& url, const QByteArray& bytes);
    // The stored image of `url`: memory, else its file (then kept in
    // memory again).
    std::optional<Image> cachedImage(const QUrl& url);
    // The path of `url`'s stored image file, empty when there is none.
    QString localFilePathOfCachedImage(const QUrl& url) const;

    // The stored image, else fetches `url` and stores what is an image.
    // `done` runs once, on the GUI thread, later (never inside the call),
    // and not at all once `receiver` is gone.
    void fetch(const QUrl& url, QObject* receiver, FetchDone done);

    // Files in the folder and their bytes (tests and the disk trim).
    qint64 diskUsage() const;
    // Empties memory and the folder.
    void clear();

private:
    void trimDisk();
    QNetworkAccessManager& network();

    const qint64 diskCapacity_;
    const QString cachePath_;
    QCache<QString, Image> memory_;
    QNetworkAccessManager* network_ = nullptr;
};

}  // namespace biz
