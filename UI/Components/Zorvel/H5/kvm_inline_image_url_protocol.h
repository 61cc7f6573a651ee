// Inline pictures of our pages by content id ("cid:<content id>") and the
// service's web-mail avatars.
//
// A page asks "cid:image001"; its request filter (`InlineImagePageScope`)
// redirects that to the same address with the page's own token
// ("cid:image001?page=<token>"), so the handler serves each page from the
// inline sources that page registered, never another page's: two editors
// answering two mails whose pictures are both "image001" show their own.
// A page's sources leave the registry with the page. A content id is found
// through the page's sources (a local file, read, or the service's
// download address of the attachment, whose "data" names the file the
// file module downloads; the address itself is never fetched), else
// through the registered image providers. A source without a mail id or a
// file id, and a download the core answers with code 13, go to the
// providers; any other failure fails the load (domain
// "AttachmentDownload", the core's code and message). What is
// served is the picture's own bytes with the type read from them; only
// raster pictures (PNG, JPEG, GIF, WebP, BMP, ICO) are served, anything
// else is not found. The bytes are kept in memory under their source, so a
// second showing reads no file and asks no download; what is kept is
// bounded in bytes (`kCachedBytes`, the oldest going first), and a picture
// larger than the whole bound is served but not kept.
//
// The web-mail avatar address (a path ending "attachment/downloadex" with
// "et=avatar") is redirected by the same filter to the avatar scheme, where
// the avatar loader answers with the person's picture or a drawn letter
// placeholder of the asked width; without "e" it is not found.
//
// Threads: the GUI thread (the engine calls handlers there); files are read
// on the pool: a request reads at most one file at a time, so the shared
// pool stands in for a serial queue of its own. An answer to a request
// that went away is dropped.
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/H5/kvm_inline_image_url_sources.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineUrlRequestInfo;
class WANAvatarDownloader;

namespace zorvel {

inline constexpr char kCidScheme[] = "cid";
inline constexpr char kAvatarScheme[] = "quenrak-avatar";

// Registers "cid" and the avatar scheme; before the application object.
void registerInlineImageUrlSchemes();

// Someone who can make an inline picture available by content id ("cid:"
// and the id), such as a compose window for its signature's pictures.
class KVMInlineImageProvider {
public:
    using Success = std::function<void(const QString& filePath)>;
    using Failure = std::function<void(qint64 code, const QString& message)>;
    virtual ~KVMInlineImageProvider() = default;
    virtual bool canProvide(const QString& contentId) = 0;
    // One of the two, at most once, on the GUI thread.
    virtual void doDownload(const QString& contentId, Success success, Failure failure) = 0;
};

class KVMInlineImageURLProtocol final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    // `avatars` null: the shared "avatar" image manager, or the process's
    // avatar downloader while none is installed.
    explicit KVMInlineImageURLProtocol(InlineProtocolEnvironment environment,
                                       std::shared_ptr<WANAvatarDownloader> avatars = {}, QObject* parent = nullptr);
    ~KVMInlineImageURLProtocol() override;

    // Serves both schemes in `profile`.
    void installOn(QWebEngineProfile& profile);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Asked in the order added; not owned (remove before it goes).
    void addImageProvider(KVMInlineImageProvider* provider);
    void removeImageProvider(KVMInlineImageProvider* provider);

    static bool isWebmailAvatarDownload(const QUrl& url);
    // The avatar scheme's address for a web-mail avatar address.
    static QUrl avatarUrl(const QUrl& webmailAvatar);
    // "cid:<id>?page=<token>"; `cid` without a query.
    static QUrl scopedCidUrl(const QUrl& cid, const QString& token);
    // Whether `bytes` are a raster picture; its type when they are.
    static QByteArray rasterMimeType(const QByteArray& bytes);

    void setEnvironment(InlineProtocolEnvironment environment) { environment_ = std::move(environment); }
    void clearCache() {
        cache_.clear();
        cacheOrder_.clear();
        cachedBytes_ = 0;
    }
    // The bytes kept now, and their bound.
    qint64 cachedBytes() const { return cachedBytes_; }
    static constexpr qint64 kCachedBytes = 64LL * 1024 * 1024;
    // File reads made so far (for tests).
    int fileReads() const { return fileReads_; }

signals:
    // A load failed with an error (the not-found answer is no error).
    void loadFailed(const QString& domain, qint64 code, const QString& message);

private:
    void serveCid(QWebEngineUrlRequestJob* job);
    void serveAvatar(QWebEngineUrlRequestJob* job);
    void serveFile(QWebEngineUrlRequestJob* job, const QString& path, const QString& cacheKey);
    void serveProviders(QWebEngineUrlRequestJob* job, const QString& contentId);
    void answer(QWebEngineUrlRequestJob* job, const QByteArray& bytes, const QString& cacheKey);
    void fail(QWebEngineUrlRequestJob* job, const QString& domain, qint64 code, const QString& message);
    void remember(const QString& key, const QByteArray& bytes);

    InlineProtocolEnvironment environment_;
    std::shared_ptr<WANAvatarDownloader> avatars_;
    QList<KVMInlineImageProvider*> providers_;
    // What was served, by its source, the newest last; `cachedBytes_` is
    // the sum of their sizes, never above `kCachedBytes`.
    QHash<QString, QByteArray> cache_;
    QList<QString> cacheOrder_;
    qint64 cachedBytes_ = 0;
    int fileReads_ = 0;
};

// One page's inline sources: registered while the page lives (and dropped
// with it), and the page's request filter that scopes its "cid" requests
// to them and sends web-mail avatars to the avatar scheme. A page with a
// filter of its own calls `scope` from it instead of installing this one.
class InlineImagePageScope final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    // Installs itself as `page`'s request filter unless `install` is false.
    InlineImagePageScope(QWebEnginePage* page, std::shared_ptr<KVMInlineImageURLSources> sources,
                         bool install = true);
    ~InlineImagePageScope() override;

    KVMInlineImageURLSources& sources() { return *sources_; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    static void scope(QWebEngineUrlRequestInfo& info, const QString& token);

private:
    QPointer<QWebEnginePage> page_;
    std::shared_ptr<KVMInlineImageURLSources> sources_;
    QString token_;
    bool installed_ = false;
};

}  // namespace zorvel
