/*
 * Answers one inline image request by trying the image cache, then an attachment download or an
 * HTTP fetch, and hands the result to a callback. Each request is a `Load` object that nobody owns
 * from outside: the lambdas it gives to the I/O queue, the thread pool, the download and the reply
 * hold it, and it dies with the last of them. Work done on other threads is posted back to the
 * application object, so the state of the `Load` is touched on the GUI thread alone. `finish` is
 * the single gate to the callback, and whether the address yields an attachment key decides which
 * route follows a cache miss.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrlQuery>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "Infrastructure/Category/kvm_sdk_context.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"
#include "bridge/account/wan_account_module.h"
#include "bridge/mail_common/wan_attachments.h"
#include "bridge/sdk/wan_sdk_entrance.h"

namespace zorvel {

namespace {

// The code of the failure answered when `download` returns false, where there is no code from the
// file module to pass on.
constexpr qint64 kNoDownloadCode = -1;
// 50 MiB, or 52,428,800 bytes: the bound on one read of a downloaded file and on one network
// answer.
constexpr qint64 kMaxInlineBytes = 50LL * 1024 * 1024;

// Gives out no cookies and refuses those it is offered, so requests through the protocol's own
// client neither send nor keep a session.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// Built at the first call and then shared. The application object owns the manager, so it must
// exist before that call.
QNetworkAccessManager& ownNetwork() {
    static QNetworkAccessManager* const network = [] {
        auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookies(manager));
        // Redirects are followed, except from https down to http.
        manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
        return manager;
    }();
    return *network;
}

// Bytes that are no known image still need a type, so an empty result becomes the generic binary
// one.
QByteArray mimeTypeOf(const QByteArray& bytes) {
    const QByteArray type = biz::KVMWebViewURLCache::mimeTypeOfImageType(biz::KVMWebViewURLCache::sniffImageType(bytes));
    return type.isEmpty() ? QByteArrayLiteral("application/octet-stream") : type;
}

// Takes a file URL or a plain path: "/tmp/a.png" is no local-file URL for QUrl and is used as it
// stands. A file that can't be opened reads as empty.
QByteArray readFile(const QString& location) {
    const QUrl url(location);
    const QString path = url.isLocalFile() ? url.toLocalFile() : location;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.read(kMaxInlineBytes);
}

// The one answer of a load: later calls, and calls once the receiver is
// gone, do nothing. GUI thread.
class Load final : public std::enable_shared_from_this<Load> {
public:
    Load(QUrl address, InlineProtocolEnvironment environment, QObject* receiver, KVMURLProtocol::Answer answer,
         QString account)
        : address_(std::move(address)), environment_(std::move(environment)), receiver_(receiver),
          answer_(std::move(answer)), account_(std::move(account)) {
        if (!environment_.imageCache) environment_.imageCache = &WANImageCache::shared();
        // Computed once, from the address and the account. An empty key means the address is no
        // attachment and is to be fetched itself.
        key_ = imageKeyForInlineAttachment(address_, account_);
    }

    // Separate from the constructor because `shared_from_this` works only once a shared pointer
    // owns the object.
    void start() {
        // `fetched` stores under this same encoded address and `answerDownloaded` under `key_`, so
        // the next load of either kind finds what this one kept. The two must stay in step.
        const QString cacheKey = key_.isEmpty() ? address_.toString(QUrl::FullyEncoded) : key_;
        WANImageCache* cache = environment_.imageCache;
        const QImage memory = cache->imageFromMemoryCacheForKey(cacheKey);
        auto self = shared_from_this();
        // The original bytes are on disk; memory holds only the decoded image.
        cache->runOnIoQueue([self, cache, cacheKey, memory] {
            QByteArray bytes = cache->diskImageDataBySearchingAllPathsForKey(cacheKey);
            // Queued to the application object: this brings the bytes back to the GUI thread,
            // where `alive` may be tested.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, bytes = std::move(bytes), memory]() mutable {
                    self->cacheAnswered(std::move(bytes), memory);
                },
                Qt::QueuedConnection);
        });
    }

private:
    // `receiver_` turns null by itself when the receiver is destroyed, which silences a load still
    // on its way.
    bool alive() const { return !answered_ && receiver_; }

    void finish(const InlineAnswer& answer) {
        if (!alive()) return;
        // Set before the callback runs, so that anything the callback sets off can't bring a
        // second answer.
        answered_ = true;
        if (answer.kind == InlineAnswer::Kind::Failed) {
            if (answer.fromNetwork) {
                zorvel::Logger::error("<ImageLoader> load image failed, error: " + answer.message.toStdString() +
                                      " (" + std::to_string(answer.code) + ")");
            } else {
                zorvel::Logger::error("<ImageLoader> load image failed, code:(" + std::to_string(answer.code) +
                                      "), msg:(" + answer.message.toStdString() + ")");
            }
        }
        if (answer_) answer_(answer);
    }

    // Disk bytes win over the decoded image because they are the original. Only when both are
    // missing does the load go further.
    void cacheAnswered(QByteArray bytes, const QImage& memory) {
        if (!alive()) return;
        if (!bytes.isEmpty()) {
            finish(InlineAnswer::data(bytes, mimeTypeOf(bytes)));
            return;
        }
        if (!memory.isNull()) {
            // Only the decoded image is left: it goes as PNG, which every
            // page can show.
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            memory.save(&buffer, "PNG");
            finish(InlineAnswer::data(png, QByteArrayLiteral("image/png")));
            return;
        }
        if (key_.isEmpty()) {
            fetchResource();
        } else {
            downloadAttachment();
        }
    }

    void downloadAttachment() {
        auto address = parseInlineAttachmentAddress(address_);
        // Both ids are needed to name the file, so an address lacking either is answered as not
        // found without asking the file module.
        if (!address || address->mailId.isEmpty() || address->fileId.isEmpty()) {
            finish(InlineAnswer::notFound());
            return;
        }
        // The account given to `startLoading` decides whose file is downloaded, whatever the
        // parsed address held.
        address->account = account_;
        zorvel::Logger::info("<Attachment> download m(" + address->mailId.toStdString() + ") f(" +
                             address->fileId.toStdString() + ") type(" + address->fileType.toStdString() + ")");
        auto self = shared_from_this();
        const bool started =
            environment_.downloads &&
            environment_.downloads->download(
                *address, receiver_.data(), [self](const QString& location) { self->downloaded(location); },
                [self](qint64 code, const QString& message) { self->finish(InlineAnswer::failed(code, message)); });
        // If the file module has already reported its own failure as well, `finish` keeps
        // whichever comes first.
        if (!started) {
            // Nothing will ever answer a download that never started.
            QTimer::singleShot(0, QCoreApplication::instance(), [self] {
                self->finish(InlineAnswer::failed(kNoDownloadCode, QStringLiteral("download not started")));
            });
        }
    }

    void downloaded(const QString& location) {
        if (!alive()) return;
        auto self = shared_from_this();
        // Reading and decoding can take long for a big file, so both run in the pool. QImage,
        // unlike QPixmap, may be used there.
        QThreadPool::globalInstance()->start([self, location] {
            QByteArray bytes = readFile(location);
            // Decoded only when the bytes look like an image. A null image later tells
            // `answerDownloaded` not to cache.
            QImage image = biz::KVMWebViewURLCache::sniffImageType(bytes).isEmpty() ? QImage() : QImage::fromData(bytes);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, bytes = std::move(bytes), image = std::move(image)] { self->answerDownloaded(bytes, image); },
                Qt::QueuedConnection);
        });
    }

    void answerDownloaded(const QByteArray& bytes, const QImage& image) {
        if (!alive()) return;
        // The page gets its answer before the cache is written. From here `alive` is false, yet
        // the image is still stored.
        finish(InlineAnswer::data(bytes, mimeTypeOf(bytes)));
        if (!image.isNull()) environment_.imageCache->storeImage(image, false, bytes, key_, true);
    }

    void fetchResource() {
        const QString scheme = address_.scheme().toLower();
        // Other schemes, such as "cid" or "file", can only be answered from the cache; after a
        // miss they are not found.
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
            finish(InlineAnswer::notFound());
            return;
        }
        // The token goes into this copy. `address_` stays without it, and so does the cache key
        // made from it.
        QUrl url = address_;
        const InlineAccountAccess access = environment_.account ? environment_.account() : InlineAccountAccess{};
        if (!access.accessToken.isEmpty() && isUnderBase(url, access.bases)) {
            QUrlQuery query(url);
            // Removed first, so the query ends up with one token even if the address already
            // carried an old one.
            query.removeAllQueryItems(QStringLiteral("accesstoken"));
            // Encoded by hand because QUrlQuery leaves a plus sign alone, which many servers read
            // as a space: "a+b" is sent as "a%2Bb".
            query.addQueryItem(QStringLiteral("accesstoken"),
                               QString::fromLatin1(QUrl::toPercentEncoding(access.accessToken)));
            url.setQuery(query);
        }
        QNetworkRequest request(url);
        // Manual on both sides keeps cookies out even when the environment brings its own network
        // client with a filled jar.
        request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        request.setMaximumRedirectsAllowed(5);
        request.setTransferTimeout(30000);
        QNetworkAccessManager& network = environment_.network ? *environment_.network : ownNetwork();
        QNetworkReply* reply = network.get(request);
        // An answer bigger than an inline image may be is cut off.
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
            // `total` is -1 when the server names no length, so the bytes received so far are
            // tested too.
            if (received > kMaxInlineBytes || total > kMaxInlineBytes) reply->abort();
        });
        auto self = shared_from_this();
        QObject::connect(reply, &QNetworkReply::finished, reply, [self, reply] {
            // Deletion waits for the event loop, so the reply can still be read in `fetched`.
            reply->deleteLater();
            self->fetched(reply);
        });
    }

    void fetched(QNetworkReply* reply) {
        if (!alive()) return;
        // Qt also reports an HTTP 404 as an error, so the error alone doesn't tell. Without a
        // status no server answered, and that is a network failure; a 404 carries its status and
        // goes on to the check below.
        if (reply->error() != QNetworkReply::NoError &&
            reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0) {
            finish(InlineAnswer::networkFailed(reply->error(), reply->errorString()));
            return;
        }
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray bytes = reply->read(kMaxInlineBytes);
        // The service's answer, not a failure of the way to it: passed on
        // without an error line, and never cached.
        if (status >= 400) {
            finish(InlineAnswer::status(status));
            return;
        }
        QByteArray type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        const bool image = !biz::KVMWebViewURLCache::sniffImageType(bytes).isEmpty();
        // What the bytes show outweighs the header: an image served as "text/plain" is answered
        // with its image type. The header counts only for other content.
        if (image) type = mimeTypeOf(bytes);
        if (type.isEmpty()) type = QByteArrayLiteral("application/octet-stream");
        finish(InlineAnswer::data(bytes, type));
        if (!image) return;
        const QImage decoded = QImage::fromData(bytes);
        if (!decoded.isNull()) {
            environment_.imageCache->storeImage(decoded, false, bytes, address_.toString(QUrl::FullyEncoded), true);
        }
    }

    const QUrl address_;
    InlineProtocolEnvironment environment_;
    QPointer<QObject> receiver_;
    KVMURLProtocol::Answer answer_;
    const QString account_;
    QString key_;
    bool answered_ = false;
};

class FileModuleInlineDownloads final : public InlineAttachmentDownloads {
    // The signed-in account of that address; never another one, whose
    // files have other ids.
    static std::optional<WANAccount> signedIn(const QString& email) {
        auto entrance = WANSDKEntrance::CreateEntrance();
        auto accounts = entrance ? entrance->accountModule() : nullptr;
        if (!accounts) return std::nullopt;
        for (const WANAccount& account : accounts->getAllAccounts()) {
            if (account.email().compare(email, Qt::CaseInsensitive) == 0) return account;
        }
        return std::nullopt;
    }

public:
    // Returns false before either callback can be called when there is no file module or no
    // matching account.
    bool download(const InlineAttachmentAddress& address, QObject* receiver, Done done, Failed failed) override {
        const auto module = WANFileModule::GetInstance();
        const auto account = address.account.isEmpty() ? kvm::sdkContext().firstAccount() : signedIn(address.account);
        if (!module || !account) return false;
        // The file module answers once; a download it cannot start answers
        // its failure and hands out no handle.
        auto handle = module->downloadAttachmentByID(
            address.fileId, address.mailId, address.fileType, QString(), *account, receiver,
            [done](const QString& location) {
                // The lambdas hold copies of the callbacks and allow them to be empty.
                if (done) done(location);
            },
            [failed](qint64 code, const QString& message, const QString&) {
                if (failed) failed(code, message);
            },
            {});
        return handle != nullptr;
    }
};

}  // namespace

std::shared_ptr<InlineAttachmentDownloads> fileModuleInlineDownloads() {
    return std::make_shared<FileModuleInlineDownloads>();
}

bool isUnderBase(const QUrl& url, const QStringList& bases) {
    for (const QString& text : bases) {
        const QUrl base(text);
        if (!base.isValid() || base.host().isEmpty()) continue;
        if (base.scheme().compare(url.scheme(), Qt::CaseInsensitive) != 0) continue;
        if (base.host().compare(url.host(), Qt::CaseInsensitive) != 0) continue;
        // A missing port counts as the scheme's default, so an https base without a port matches a
        // URL that spells out 443.
        if (base.port(base.scheme() == QLatin1String("https") ? 443 : 80) !=
            url.port(url.scheme() == QLatin1String("https") ? 443 : 80)) {
            continue;
        }
        QString prefix = base.path();
        // "/mail/" becomes "/mail", which admits "/mail" and "/mail/x" but not "/mailbox". A base
        // of "/" becomes empty and admits every path of the host.
        if (prefix.endsWith(QLatin1Char('/'))) prefix.chop(1);
        const QString path = url.path();
        if (prefix.isEmpty() || path == prefix || path.startsWith(prefix + QLatin1Char('/'))) return true;
    }
    return false;
}

void KVMURLProtocol::startLoading(const QUrl& address, const InlineProtocolEnvironment& environment,
                                  QObject* receiver, Answer answer, const QString& account) {
    // The temporary pointer ends with this statement; the lambda queued in `start` already holds
    // the load.
    std::make_shared<Load>(address, environment, receiver, std::move(answer), account)->start();
}

}  // namespace zorvel
