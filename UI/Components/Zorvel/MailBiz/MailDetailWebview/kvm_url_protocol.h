// Serves one inline image of a mail body by its source address (what the
// attachment presenter gives a content id): from the interface's image
// cache when it is there, else by downloading the attachment through the
// file module (an address with an image-cache key, see
// inline_attachment_address.h), else by fetching the address itself; and
// keeps what it loaded in the image cache, so that the next showing of the
// mail needs neither network nor core.
//
// Answers are the original bytes with the type read from them (no
// re-encoding); a file that is no image is passed on but never cached. A
// download the file module cannot start fails at once. The account's
// access token goes only to addresses under the account's own service
// bases, never to another host.
//
// Threads: start on the GUI thread; the answer comes there, exactly once,
// later (never inside `startLoading`), and not at all once its receiver is
// gone. Files are read off the GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "UI/Components/Zorvel/MailBiz/MailDetailWebview/inline_attachment_address.h"

class QNetworkAccessManager;
class WANImageCache;

namespace zorvel {

struct InlineAnswer {
    // Status: a fetched address answered with an HTTP status of 400 or
    // more, passed on as it came (the status in `code`).
    enum class Kind { Data, NotFound, Failed, Status };
    Kind kind = Kind::NotFound;
    QByteArray bytes;
    QByteArray mimeType;
    // Failed: the core's code (or the network error's) and its message.
    qint64 code = 0;
    QString message;
    // Failed on the way from the service (the network's or the HTTP's
    // error), not answered as failed by the core.
    bool fromNetwork = false;

    static InlineAnswer data(QByteArray bytes, QByteArray mimeType) {
        return {Kind::Data, std::move(bytes), std::move(mimeType), 0, {}};
    }
    static InlineAnswer notFound() { return {}; }
    static InlineAnswer failed(qint64 code, QString message) { return {Kind::Failed, {}, {}, code, std::move(message)}; }
    static InlineAnswer networkFailed(qint64 code, QString message) {
        return {Kind::Failed, {}, {}, code, std::move(message), true};
    }
    static InlineAnswer status(int status) { return {Kind::Status, {}, {}, status, {}}; }
};

// The file module's download of an attachment by its ids.
class InlineAttachmentDownloads {
public:
    using Done = std::function<void(const QString& location)>;
    using Failed = std::function<void(qint64 code, const QString& message)>;
    virtual ~InlineAttachmentDownloads() = default;
    // Starts the download for the address's account (the first account when
    // it names none); false when none started (then neither callback comes),
    // also when the account is not signed in. Callbacks reach `receiver` on
    // the GUI thread, at most one.
    virtual bool download(const InlineAttachmentAddress& address, QObject* receiver, Done done, Failed failed) = 0;
};

// The downloads of the process's file module, for the account of each
// address.
std::shared_ptr<InlineAttachmentDownloads> fileModuleInlineDownloads();

// The signed-in account's access, for addresses under its own bases.
struct InlineAccountAccess {
    // Base addresses ("https://host/prefix") the token may be sent to.
    QStringList bases;
    QString accessToken;
};

struct InlineProtocolEnvironment {
    // Null: the interface's shared image cache.
    WANImageCache* imageCache = nullptr;
    std::shared_ptr<InlineAttachmentDownloads> downloads;
    // Null: a client of the protocol's own (no cookies).
    QNetworkAccessManager* network = nullptr;
    std::function<InlineAccountAccess()> account;
};

// Whether `url` lies under one of `bases` (same scheme, host and port, and
// the base's path as a whole-segment prefix).
bool isUnderBase(const QUrl& url, const QStringList& bases);

class KVMURLProtocol {
public:
    using Answer = std::function<void(const InlineAnswer&)>;

    // Loads the image at `address`, a file of a mail of `account` (empty:
    // of no known account, downloaded for the first); see the file comment.
    static void startLoading(const QUrl& address, const InlineProtocolEnvironment& environment, QObject* receiver,
                             Answer answer, const QString& account = QString());
};

}  // namespace zorvel
