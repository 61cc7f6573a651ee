/*
 * Answers the web engine's requests for a mail's page and for the images in it. requestStarted
 * parses the address and picks one of three ways: a page is loaded from the mail source, built and
 * put into the template, while an image is looked up in what servePage stored for that mail. The
 * page therefore has to be served before its images can be found. Most answers arrive later
 * through callbacks that hold a QPointer to the job and give up when it is gone. The stored state
 * is keyed per mail and shrinks through pageClosed and the limit on served pages.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include "Infrastructure/Shell/kvm_web_view_url_cache.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

// 50 * 1024 * 1024 = 52428800 bytes, the most serveCid reads of a local image into memory.
constexpr qint64 kMaxLocalImageBytes = 50LL * 1024 * 1024;

void reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes) {
    // The job is the buffer's parent: the engine reads the buffer after this function has
    // returned, and it is deleted together with the job.
    auto* body = new QBuffer(job);
    body->setData(bytes);
    job->reply(mimeType, body);
}

QByteArray imageMimeType(const QByteArray& bytes) {
    const QByteArray type =
        biz::KVMWebViewURLCache::mimeTypeOfImageType(biz::KVMWebViewURLCache::sniffImageType(bytes));
    return type.isEmpty() ? QByteArrayLiteral("application/octet-stream") : type;
}

constexpr char kTemplateResource[] = ":/quenrak/pages/reader/reader2.html";

// The template's text, read once; a plain page with the same hooks when
// the resource is missing.
const QString& readerTemplate() {
    // The result is kept for the whole run, the built-in page included. That page carries the two
    // things the functions below look for: one "%@" for the padding and the empty "mailBody"
    // element.
    static const QString text = [] {
        QFile file(QString::fromLatin1(kTemplateResource));
        if (file.open(QIODevice::ReadOnly)) return QString::fromUtf8(file.readAll());
        zorvel::Logger::error("<DetailWebView> reader template missing");
        return QStringLiteral(
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; img-src quenrak: data:; "
            "style-src 'unsafe-inline'\"><style>html,body{margin:0;overflow:hidden;}body{%@;}</style></head>"
            "<body><div id=\"mailBody\"></div><div id=\"forwarded\"></div></body></html>");
    }();
    return text;
}

// Keeps the body alone; the lists of content ids and remote images are dropped. Given an empty
// address, the cid and remote links come out without account and item id, and parseReaderMailUrl
// refuses those.
QString sanitisedPart(const QString& html, const ReaderMailAddress& mail) {
    return html.isEmpty() ? QString() : buildReaderMailPage(mail, html).body;
}

}  // namespace

QString readerPageHtml(const QString& padding) {
    // A format with one "%@"; every other percent sign is doubled.
    const QString& text = readerTemplate();
    QString out;
    out.reserve(text.size() + padding.size());
    // Both characters of a pair are consumed at once: "100%%" gives "100%", and "%%@" gives the
    // text "%@" rather than the padding. A "%" before another character, or at the very end, is
    // copied as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('%') && i + 1 < text.size()) {
            const QChar next = text.at(i + 1);
            if (next == QLatin1Char('@')) {
                out += padding;
                ++i;
                continue;
            }
            if (next == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString readerPageHtml(const QString& padding, MailBodyContent& content) {
    QString page = readerPageHtml(padding);
    // The body goes in after the template's format is read: a "%@" in a
    // mail is the mail's text.
    static const QString place = QStringLiteral("<div id=\"mailBody\"></div>");
    const qsizetype at = page.indexOf(place);
    // Set on both paths, so whoever gets the content later can tell whether the page already holds
    // the body.
    content.servedInPage = at >= 0;
    if (at < 0) return page;
    QStringList classes;
    // With both marks the element opens with class="plain-text hide-big-attachment"; with neither
    // it has no class attribute.
    if (content.contentType == 0) classes << QStringLiteral("plain-text");
    if (content.hideBigAttachment) classes << QStringLiteral("hide-big-attachment");
    const QString open = classes.isEmpty()
                             ? QStringLiteral("<div id=\"mailBody\">")
                             : QStringLiteral("<div id=\"mailBody\" class=\"%1\">").arg(classes.join(QLatin1Char(' ')));
    // Replaced by position, not by searching again, so the same markup inside the mail's body is
    // left alone.
    page.replace(at, place.size(), open + content.body + QStringLiteral("</div>"));
    return page;
}

ReaderMailSchemeHandler::ReaderMailSchemeHandler(std::shared_ptr<ReaderMailSource> source,
                                                 InlineProtocolEnvironment inlineEnvironment,
                                                 biz::KVMWebViewURLCache* urlCache, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)),
      inlineEnvironment_(std::move(inlineEnvironment)),
      urlCache_(urlCache) {}

ReaderMailSchemeHandler::~ReaderMailSchemeHandler() = default;

void ReaderMailSchemeHandler::setUrlCache(biz::KVMWebViewURLCache* urlCache) { urlCache_ = urlCache; }

biz::KVMWebViewURLCache& ReaderMailSchemeHandler::urlCacheOf(const QString& account) const {
    return urlCache_ ? *urlCache_ : biz::KVMWebViewURLCache::forAccount(account);
}

// pageClosed and the limit on served pages leave this set untouched, so the permission still holds
// when the mail is opened again.
void ReaderMailSchemeHandler::allowRemoteContent(const ReaderMailAddress& mail) { remoteAllowed_.insert(mail.key()); }

bool ReaderMailSchemeHandler::remoteContentAllowed(const ReaderMailAddress& mail) const {
    return remoteAllowed_.contains(mail.key());
}

int ReaderMailSchemeHandler::remoteImageCount(const ReaderMailAddress& mail) const {
    const auto it = served_.constFind(mail.key());
    return it == served_.constEnd() ? 0 : static_cast<int>(it->remoteImages.size());
}

std::optional<MailBodyContent> ReaderMailSchemeHandler::servedContent(const ReaderMailAddress& mail) const {
    const auto it = served_.constFind(mail.key());
    if (it == served_.constEnd()) return std::nullopt;
    return it->content;
}

QString ReaderMailSchemeHandler::inlineSource(const ReaderMailAddress& mail, const QString& contentId) const {
    const auto it = served_.constFind(mail.key());
    return it == served_.constEnd() ? QString() : it->inlineSources.value(contentId);
}

QString ReaderMailSchemeHandler::remoteImageFile(const ReaderMailAddress& mail, int index) const {
    const auto it = served_.constFind(mail.key());
    // The index comes from the caller and is checked against the last served page, whose list may
    // be shorter than that of an earlier one.
    if (it == served_.constEnd() || index < 0 || index >= it->remoteImages.size()) return {};
    if (!remoteAllowed_.contains(mail.key())) return {};
    return urlCacheOf(mail.account).localFilePathOfCachedImage(it->remoteImages.at(index));
}

WANImageCache& ReaderMailSchemeHandler::inlineImageCache() const {
    return inlineEnvironment_.imageCache ? *inlineEnvironment_.imageCache : WANImageCache::shared();
}

// Read when servePage builds the page; a page already shown keeps the padding it was served with.
void ReaderMailSchemeHandler::setPagePadding(const ReaderMailAddress& mail, const QString& padding) {
    if (padding.isEmpty()) {
        pagePadding_.remove(mail.key());
    } else {
        pagePadding_.insert(mail.key(), padding);
    }
}

int ReaderMailSchemeHandler::keptMailCount() const {
    // A set, so a mail with both a served page and a padding counts once: served A and B with
    // paddings for B and C make 3.
    QSet<QString> kept(servedOrder_.cbegin(), servedOrder_.cend());
    for (auto it = pagePadding_.cbegin(); it != pagePadding_.cend(); ++it) kept.insert(it.key());
    return static_cast<int>(kept.size());
}

void ReaderMailSchemeHandler::pageOpened(const ReaderMailAddress& mail) {
    // A missing count starts at 0. Two windows on one mail make it 2; the first close leaves 1 and
    // keeps the mail's data, the second reaches 0 and drops it.
    if (mail.isValid()) openPages_[mail.key()] += 1;
}

void ReaderMailSchemeHandler::pageClosed(const ReaderMailAddress& mail) {
    const auto open = openPages_.find(mail.key());
    // A close without a matching open changes nothing, so the count cannot fall below zero.
    if (open == openPages_.end()) return;
    if (--open.value() > 0) return;
    openPages_.erase(open);
    // The map and its order list go together; a key left in the list would take up one of the 64
    // places for a mail without data.
    served_.remove(mail.key());
    servedOrder_.removeAll(mail.key());
    pagePadding_.remove(mail.key());
}

void ReaderMailSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto request = parseReaderMailUrl(job->requestUrl());
    // Everything but a well-formed address asked for with GET ends here, so the three functions
    // below get a valid mail and, for remote images, an index of at least 0.
    if (!request || job->requestMethod() != QByteArrayLiteral("GET")) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    switch (request->kind) {
        case ReaderMailRequest::Kind::Page: servePage(job, request->mail); return;
        case ReaderMailRequest::Kind::Cid: serveCid(job, request->mail, request->contentId); return;
        case ReaderMailRequest::Kind::Remote: serveRemote(job, request->mail, request->remoteIndex); return;
    }
}

void ReaderMailSchemeHandler::servePage(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail) {
    if (!source_) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // The source may answer after the job or this handler is gone, so the callback holds weak
    // pointers to both and checks them before touching either.
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<ReaderMailSchemeHandler> self(this);
    source_->load(mail, job, [guard, self, mail](const std::optional<ReaderMail>& loaded) {
        if (!guard || !self) return;
        if (!loaded) {
            guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const ReaderMailPage page = buildReaderMailPage(mail, loaded->bodyHtml);
        MailBodyContent content;
        content.body = page.body;
        content.hasReferMail = loaded->hasReferMail;
        content.contentType = loaded->contentType;
        content.hideBigAttachment = loaded->hideBigAttachment;
        content.isDraft = loaded->isDraft;
        // The forwarded part is the mail's markup too; its images are not
        // among what the page may load.
        content.forwardedBody = sanitisedPart(loaded->forwardedBody, ReaderMailAddress{});
        content.forwardHeader = sanitisedPart(loaded->forwardHeader, ReaderMailAddress{});
        // A mail without a padding of its own gets the declaration made from a default BodyInset.
        const QString padding = self->pagePadding_.value(mail.key(), bodyPaddingDeclaration(BodyInset{}));
        // This has to come before the content is moved into served_ below, as it reads the body
        // and sets servedInPage, which servedContent hands out later.
        const QByteArray html = readerPageHtml(padding, content).toUtf8();
        self->served_.insert(mail.key(), Served{loaded->inlineSources, page.remoteImages, std::move(content)});
        // Removing first keeps a key in the list once and makes a reloaded mail the newest: with
        // A, B in the list, serving A again gives B, A.
        self->servedOrder_.removeAll(mail.key());
        self->servedOrder_.append(mail.key());
        while (self->servedOrder_.size() > kServedMails) {
            const QString oldest = self->servedOrder_.takeFirst();
            self->served_.remove(oldest);
            // A mail still shown keeps its padding, so a reload looks the same although its served
            // data has to be built anew.
            if (!self->openPages_.contains(oldest)) self->pagePadding_.remove(oldest);
        }
        // The reply comes after served_ is filled, because the page's image requests follow it and
        // are answered from there.
        reply(guard, QByteArrayLiteral("text/html; charset=utf-8"), html);
        emit self->pageServed(mail.key(), static_cast<int>(page.remoteImages.size()));
    });
}

void ReaderMailSchemeHandler::serveCid(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail,
                                       const QString& contentId) {
    const auto served = served_.constFind(mail.key());
    const QString source = served == served_.constEnd() ? QString() : served->inlineSources.value(contentId);
    // An unknown mail and an unknown content id both lead to an empty source and the same answer.
    if (source.isEmpty()) {
        zorvel::Logger::error("<Detail WebView> cid not found, mail id: " + mail.itemId.toStdString() +
                              " cid: " + contentId.toStdString());
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QPointer<QWebEngineUrlRequestJob> guard(job);
    const QUrl url(source);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // The file is read on a pool thread so that a slow disk does not hold up the GUI. The job
        // is not touched there; the guard is merely carried along.
        QThreadPool::globalInstance()->start([guard, path] {
            QFile file(path);
            // A file that cannot be opened gives empty bytes, as an empty file does, and both are
            // answered as not found below.
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kMaxLocalImageBytes) : QByteArray();
            // Posted to the application object, which lives on the GUI thread, where the job may
            // be used. The answer needs nothing of this handler, so the guard on the job is
            // enough.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, bytes] {
                    if (!guard) return;
                    if (bytes.isEmpty()) {
                        guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
                    } else {
                        reply(guard, imageMimeType(bytes), bytes);
                    }
                },
                Qt::QueuedConnection);
        });
        return;
    }
    // The file is the mail's account's: its key and its download are too.
    KVMURLProtocol::startLoading(
        url, inlineEnvironment_, job,
        [guard](const InlineAnswer& answer) {
            // The answer may come after the page went away and the engine deleted the job.
            if (!guard) return;
            switch (answer.kind) {
                case InlineAnswer::Kind::Data: reply(guard, answer.mimeType, answer.bytes); return;
                case InlineAnswer::Kind::NotFound: guard->fail(QWebEngineUrlRequestJob::UrlNotFound); return;
                case InlineAnswer::Kind::Failed: guard->fail(QWebEngineUrlRequestJob::RequestFailed); return;
                // A job of the web engine answers with a body (as 200) or a
                // failure, never with a status: the status is passed on as
                // the failure that names it.
                case InlineAnswer::Kind::Status:
                    // For example, 404 becomes UrlNotFound, 403 becomes RequestDenied and 500
                    // becomes RequestFailed.
                    guard->fail(answer.code == 404                       ? QWebEngineUrlRequestJob::UrlNotFound
                                : answer.code == 401 || answer.code == 403 ? QWebEngineUrlRequestJob::RequestDenied
                                                                           : QWebEngineUrlRequestJob::RequestFailed);
                    return;
            }
        },
        mail.account);
}

void ReaderMailSchemeHandler::serveRemote(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail, int index) {
    const auto served = served_.constFind(mail.key());
    // Only the upper bound is checked, as parseReaderMailUrl has already refused negative numbers.
    if (served == served_.constEnd() || index >= served->remoteImages.size()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Checked after the lookup, so remoteImageBlocked is emitted for images the page really has
    // and not for made-up numbers, and before the fetch, so a refused image causes no download.
    if (!remoteAllowed_.contains(mail.key())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        emit remoteImageBlocked(mail.key());
        return;
    }
    QPointer<QWebEngineUrlRequestJob> guard(job);
    // The callback captures the guard and not the iterator, since served_ may have changed by the
    // time the image arrives.
    urlCacheOf(mail.account).fetch(served->remoteImages.at(index), job,
                     [guard](const std::optional<biz::KVMWebViewURLCache::Image>& image, const QString&) {
                         if (!guard) return;
                         if (!image) {
                             guard->fail(QWebEngineUrlRequestJob::RequestFailed);
                             return;
                         }
                         reply(guard, image->mimeType, image->bytes);
                     });
}

}  // namespace zorvel
