#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include "Biz/Cache/kvm_web_view_url_cache.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

constexpr qint64 kMaxLocalImageBytes = 50LL * 1024 * 1024;

void reply(QWebEngineUrlRequestJob* job, const QByteArray& mimeType, const QByteArray& bytes) {
    auto* body = new QBuffer(job);
    body->setData(bytes);
    job->reply(mimeType, body);
}

QByteArray imageMimeType(const QByteArray& bytes) {
    const QByteArray type =
        biz::KVMWebViewURLCache::mimeTypeOfImageType(biz::KVMWebViewURLCache::sniffImageType(bytes));
    return type.isEmpty() ? QByteArrayLiteral("application/octet-stream") : type;
}

}  // namespace

ReaderMailSchemeHandler::ReaderMailSchemeHandler(std::shared_ptr<ReaderMailSource> source,
                                                 InlineProtocolEnvironment inlineEnvironment,
                                                 biz::KVMWebViewURLCache* urlCache, QObject* parent)
    : QWebEngineUrlSchemeHandler(parent), source_(std::move(source)),
      inlineEnvironment_(std::move(inlineEnvironment)),
      urlCache_(urlCache ? urlCache : &biz::KVMWebViewURLCache::shared()) {}

ReaderMailSchemeHandler::~ReaderMailSchemeHandler() = default;

void ReaderMailSchemeHandler::setUrlCache(biz::KVMWebViewURLCache* urlCache) {
    urlCache_ = urlCache ? urlCache : &biz::KVMWebViewURLCache::shared();
}

void ReaderMailSchemeHandler::allowRemoteContent(const ReaderMailAddress& mail) { remoteAllowed_.insert(mail.key()); }

bool ReaderMailSchemeHandler::remoteContentAllowed(const ReaderMailAddress& mail) const {
    return remoteAllowed_.contains(mail.key());
}

int ReaderMailSchemeHandler::remoteImageCount(const ReaderMailAddress& mail) const {
    const auto it = served_.constFind(mail.key());
    return it == served_.constEnd() ? 0 : static_cast<int>(it->remoteImages.size());
}

void ReaderMailSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const auto request = parseReaderMailUrl(job->requestUrl());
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
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QPointer<ReaderMailSchemeHandler> self(this);
    source_->load(mail, job, [guard, self, mail](const std::optional<ReaderMail>& loaded) {
        if (!guard || !self) return;
        if (!loaded) {
            guard->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        const ReaderMailPage page = buildReaderMailPage(mail, loaded->bodyHtml);
        self->served_.insert(mail.key(), Served{loaded->inlineSources, page.remoteImages});
        self->servedOrder_.removeAll(mail.key());
        self->servedOrder_.append(mail.key());
        while (self->servedOrder_.size() > kServedMails) self->served_.remove(self->servedOrder_.takeFirst());
        reply(guard, QByteArrayLiteral("text/html; charset=utf-8"), page.html.toUtf8());
        emit self->pageServed(mail.key(), static_cast<int>(page.remoteImages.size()));
    });
}

void ReaderMailSchemeHandler::serveCid(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail,
                                       const QString& contentId) {
    const auto served = served_.constFind(mail.key());
    const QString source = served == served_.constEnd() ? QString() : served->inlineSources.value(contentId);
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
        QThreadPool::globalInstance()->start([guard, path] {
            QFile file(path);
            const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.read(kMaxLocalImageBytes) : QByteArray();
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
    KVMURLProtocol::startLoading(url, inlineEnvironment_, job, [guard](const InlineAnswer& answer) {
        if (!guard) return;
        switch (answer.kind) {
            case InlineAnswer::Kind::Data: reply(guard, answer.mimeType, answer.bytes); return;
            case InlineAnswer::Kind::NotFound: guard->fail(QWebEngineUrlRequestJob::UrlNotFound); return;
            case InlineAnswer::Kind::Failed: guard->fail(QWebEngineUrlRequestJob::RequestFailed); return;
        }
    });
}

void ReaderMailSchemeHandler::serveRemote(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail, int index) {
    const auto served = served_.constFind(mail.key());
    if (served == served_.constEnd() || index >= served->remoteImages.size()) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    if (!remoteAllowed_.contains(mail.key())) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        emit remoteImageBlocked(mail.key());
        return;
    }
    QPointer<QWebEngineUrlRequestJob> guard(job);
    urlCache_->fetch(served->remoteImages.at(index), job,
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
