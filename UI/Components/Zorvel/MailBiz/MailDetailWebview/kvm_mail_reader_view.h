// The reader's web view of one mail: our page of the mail in the reader's
// own locked profile, with the notice bar that offers to show the mail's
// remote images.
//
// The profile is off the record (memory-only cache, no persistent cookies)
// and its pages are a locked room: no JavaScript in the main world, no
// plugins, local storage, WebGL, PDF viewer, navigation on drop or
// clipboard access; every feature permission denied; no window opens; a
// clicked link goes to the link dispatch and never navigates the page;
// each page's request filter passes only its own mail's addresses.
//
// Threads: the GUI thread.
#pragma once

#include <QWebEnginePage>
#include <QWidget>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/mail_reader_controller.h"
#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/reader_mail_scheme_handler.h"

class QFrame;
class QLabel;
class QPushButton;
class QWebEngineProfile;
class QWebEngineView;

namespace zorvel {

class ReaderRequestInterceptor;

// The readers' one profile and its "mail" handler, made on first use (after
// the application object); the program and tests give it its mail source
// and inline environment.
QWebEngineProfile& readerWebProfile();
ReaderMailSchemeHandler& readerSchemeHandler();

// A page of the reader's profile with the locked settings.
class ReaderWebPage final : public QWebEnginePage {
    Q_OBJECT

public:
    explicit ReaderWebPage(QObject* parent = nullptr);
    ~ReaderWebPage() override;

    void setMail(const ReaderMailAddress& mail);
    ReaderRequestInterceptor& interceptor() { return *interceptor_; }

signals:
    void linkClicked(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    std::unique_ptr<ReaderRequestInterceptor> interceptor_;
};

class KVMMailReaderView final : public QWidget, public MailReaderView {
    Q_OBJECT

public:
    explicit KVMMailReaderView(QWidget* parent = nullptr);
    ~KVMMailReaderView() override;

    void showMail(const ReaderMailAddress& mail) { controller_->showMail(mail); }
    void setLinkDispatch(ReaderLinkDispatch dispatch) { controller_->setLinkDispatch(std::move(dispatch)); }
    MailReaderController& controller() { return *controller_; }
    ReaderWebPage& page() { return *page_; }
    QWebEngineView& webView() { return *webView_; }
    QWidget& remoteNotice();
    QPushButton& allowButton() { return *allowButton_; }

    // MailReaderView
    void loadMailPage(const QUrl& url) override;
    void setRemoteNoticeVisible(bool visible) override;

private:
    QFrame* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* allowButton_ = nullptr;
    QWebEngineView* webView_ = nullptr;
    ReaderWebPage* page_ = nullptr;
    std::unique_ptr<MailReaderController> controller_;
};

}  // namespace zorvel
