// The request filter of one reader page: it lets through the addresses of
// the mail the page shows (its page, its inline and remote images) and
// "data:" addresses, and blocks everything else, so that one mail's page
// can never reach another mail's images, the web, or a local file.
//
// Threads: the mail is set on the GUI thread before each load; the engine
// may ask from its own thread, so the mail is read under a lock.
#pragma once

#include <QMutex>
#include <QWebEngineUrlRequestInterceptor>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace zorvel {

class ReaderRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // The page's mail from now on (an invalid one: nothing but "data:").
    void setMail(const ReaderMailAddress& mail);
    bool allows(const QUrl& url) const;
    // How many requests were blocked since the mail was set.
    int blockedCount() const;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    mutable QMutex mutex_;
    ReaderMailAddress mail_;
    int blocked_ = 0;
};

}  // namespace zorvel
