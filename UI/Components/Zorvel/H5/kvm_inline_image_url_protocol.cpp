/*
 * Answers a page's requests for inline mail pictures and avatars from local files, attachment
 * downloads, image providers and the avatar loader. An `InlineImagePageScope` first redirects the
 * page's requests: inline pictures get the page's token, webmail avatar downloads move to the
 * avatar scheme. `requestStarted` then sends each job to `serveCid` or `serveAvatar`. Inline
 * picture bytes that were read from a file pass through `answer`, which checks their type and
 * fills the memory cache. A job can vanish while work is pending, so the later steps hold it by
 * QPointer and test it before use.
 */
#include "UI/Components/Zorvel/H5/kvm_inline_image_url_protocol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QUrlQuery>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "UI/Components/Common/kvm_avatar_views.h"
#include "UI/Components/Common/wan_avatar_downloader.h"
#include "UI/Components/Common/wan_avatar_draw_util.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/inline_attachment_address.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

// Upper bound for one file read, 50 MiB, so that a huge file cannot fill the memory.
constexpr qint64 kMaxPictureBytes = 50LL * 1024 * 1024;
// The one download error that sends the load on to the image providers instead of ending it.
constexpr qint64 kNoSuchAttachment = 13;
constexpr qint64 kNoDownloadCode = -1;
constexpr char kPageKey[] = "page";
constexpr char kDownloadDomain[] = "AttachmentDownload";

// The buffer is a child of the job: it must stay alive while the job reads the body, and is
// deleted along with it.
void reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes) {
    auto* body = new QBuffer(job);
    body->setData(bytes);
    job->reply(mimeType, body);
}

// "cid:<id>" of a request, without its query, percent escapes removed.
QString contentIdOf(const QUrl& url) {
    // Takes the path still encoded and decodes it once here: "cid:a%40b?page=t" gives "cid:a@b".
    // Decoding twice would spoil an id that holds a literal "%".
    return QStringLiteral("cid:") + QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Must run before the application object is made, as Qt WebEngine asks of custom schemes. Path
// syntax means an address has no host: all that follows the colon, up to the query, is the path.
void registerInlineImageUrlSchemes() {
    QWebEngineUrlScheme cid(kCidScheme);
    cid.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Only our own (local) pages may show inline pictures.
    cid.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(cid);
    QWebEngineUrlScheme avatar(kAvatarScheme);
    avatar.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // The service's secure pages show avatars too.
    avatar.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(avatar);
}

KVMInlineImageURLProtocol::KVMInlineImageURLProtocol(InlineProtocolEnvironment environment,
                                                     std::shared_ptr<WANAvatarDownloader> avatars, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), environment_(std::move(environment)), avatars_(std::move(avatars)) {}

KVMInlineImageURLProtocol::~KVMInlineImageURLProtocol() = default;

// One handler takes both schemes, and `requestStarted` tells them apart. The schemes must have
// been registered before.
void KVMInlineImageURLProtocol::installOn(QWebEngineProfile& profile) {
    profile.installUrlSchemeHandler(kCidScheme, this);
    profile.installUrlSchemeHandler(kAvatarScheme, this);
}

// Null and repeated providers are ignored. The order of adding is the order in which
// `serveProviders` asks them. The list does not own them, so a provider must be removed before it
// is deleted.
void KVMInlineImageURLProtocol::addImageProvider(KVMInlineImageProvider* provider) {
    if (provider && !providers_.contains(provider)) providers_.append(provider);
}

void KVMInlineImageURLProtocol::removeImageProvider(KVMInlineImageProvider* provider) {
    providers_.removeAll(provider);
}

bool KVMInlineImageURLProtocol::isWebmailAvatarDownload(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    if (!url.path().endsWith(QLatin1String("attachment/downloadex"))) return false;
    const QUrlQuery query(url);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first == QLatin1String("et") && item.second == QLatin1String("avatar")) return true;
    }
    return false;
}

// Carries the query over in its encoded form, since `serveAvatar` reads "e", "sw" and
// "displayName" from it. Neither the host nor the path of the webmail address is kept.
QUrl KVMInlineImageURLProtocol::avatarUrl(const QUrl& webmailAvatar) {
    QUrl url;
    url.setScheme(QLatin1String(kAvatarScheme));
    url.setPath(QStringLiteral("avatar"));
    url.setQuery(webmailAvatar.query(QUrl::FullyEncoded), QUrl::StrictMode);
    return url;
}

