/*
 * Decides for each request of a reader page whether it may go out, by comparing the mail its
 * address names with the one last set, and counts the refusals.
 */
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_request_interceptor.h"

#include <QMutexLocker>

namespace zorvel {

void ReaderRequestInterceptor::setMail(const ReaderMailAddress& mail) {
    QMutexLocker lock(&mutex_);
    mail_ = mail;
    // Cleared under the same lock as the change of mail, so the count belongs to the new mail.
    blocked_ = 0;
}

bool ReaderRequestInterceptor::allows(const QUrl& url) const {
    if (url.scheme() == QLatin1String("data")) return true;
    const auto request = parseReaderMailUrl(url);
    QMutexLocker lock(&mutex_);
    return request && mail_.isValid() && request->mail == mail_;
}

int ReaderRequestInterceptor::blockedCount() const {
    QMutexLocker lock(&mutex_);
    return blocked_;
}

void ReaderRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (allows(info.requestUrl())) return;
    info.block(true);
    // Taken only now because allows() locks the same non-recursive mutex; holding it across that
    // call would deadlock.
    QMutexLocker lock(&mutex_);
    ++blocked_;
}

}  // namespace zorvel
