/*
 * Builds the string keys under which windows opened apart from the main one are kept, and keeps to
 * one window per key. The two reading openers ignore a null record, build its key and hand
 * openDetachedWindow a maker from the reading seam, which runs only if no window is kept under
 * that key.
 */
#include "UI/Mail/Session/session_windows.h"

#include "Infrastructure/Shell/dissociate_window_manager.h"
#include "UI/Mail/Session/session_list_actions.h"

namespace kvm {

QString composeWindowKey(quint64 type, const QString& itemId) { return QStringLiteral("%1:%2").arg(type).arg(itemId); }

QString listActionWindowKey(qint32 folderType, const QString& itemId) {
    return QStringLiteral("ListAction:%1:%2").arg(folderType).arg(itemId);
}

QString fixActionWindowKey(const QString& itemId) { return QStringLiteral("FixAction:%1:%2").arg(7).arg(itemId); }

// showSession is part of the key, so mail 42 can have two windows side by side: 1000:42:1 and
// 1000:42:0.
QString mailReadingWindowKey(const QString& itemId, bool showSession) {
    return QStringLiteral("1000:%1:%2").arg(itemId).arg(showSession ? 1 : 0);
}

QString sessionReadingWindowKey(const QString& sessionId) { return QStringLiteral("1001:%1").arg(sessionId); }

void openDetachedWindow(DetachedWindows& windows, const QString& key, const std::function<QObject*()>& make) {
    auto& manager = biz::DissociateWindowManager::shared();
    if (QObject* open = manager.windowControllerWithBizKey(key)) {
        windows.bringToFront(open);
        return;
    }
    // With an empty maker or a null controller nothing is shown or registered, so a later call
    // with the same key tries again.
    QObject* controller = make ? make() : nullptr;
    if (!controller) return;
    windows.showWindow(controller);
    manager.addWindowController(controller, key);
}

// ---- reading windows

void openSessionReadingWindow(const WANSession& session) {
    if (session.isNull()) return;
    SessionReadingWindows& windows = *sessionActionEnvironment().reading;
    openDetachedWindow(windows, sessionReadingWindowKey(session.sessionID()),
                       [&] { return windows.controllerForSession(session); });
}

void openMailReadingWindow(const WANMail& mail, bool showSession) {
    if (mail.isNull()) return;
    SessionReadingWindows& windows = *sessionActionEnvironment().reading;
    openDetachedWindow(windows, mailReadingWindowKey(mail.itemID(), showSession),
                       [&] { return windows.controllerForMail(mail, showSession); });
}

}  // namespace kvm