// Replaces the whole query and drops the fragment: "cid:a@b#x" with the token "t" becomes
// "cid:a@b?page=t". `scope` finds its token in the result and does not redirect it again.
QUrl KVMInlineImageURLProtocol::scopedCidUrl(const QUrl& cid, const QString& token) {
    QUrl url = cid;
    url.setFragment(QString());
    QUrlQuery query;
    query.addQueryItem(QLatin1String(kPageKey), token);
    url.setQuery(query);
    return url;
}

// Judges by the bytes, not by a file name or a declared type. A type outside the list, such as
// SVG, gives an empty result, which `answer` turns into "not found".
QByteArray KVMInlineImageURLProtocol::rasterMimeType(const QByteArray& bytes) {
    const QByteArray type =
        biz::KVMWebViewURLCache::mimeTypeOfImageType(biz::KVMWebViewURLCache::sniffImageType(bytes));
    for (const char* raster : {"image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp", "image/x-icon",
                               "image/vnd.microsoft.icon"}) {
        if (type == raster) return type;
    }
    return {};
}

void KVMInlineImageURLProtocol::requestStarted(QWebEngineUrlRequestJob* job) {
    if (job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const QString scheme = job->requestUrl().scheme();
    if (scheme == QLatin1String(kAvatarScheme)) {
        serveAvatar(job);
    } else if (scheme == QLatin1String(kCidScheme)) {
        serveCid(job);
    } else {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }
}

// Keeps `cachedBytes_` equal to the sum of the cached pictures and `cacheOrder_` listing each key
// once, oldest first. A cache hit does not move a key, so pictures leave in the order they were
// stored. With a limit of 10, storing 5 bytes after 6 makes 11: the older picture goes and 5
// remain.
void KVMInlineImageURLProtocol::remember(const QString& key, const QByteArray& bytes) {
    if (key.isEmpty()) return;
    // The old entry goes first; otherwise its size would be counted twice and its key listed
    // twice.
    if (const auto old = cache_.constFind(key); old != cache_.constEnd()) {
        cachedBytes_ -= old->size();
        cache_.erase(old);
        cacheOrder_.removeOne(key);
    }
    // A picture larger than the whole limit would push out all the others and then itself.
    if (bytes.size() > kCachedBytes) return;
    cacheOrder_.append(key);
    cache_.insert(key, bytes);
    cachedBytes_ += bytes.size();
    while (cachedBytes_ > kCachedBytes && !cacheOrder_.isEmpty()) {
        cachedBytes_ -= cache_.take(cacheOrder_.takeFirst()).size();
    }
}

void KVMInlineImageURLProtocol::answer(QWebEngineUrlRequestJob* job, const QByteArray& bytes,
                                       const QString& cacheKey) {
    // The type is checked before the bytes are remembered, so the cache holds only pictures of a
    // known raster type. The cache hits in `serveCid` and `serveFile` rely on this when they reply
    // without testing the type.
    const QByteArray type = rasterMimeType(bytes);
    if (type.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    remember(cacheKey, bytes);
    reply(job, type, bytes);
}

// For loads that went wrong, which listeners of `loadFailed` hear about. A picture that simply
// does not exist ends with `UrlNotFound` on the job instead, without the signal.
void KVMInlineImageURLProtocol::fail(QWebEngineUrlRequestJob* job, const QString& domain, qint64 code,
                                     const QString& message) {
    zorvel::Logger::error("<ImageLoader> load image failed, code:(" + std::to_string(code) + "), msg:(" +
                          message.toStdString() + ")");
    emit loadFailed(domain, code, message);
    job->fail(QWebEngineUrlRequestJob::RequestFailed);
}

// Tries in turn a local file, the providers when the page has no source for the id, the memory
// cache, and the attachment download. Each branch ends or hands on the job, so that it gets one
// answer.
void KVMInlineImageURLProtocol::serveCid(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    const QString contentId = contentIdOf(url);
    const QString token = QUrlQuery(url).queryItemValue(QLatin1String(kPageKey));
    // Only the asking page's own sources: a request without its page's
    // token finds none (and goes to the providers).
    const QUrl source =
        token.isEmpty() ? QUrl() : InlineImageSourceRegistry::shared().sourceURL(token, contentId);
    // The source without its query or user: an address may carry a token.
    zorvel::Logger::info("--- load inline image " + contentId.toStdString() + " " +
                         source.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                             .toString()
                             .toStdString());
    if (source.isLocalFile()) {
        serveFile(job, source.toLocalFile(), source.toString(QUrl::FullyEncoded));
        return;
    }
    if (!source.isValid() || source.isEmpty()) {
        serveProviders(job, contentId);
        return;
    }
    // The full source address, query included, is the key: two attachments may differ in the query
    // alone. The downloaded file is cached under it too, so the next request needs no download.
    const QString key = source.toString(QUrl::FullyEncoded);
    if (const auto hit = cache_.constFind(key); hit != cache_.constEnd()) {
        reply(job, rasterMimeType(*hit), *hit);
        return;
    }
    // Any other source is the attachment service's download address: the
    // file its "data" names is downloaded through the file module (its file
    // type passed on as it is), never the address itself over the network,
    // and kept in memory only. Without a mail id or a file id the providers
    // are asked.
    const std::optional<InlineAttachmentAddress> address = parseInlineAttachmentAddress(source);
    if (!address || address->mailId.isEmpty() || address->fileId.isEmpty()) {
        serveProviders(job, contentId);
        return;
    }
    zorvel::Logger::info("<Attachment> download m(" + address->mailId.toStdString() + ") f(" +
                         address->fileId.toStdString() + ") type(" + address->fileType.toStdString() + ")");
    // The web engine may delete the job, and the handler may go, before the download ends; the
    // callbacks then do nothing.
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<KVMInlineImageURLProtocol> self(this);
    const bool started =
        environment_.downloads &&
        environment_.downloads->download(
            *address, job,
            [guard, self, key](const QString& location) {
                if (!guard || !self) return;
                // The location may be a file address or a plain path. "/tmp/a.png" has no scheme,
                // so `isLocalFile` is false and the text itself is used as the path.
                const QUrl url(location);
                self->serveFile(guard, url.isLocalFile() ? url.toLocalFile() : location, key);
            },
            [guard, self, contentId](qint64 code, const QString& message) {
                if (!guard || !self) return;
                if (code == kNoSuchAttachment) {
                    self->serveProviders(guard, contentId);
                } else {
                    self->fail(guard, QLatin1String(kDownloadDomain), code, message);
                }
            });
    // A download that never started is never answered: the load ends here.
    if (!started) fail(job, QLatin1String(kDownloadDomain), kNoDownloadCode, QStringLiteral("download not started"));
}

void KVMInlineImageURLProtocol::serveFile(QWebEngineUrlRequestJob* job, const QString& path,
                                          const QString& cacheKey) {
    if (const auto hit = cache_.constFind(cacheKey); hit != cache_.constEnd()) {
        reply(job, rasterMimeType(*hit), *hit);
        return;
    }
    // Counts only reads that are really started; cache hits have returned above.
    ++fileReads_;
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<KVMInlineImageURLProtocol> self(this);
    // Reads on a pool thread so that a slow disk does not hold up the GUI. The worker only carries
    // the two QPointers along and never looks into them, since the objects live on the GUI thread
    // and may be deleted there at any moment.
    QThreadPool::globalInstance()->start([guard, self, path, cacheKey] {
        QFile file(path);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kMaxPictureBytes) : QByteArray();
        // Posts to the application object, because the handler and the job may already be gone;
        // the pointers are tested once back on its thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, self, bytes, cacheKey] {
                if (!guard || !self) return;
                // Empty bytes mean that the file could not be opened or read, or holds nothing.
                if (bytes.isEmpty()) {
                    guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                    return;
                }
                self->answer(guard, bytes, cacheKey);
            },
            Qt::QueuedConnection);
    });
}

