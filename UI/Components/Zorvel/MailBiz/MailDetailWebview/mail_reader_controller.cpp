/*
 * Keeps one current mail and ties together the view, the scheme handler that serves its pages and
 * the functions that open pictures. Showing a mail hides the notice and loads the page; the
 * handler's pageServed signal then decides whether the notice returns. Clicked pictures are
 * checked against the current mail before a file is looked up, and cache lookups finish later on
 * the GUI thread.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"

#include <QCoreApplication>

#include "UI/Components/Common/wan_file_open_util.h"
#include "UI/Components/Common/wan_image_cache.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/inline_attachment_address.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"
#include "ZorvelSDK-Depends/common/logger/logger.h"

namespace zorvel {

namespace {

// Only the two openers get defaults here. cachedImagePath may stay empty, since its fallback needs
// the handler's cache, and imageClicked chooses that itself.
ReaderImageOpening withDefaultOpening(ReaderImageOpening opening) {
    if (!opening.openImageFile) {
        opening.openImageFile = [](const QString& path) { kvm::WANFileOpenUtil::openImageFile(path); };
    }
    if (!opening.openDataImage) {
        opening.openDataImage = [](const QString& url) { kvm::WANFileOpenUtil::openDataImage(url); };
    }
    return opening;
}

// The disk file `cache` keeps for `key`, told on the GUI thread (the cache
// answers on its own).
void cachedImagePathOf(WANImageCache& cache, const QString& key, std::function<void(const QString&)> done) {
    cache.queryDiskPathForKey(key, [done = std::move(done)](const QString& path) {
        // Queued, so done runs from the event loop and not inside this call, even when the cache
        // answers at once.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [done, path] { done(path); }, Qt::QueuedConnection);
    });
}

void logMissingImage(const QString& contentId) {
    zorvel::Logger::error("<MailDetail> can't find cache image for cid: " + contentId.toStdString());
}

}  // namespace

MailReaderController::MailReaderController(MailReaderView& view, ReaderMailSchemeHandler& handler)
    : view_(view), handler_(handler), opening_(withDefaultOpening({})) {
    served_ = QObject::connect(&handler_, &ReaderMailSchemeHandler::pageServed,
                               [this](const QString& mailKey, int remoteImages) { pageServed(mailKey, remoteImages); });
}

// The controller is no QObject and its lambda holds a bare this, so Qt would not drop the
// connection by itself; a later signal would reach a destroyed object.
MailReaderController::~MailReaderController() { QObject::disconnect(served_); }

void MailReaderController::showMail(const ReaderMailAddress& mail) {
    // Stored before the load, because pageServed compares the served page's key with this mail.
    mail_ = mail;
    setNotice(false);
    view_.loadMailPage(mail.pageUrl());
}

void MailReaderController::allowRemoteContent() {
    if (!mail_.isValid()) return;
    // The permission must be in place before the reload, as pageServed asks the handler for it
    // when it sets the notice again.
    handler_.allowRemoteContent(mail_);
    setNotice(false);
    view_.loadMailPage(mail_.pageUrl());
}

void MailReaderController::linkActivated(const QUrl& url) {
    if (dispatch_ && url.isValid()) dispatch_(url);
}

void MailReaderController::setImageOpening(ReaderImageOpening opening) {
    opening_ = withDefaultOpening(std::move(opening));
}

void MailReaderController::imageClicked(const QString& source) {
    if (!mail_.isValid()) return;
    // Tested first because such an address carries the picture itself and names no mail to
    // compare.
    if (source.startsWith(QLatin1String("data:image"), Qt::CaseInsensitive)) {
        opening_.openDataImage(source);
        return;
    }
    // The page names its pictures by the mail's own addresses; one of
    // another mail's (or any other address) is not ours to open.
    const auto request = parseReaderMailUrl(QUrl(source));
    if (!request || !(request->mail == mail_)) return;
    switch (request->kind) {
        case ReaderMailRequest::Kind::Page: return;
        case ReaderMailRequest::Kind::Remote: {
            const QString file = handler_.remoteImageFile(mail_, request->remoteIndex);
            if (!file.isEmpty()) opening_.openImageFile(file);
            return;
        }
        case ReaderMailRequest::Kind::Cid: break;
    }
    const QString contentId = request->contentId;
    const QString address = handler_.inlineSource(mail_, contentId);
    if (address.isEmpty()) {
        logMissingImage(contentId);
        return;
    }
    const QUrl url(address);
    if (url.isLocalFile()) {
        opening_.openImageFile(address);
        return;
    }
    // The inline protocol keeps a downloaded image under the file's key
    // (the address itself when it names no file).
    const QString key = imageKeyForInlineAttachment(url, mail_.account);
    // A copy, so the late cache answer needs nothing from the controller, which may be gone or
    // have new openers by then.
    const std::function<void(const QString&)> open = opening_.openImageFile;
    auto opened = [open, contentId](const QString& path) {
        if (path.isEmpty()) {
            logMissingImage(contentId);
        } else {
            open(path);
        }
    };
    const QString cacheKey = key.isEmpty() ? url.toString(QUrl::FullyEncoded) : key;
    if (opening_.cachedImagePath) {
        opening_.cachedImagePath(cacheKey, std::move(opened));
    } else {
        cachedImagePathOf(handler_.inlineImageCache(), cacheKey, std::move(opened));
    }
}

void MailReaderController::pageServed(const QString& mailKey, int remoteImages) {
    // A page of the previous mail can be reported after the user has moved on; its count must not
    // change the notice of the mail now shown.
    if (mailKey != mail_.key()) return;
    // With 3 remote images and no permission the notice shows; with 0 images, or once the mail is
    // allowed, it stays hidden.
    setNotice(remoteImages > 0 && !handler_.remoteContentAllowed(mail_));
}

void MailReaderController::setNotice(bool visible) {
    noticeVisible_ = visible;
    view_.setRemoteNoticeVisible(visible);
}

}  // namespace zorvel
