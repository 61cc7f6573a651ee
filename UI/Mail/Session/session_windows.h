// The windows the mail list opens apart from the main window: compose
// windows of the list commands and reading windows of a mail or a
// conversation. Each is kept by the shell's detached-window manager under a
// key, so that asking again for the same key brings the open window to the
// front instead of opening a second one. What makes and shows the windows
// is a seam the program sets (`SessionActionEnvironment`). GUI thread.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

#include "bridge/records/wan_mail.h"
#include "bridge/records/wan_session.h"

namespace kvm {

// Keys of the detached-window manager.
QString composeWindowKey(quint64 type, const QString& itemId);          // "3:<id>"
QString listActionWindowKey(qint32 folderType, const QString& itemId);  // "ListAction:3:<id>"
QString fixActionWindowKey(const QString& itemId);                      // "FixAction:7:<id>"
QString mailReadingWindowKey(const QString& itemId, bool showSession);  // "1000:<id>:1"
QString sessionReadingWindowKey(const QString& sessionId);              // "1001:<id>"

// A controller is the object the detached-window manager keeps (it owns it
// once registered).
class DetachedWindows {
public:
    virtual ~DetachedWindows() = default;
    virtual void showWindow(QObject* controller) = 0;
    virtual void bringToFront(QObject* controller) = 0;
};

// Brings the window kept under `key` to the front, or makes one with
// `make` (null: nothing), shows it and keeps it under the key.
void openDetachedWindow(DetachedWindows& windows, const QString& key, const std::function<QObject*()>& make);

class SessionComposeWindows : public DetachedWindows {
public:
    // The last: reply all that carries the mail's attachments along.
    enum class Kind { Reply, ReplyAll, Forward, SendAgain, SameRecipients, EditDraft, ComposingMail,
                      ReplyAllWithAttachments };
    virtual QObject* controllerFor(Kind kind, const WANMail& mail) = 0;
};

class SessionReadingWindows : public DetachedWindows {
public:
    virtual QObject* controllerForSession(const WANSession& session) = 0;
    virtual QObject* controllerForMail(const WANMail& mail, bool showSession) = 0;
};

// The reading window of a conversation ("1001:<session id>") or of a mail
// ("1000:<item id>:<1 or 0>"), through the reading-window seam in use.
void openSessionReadingWindow(const WANSession& session);
void openMailReadingWindow(const WANMail& mail, bool showSession);

}  // namespace kvm
