// What the reader does with one mail, without a widget: it loads the
// mail's page, shows the notice bar when the page's remote images were held
// back, serves them once the user allows it (for that mail, in this run),
// and hands every clicked link to the link dispatch instead of navigating.
//
// Threads: the GUI thread.
#pragma once

#include <QMetaObject>
#include <QUrl>
#include <functional>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_page.h"

namespace zorvel {

class ReaderMailSchemeHandler;

class MailReaderView {
public:
    virtual ~MailReaderView() = default;
    // Shows the page at `url` (the mail's page address), replacing any other.
    virtual void loadMailPage(const QUrl& url) = 0;
    virtual void setRemoteNoticeVisible(bool visible) = 0;
};

// Where clicked links go (the mail link dispatch).
using ReaderLinkDispatch = std::function<void(const QUrl& url)>;

class MailReaderController {
public:
    MailReaderController(MailReaderView& view, ReaderMailSchemeHandler& handler);
    ~MailReaderController();
    MailReaderController(const MailReaderController&) = delete;
    MailReaderController& operator=(const MailReaderController&) = delete;

    void showMail(const ReaderMailAddress& mail);
    const ReaderMailAddress& mail() const { return mail_; }
    // The notice bar's allow: the shown mail's remote images, from now on.
    void allowRemoteContent();
    void setLinkDispatch(ReaderLinkDispatch dispatch) { dispatch_ = std::move(dispatch); }
    // A link of the page was clicked (or a window asked for).
    void linkActivated(const QUrl& url);
    bool remoteNoticeVisible() const { return noticeVisible_; }

private:
    void pageServed(const QString& mailKey, int remoteImages);
    void setNotice(bool visible);

    MailReaderView& view_;
    ReaderMailSchemeHandler& handler_;
    ReaderMailAddress mail_;
    ReaderLinkDispatch dispatch_;
    QMetaObject::Connection served_;
    bool noticeVisible_ = false;
};

}  // namespace zorvel
