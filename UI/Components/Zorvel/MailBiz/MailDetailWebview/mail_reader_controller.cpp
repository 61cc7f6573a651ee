#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

namespace zorvel {

MailReaderController::MailReaderController(MailReaderView& view, ReaderMailSchemeHandler& handler)
    : view_(view), handler_(handler) {
    served_ = QObject::connect(&handler_, &ReaderMailSchemeHandler::pageServed,
                               [this](const QString& mailKey, int remoteImages) { pageServed(mailKey, remoteImages); });
}

MailReaderController::~MailReaderController() { QObject::disconnect(served_); }

void MailReaderController::showMail(const ReaderMailAddress& mail) {
    mail_ = mail;
    setNotice(false);
    view_.loadMailPage(mail.pageUrl());
}

void MailReaderController::allowRemoteContent() {
    if (!mail_.isValid()) return;
    handler_.allowRemoteContent(mail_);
    setNotice(false);
    view_.loadMailPage(mail_.pageUrl());
}

void MailReaderController::linkActivated(const QUrl& url) {
    if (dispatch_ && url.isValid()) dispatch_(url);
}

void MailReaderController::pageServed(const QString& mailKey, int remoteImages) {
    if (mailKey != mail_.key()) return;
    setNotice(remoteImages > 0 && !handler_.remoteContentAllowed(mail_));
}

void MailReaderController::setNotice(bool visible) {
    noticeVisible_ = visible;
    view_.setRemoteNoticeVisible(visible);
}

}  // namespace zorvel