// Only the first provider that can serve the id is asked. If its download fails the load fails;
// the next one is not tried.
void KVMInlineImageURLProtocol::serveProviders(QWebEngineUrlRequestJob* job, const QString& contentId) {
    KVMInlineImageProvider* provider = nullptr;
    for (KVMInlineImageProvider* candidate : providers_) {
        if (candidate->canProvide(contentId)) {
            provider = candidate;
            break;
        }
    }
    if (!provider) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<KVMInlineImageURLProtocol> self(this);
    provider->doDownload(
        contentId,
        [guard, self](const QString& filePath) {
            if (!guard || !self) return;
            // The file's own address is the key, in the form `serveCid` uses for a local source,
            // so both ways can share a cached picture.
            self->serveFile(guard, filePath, QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded));
        },
        [guard, self](qint64 code, const QString& message) {
            if (!guard || !self) return;
            self->fail(guard, QStringLiteral("InlineImageProvider"), code, message);
        });
}

void KVMInlineImageURLProtocol::serveAvatar(QWebEngineUrlRequestJob* job) {
    const QUrlQuery query(job->requestUrl());
    const QString email = query.queryItemValue(QStringLiteral("e"), QUrl::FullyDecoded).trimmed();
    if (email.isEmpty()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // A missing or non-numeric "sw" reads as 0 and becomes 1; 5000 becomes 1024. This bounds the
    // size of the picture asked for or drawn.
    const int width = qBound(1, query.queryItemValue(QStringLiteral("sw")).toInt(), 1024);
    const QString displayName = query.queryItemValue(QStringLiteral("displayName"), QUrl::FullyDecoded);
    // Asks for twice the shown width, which keeps the avatar sharp on dense screens: "sw=40"
    // passes 80 to the size choice.
    const int32_t pixelSize = kvm::avatar::avatarSizeForImageSize(2.0 * width);
    QPointer<QWebEngineUrlRequestJob> guard(job);
    // Ends the job for both ways of loading. A null image is replaced by a drawn placeholder, so
    // an address without an avatar still gets a picture.
    auto done = [guard, email, displayName, width](const QImage& image) {
        if (!guard) return;
        const QImage shown =
            image.isNull() ? WANAvatarDrawUtil::placeHolderWithEmail(email, displayName, width) : image;
        reply(guard, QByteArrayLiteral("image/png"), pngOf(shown));
    };
    // Through the shared "avatar" manager, so that the reader's avatars come
    // from its memory and disk caches like every other view's.
    if (!avatars_) {
        // Taken only when no downloader was given to the constructor. An empty optional falls
        // through to the shared downloader; an optional with a null operation leaves nothing to
        // cancel.
        if (auto operation = kvm::avatar::loadAvatarImage(email, pixelSize, job, done)) {
            if (*operation)
                connect(job, &QObject::destroyed, QCoreApplication::instance(), [op = *operation] { op->cancel(); });
            return;
        }
    }
    auto avatars = avatars_ ? avatars_ : WANAvatarDownloader::shared();
    AvatarDownloadParam param;
    param.email = email;
    param.pixelSize = pixelSize;
    param.quality = 1;
    // The downloader answers on the core's thread: back to ours.
    auto operation = avatars->downloadImageWithParam(
        param, [guard, done](const QImage& image, const QByteArray&, const std::optional<WANError>&, bool finished) {
            // Interim results are skipped, as a job can be replied to only once.
            if (!finished) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done, image] { done(image); }, Qt::QueuedConnection);
        });
    if (operation) {
        // Cancelled when the request goes away.
        connect(job, &QObject::destroyed, QCoreApplication::instance(), [operation] { operation->cancel(); });
    }
}

