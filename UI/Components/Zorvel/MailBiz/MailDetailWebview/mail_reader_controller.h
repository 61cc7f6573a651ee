// What the reader does with one mail, without a widget: it loads the
// mail's page, shows the notice bar when the page's remote images were held
// back, serves them once the user allows it (for that mail, in this run),
// hands every clicked link to the link dispatch instead of navigating and
// opens a clicked picture outside the page.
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

// How a clicked picture of the page is opened: the file opener's safe
// opening (kvm::WANFileOpenUtil) by default; tests and the program may
// replace the image cache's path lookup.
struct ReaderImageOpening {
    // The image cache's file for `key`; `done` with an empty path when it
    // has none. Default: the disk store of the cache the scheme handler's
    // inline images are kept in.
    std::function<void(const QString& key, std::function<void(const QString& path)> done)> cachedImagePath;
    // A picture file (a path or a "file://" address). Default:
    // WANFileOpenUtil::openImageFile.
    std::function<void(const QString& pathOrFileUrl)> openImageFile;
    // A "data:image/...;base64," address. Default:
    // WANFileOpenUtil::openDataImage (a unique file of its own).
    std::function<void(const QString& dataUrl)> openDataImage;
};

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
    // A picture of the shown mail's page was clicked (`source` as the page
    // has it): an inline image opens from its local file or from the image
    // cache, a remote one (once allowed) from the reader's URL cache, a
    // "data:image" one from a file of its own. Anything else, or a picture
    // of another mail's address, opens nothing.
    void imageClicked(const QString& source);
    void setImageOpening(ReaderImageOpening opening);

private:
    void pageServed(const QString& mailKey, int remoteImages);
    void setNotice(bool visible);

    MailReaderView& view_;
    ReaderMailSchemeHandler& handler_;
    ReaderMailAddress mail_;
    ReaderLinkDispatch dispatch_;
    ReaderImageOpening opening_;
    QMetaObject::Connection served_;
    bool noticeVisible_ = false;
};

}  // namespace zorvel
