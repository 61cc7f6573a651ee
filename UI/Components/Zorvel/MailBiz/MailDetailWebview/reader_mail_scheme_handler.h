// The "mail" host of the application's scheme in the reader's profile: it
// serves a mail's page, our template "reader2.html" with the page's body
// padding and the mail's body, sanitised and rewritten (reader_mail_page.h),
// in it; keeps that body for the view to hand to the page's script again,
// and, for that mail only, its
// inline images (through the mail's inline-image sources and the inline
// attachment protocol) and, once the user allowed them for that mail in
// this run, its remote images (through the reader's URL cache). Until
// then a remote image is refused without any network request.
//
// What a mail's page may load is known only after its page was served: an
// image address of a mail whose page this handler has not built lately
// (the last 64 mails), or a content id the mail does not have, is not
// found.
//
// Threads: the GUI thread (the engine calls handlers there). Answers to a
// request whose page went away meanwhile are dropped.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWebEngineUrlSchemeHandler>
#include <functional>
#include <memory>
#include <optional>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/kvm_url_protocol.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_body_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace biz {
class KVMWebViewURLCache;
}

namespace zorvel {

// What the reader shows of one mail: its body and where each content id's
// image is (a local file's address or the service's address of the file),
// keyed by the content id without "cid:".
struct ReaderMail {
    QString bodyHtml;
    QHash<QString, QString> inlineSources;
    // What the page's script is told beside the body.
    bool hasReferMail = false;
    int contentType = 1;  // as `MailBodyContent::contentType`
    bool hideBigAttachment = false;
    bool isDraft = false;
    QString forwardedBody;  // HTML, sanitised like the body
    QString forwardHeader;  // HTML, sanitised like the body
};

// The template with `padding` (a padding declaration) in its one place;
// a built-in page when the template resource is missing.
QString readerPageHtml(const QString& padding);

// The template with `padding` and `content`'s body in its body's place,
// marked with the body's classes (plain text when `contentType` is 0, big
// attachments hidden);
// the template alone (and `content` not marked served) when it has no
// empty place for the body.
QString readerPageHtml(const QString& padding, MailBodyContent& content);

// Where the handler gets a mail from (the detail view model in the
// program, a fixture in tests).
class ReaderMailSource {
public:
    using Done = std::function<void(const std::optional<ReaderMail>& mail)>;
    virtual ~ReaderMailSource() = default;
    // Answers once, on the GUI thread, unless `receiver` is gone first;
    // none when the mail is not there.
    virtual void load(const ReaderMailAddress& mail, QObject* receiver, Done done) = 0;
};

class ReaderMailSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    // `urlCache` null: the shared one.
    ReaderMailSchemeHandler(std::shared_ptr<ReaderMailSource> source, InlineProtocolEnvironment inlineEnvironment,
                            biz::KVMWebViewURLCache* urlCache = nullptr, QObject* parent = nullptr);
    ~ReaderMailSchemeHandler() override;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Remote images of `mail` are served from now on, for this run.
    void allowRemoteContent(const ReaderMailAddress& mail);
    bool remoteContentAllowed(const ReaderMailAddress& mail) const;
    // The remote images of the mail's last served page; 0 before.
    int remoteImageCount(const ReaderMailAddress& mail) const;
    // What the mail's last served page is to be given; none before.
    std::optional<MailBodyContent> servedContent(const ReaderMailAddress& mail) const;
    // Where the mail's last served page finds the image of `contentId`
    // (a local file's address or the service's address); empty when the
    // page has no such image.
    QString inlineSource(const ReaderMailAddress& mail, const QString& contentId) const;
    // The stored file of the mail's remote image `index`, once the user
    // allowed the mail's remote images and it was fetched; empty otherwise.
    QString remoteImageFile(const ReaderMailAddress& mail, int index) const;
    // The cache inline images are kept in (the environment's, else the
    // shared one).
    WANImageCache& inlineImageCache() const;
    // The padding declaration the mail's page is served with from now on
    // (empty: the default insets').
    void setPagePadding(const ReaderMailAddress& mail, const QString& padding);

    // A reader page shows `mail` from now on, or no longer does. What the
    // handler keeps of a mail (its served page, its padding) goes once no
    // page shows it, and with the oldest served pages beyond the last 64.
    void pageOpened(const ReaderMailAddress& mail);
    void pageClosed(const ReaderMailAddress& mail);
    // The mails the handler keeps anything of (for tests).
    int keptMailCount() const;

    void setMailSource(std::shared_ptr<ReaderMailSource> source) { source_ = std::move(source); }
    void setInlineEnvironment(InlineProtocolEnvironment environment) { inlineEnvironment_ = std::move(environment); }
    // Null: each mail's account's own (`KVMWebViewURLCache::forAccount`).
    void setUrlCache(biz::KVMWebViewURLCache* urlCache);

signals:
    // A mail's page was served; `remoteImages` of it are remote.
    void pageServed(const QString& mailKey, int remoteImages);
    // A remote image of a mail the user has not allowed was refused.
    void remoteImageBlocked(const QString& mailKey);

private:
    struct Served {
        QHash<QString, QString> inlineSources;
        QList<QUrl> remoteImages;
        MailBodyContent content;
    };

    void servePage(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail);
    void serveCid(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail, const QString& contentId);
    void serveRemote(QWebEngineUrlRequestJob* job, const ReaderMailAddress& mail, int index);

    // Pages served lately, oldest first: what a page may load is kept for
    // the last kServedMails mails only.
    static constexpr int kServedMails = 64;
    QList<QString> servedOrder_;

    std::shared_ptr<ReaderMailSource> source_;
    InlineProtocolEnvironment inlineEnvironment_;
    // The given cache, else the mail's account's.
    biz::KVMWebViewURLCache& urlCacheOf(const QString& account) const;
    biz::KVMWebViewURLCache* urlCache_;
    QHash<QString, Served> served_;
    QSet<QString> remoteAllowed_;
    QHash<QString, QString> pagePadding_;
    QHash<QString, int> openPages_;
};

}  // namespace zorvel