InlineImagePageScope::InlineImagePageScope(QWebEnginePage* page, std::shared_ptr<KVMInlineImageURLSources> sources,
                                           bool install)
    : QWebEngineUrlRequestInterceptor(page), page_(page), sources_(std::move(sources)) {
    // Sources must exist before the next line, as the token that names this page comes from them.
    if (!sources_) sources_ = std::make_shared<KVMInlineImageURLSources>();
    token_ = sources_->token();
    InlineImageSourceRegistry::shared().add(sources_);
    // Without `install` the page's interceptor is left alone, and `installed_` stays false so that
    // the destructor leaves it alone too.
    if (install && page) {
        page->setUrlRequestInterceptor(this);
        installed_ = true;
    }
}

InlineImagePageScope::~InlineImagePageScope() {
    // From here on a late request with this token finds no source and goes to the providers.
    InlineImageSourceRegistry::shared().remove(token_);
    if (installed_ && page_) page_->setUrlRequestInterceptor(nullptr);
}

// Compares the token instead of only looking for one: a request that names another page's token is
// redirected to this page's own, so it cannot reach the other page's sources. All other requests
// pass unchanged.
void InlineImagePageScope::scope(QWebEngineUrlRequestInfo& info, const QString& token) {
    const QUrl url = info.requestUrl();
    if (url.scheme() == QLatin1String(kCidScheme)) {
        if (QUrlQuery(url).queryItemValue(QLatin1String(kPageKey)) != token) {
            info.redirect(KVMInlineImageURLProtocol::scopedCidUrl(url, token));
        }
    } else if (KVMInlineImageURLProtocol::isWebmailAvatarDownload(url)) {
        info.redirect(KVMInlineImageURLProtocol::avatarUrl(url));
    }
}

void InlineImagePageScope::interceptRequest(QWebEngineUrlRequestInfo& info) { scope(info, token_); }

}  // namespace zorvel
